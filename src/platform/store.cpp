/*
 * Clamped 32-bit addition and writes to a map of integers by text key.
 */
#include "platform/store.h"

#include <limits>

namespace vel {

int32_t satAdd(int32_t a, int32_t b) {
    // 64 bits hold the exact sum, which is then clamped: 2147483647 + 1 gives 2147483647.
    int64_t s = int64_t{a} + int64_t{b};
    if (s > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (s < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(s);
}

bool Store::open(const std::filesystem::path&, std::string&) { return true; }

void Store::SetInt(std::string_view key, int32_t value) {
    auto it = values_.find(key);
    // A std::string is built only for a new key.
    if (it == values_.end())
        values_.emplace(std::string(key), value);
    else
        it->second = value;
}

}  // namespace vel
