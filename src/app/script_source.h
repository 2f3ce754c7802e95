// Reading a scenario's text before it is parsed: only a regular file (or standard input), never more
// than a scenario can need, and a termination signal ends the reading.
#pragma once

#include <cstddef>
#include <string>

namespace vel {

// The longest script read, in bytes: some 1.8 million short lines. Each byte of a script costs up to
// about fifty in parsed steps, so this also bounds the memory a script can take (under 1 GB).
inline constexpr size_t kMaxScriptBytes = 16u << 20;

enum class ScriptRead {
    kOk,       // `text` holds the whole script
    kRefused,  // not a readable regular file, or too long: `error` is one line
    kStopped,  // a termination signal arrived while reading
};

// Reads the script at `path` ("-": standard input, which may be a pipe). A directory, a device, a FIFO
// or a socket is refused before anything is read from it, and so is a file longer than `maxBytes`.
ScriptRead readScript(const std::string& path, std::string& text, std::string& error,
                      size_t maxBytes = kMaxScriptBytes);

}  // namespace vel
