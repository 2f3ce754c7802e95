// The window system going away under the game (the X server ends, the session is closed): the game saves
// before it ends, instead of being ended by the windowing library with nothing saved.
#pragma once

#include <functional>

namespace vel::sdl {

// After the window is open: when the display connection is lost, `lastSave` runs (the final save), one
// line says what happened, and the process ends with `exitCode`. Does nothing where the display cannot
// be lost this way (the browser).
void onDisplayLost(std::function<void()> lastSave, int exitCode);

}  // namespace vel::sdl
