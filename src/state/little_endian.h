// Whole numbers in the little-endian bytes of the game's own files (the ghost, the board, a run's code).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

// Appends the low `bytes` bytes of `v`, lowest first.
inline void putLittle(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFFu);
}

// The `bytes` bytes at `at`, lowest first (the caller has checked that they are there).
inline uint32_t getLittle(std::string_view in, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t{static_cast<unsigned char>(in[at + static_cast<size_t>(i)])} << (8 * i);
    return v;
}

}  // namespace vel
