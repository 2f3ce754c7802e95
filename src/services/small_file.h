// Small files of the game's own beside the save (the daily road's ghost): written the way the save is,
// read with a size limit, and never through a link.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace vel {

// Writes `bytes` to `path` atomically: into a fresh temporary file beside it (created exclusively, never
// through a link planted under its name), synced, then renamed over `path`, so that `path` always holds
// either the old content or the whole new one. On failure `error` holds one line and `path` is untouched.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);

enum class SmallRead { kOk, kMissing, kFailed };
// Reads the whole of a regular file of at most `maxBytes` into `out`; a symbolic link, anything not a
// regular file and a larger file are kFailed with `what` saying why (without the path).
SmallRead readSmallFile(const std::filesystem::path& path, size_t maxBytes, std::string& out,
                        std::string& what);

}  // namespace vel
