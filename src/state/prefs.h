// Short ways for the game to reach the persistent store.
#pragma once

#include <cstdint>

#include "runtime/engine.h"

namespace vel {

// Reads a key; `def` when it was never written.
inline int32_t prefGet(const char* key, int32_t def = 0) {
    return engine().store.getInt(key, def);
}
// Sees every write the game makes to the store, with the value before it (a test's check that no saved
// counter ever goes back). Null: none.
struct PrefWriteWatch {
    virtual ~PrefWriteWatch() = default;
    virtual void written(const char* key, int32_t before, int32_t after) = 0;
};
inline PrefWriteWatch* prefWriteWatch = nullptr;

inline void prefSet(const char* key, int32_t value) {
    Store& store = engine().store;
    if (prefWriteWatch) prefWriteWatch->written(key, store.getInt(key), value);
    store.setInt(key, value);
}
// Reads, raises and writes back a counter; saturates at the int32 limits instead of overflowing.
inline void prefAdd(const char* key, int32_t delta) {
    prefSet(key, satAdd(prefGet(key), delta));
}
// The same for a counter that a GameData field mirrors: counted on from the saved value, never from a
// copy that may be stale (a run reached without the menu never loaded it), and the copy updated.
inline void prefAddMirrored(const char* key, int32_t& mirror, int32_t delta) {
    mirror = satAdd(prefGet(key), delta);
    prefSet(key, mirror);
}

}  // namespace vel
