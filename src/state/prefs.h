// Short ways for the game to reach the persistent store.
#pragma once

#include <cstdint>

#include "platform/engine.h"

namespace vel {

// Reads a key; `def` when it was never written.
inline int32_t prefGet(const char* key, int32_t def = 0) {
    return engine().store.GetInt(key, def);
}
inline void prefSet(const char* key, int32_t value) {
    engine().store.SetInt(key, value);
}
// Reads, raises and writes back a counter; saturates at the int32 limits instead of overflowing.
inline void prefAdd(const char* key, int32_t delta) {
    prefSet(key, satAdd(prefGet(key), delta));
}

}  // namespace vel
