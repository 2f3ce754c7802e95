// What the desktop player asks of the system, answered through SDL: the per-user data folder, a seed
// that differs from run to run, and opening a link in the user's browser.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "services/device/screen.h"

namespace vel::sdl {

// The per-user folder for the game's saves (created if needed), or empty with `error` saying why.
std::filesystem::path userDataFolder(std::string& error);
// A non-zero seed from the wall clock and the high-resolution counter.
uint64_t clockSeed();
// Opens `url` in the user's browser; false when the system refuses.
bool openLink(const std::string& url);
// Shares `text`: onto the system clipboard on the desktop, through the page in the browser.
ShareOutcome shareText(const std::string& text);
// The system clipboard's text (at most a run's code's worth); false when it holds none.
bool clipboardText(std::string& text);

}  // namespace vel::sdl
