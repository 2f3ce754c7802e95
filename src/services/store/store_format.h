// The save file's format: a header line, one KEY=VALUE line per key, and last the CRC-32 of every byte
// before it. Keys are free text; the few bytes that would break a line are written as %XX.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vel::save_format {

// Appends `key` with the bytes that would break the line format written as %XX.
void appendEscaped(std::string& out, std::string_view key);
std::string escaped(std::string_view key);
// Undoes appendEscaped; false when `in` holds a bad escape.
bool unescape(std::string_view in, std::string& out);

// Checks and decodes a whole save file image, handing each key and value to `add`, which returns false
// for a key it has seen already. On failure `what` says what is wrong, briefly.
using AddKey = std::function<bool(const std::string& key, int32_t value)>;
bool parse(std::string_view text, const AddKey& add, std::string& what);

// Composes an image: begin(), one appendEntry() per key (in the order they are to appear), appendChecksum().
void begin(std::string& image);
void appendEntry(std::string& image, std::string_view key, int32_t value);
void appendChecksum(std::string& image);

}  // namespace vel::save_format
