// Short ways for the game to reach the persistent store.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/engine.h"
#include "services/store/store.h"
#include "state/keys.h"

namespace vel {

// Handles of the keys the game reads every frame: the run's signals, the settings its frames look at and
// the Totality's terms. They belong to the engine's thread, as engine() does.
struct FrameKeys {
    StoreKey playeralive{keys::playeralive};
    StoreKey alltotality{keys::alltotality};
    StoreKey gamestarted{keys::gamestarted};
    StoreKey ingamescore{keys::ingamescore};
    StoreKey shieldscore{keys::shieldscore};
    StoreKey rocketscore{keys::rocketscore};
    StoreKey controlpreset{keys::controlpreset};
    StoreKey soundenabled{keys::soundenabled};
    StoreKey playercarpref{keys::playercarpref};
    StoreKey stats_games_played{keys::stats_games_played};
    StoreKey highscore{keys::highscore};
    StoreKey stats_all_scores{keys::stats_all_scores};
    StoreKey cars_unlocked{keys::cars_unlocked};
    StoreKey stats_car_crashes{keys::stats_car_crashes};
    StoreKey stats_rockets_fired{keys::stats_rockets_fired};
    StoreKey cars_destroyed{keys::cars_destroyed};
    StoreKey stats_police_in{keys::stats_police_in};
    StoreKey stats_ambulance_in{keys::stats_ambulance_in};
    StoreKey stats_x2_get{keys::stats_x2_get};
    StoreKey stats_x3_get{keys::stats_x3_get};
    StoreKey stats_x5_get{keys::stats_x5_get};
    StoreKey stats_shield_get{keys::stats_shield_get};
    StoreKey stats_rocket_get{keys::stats_rocket_get};
};
inline FrameKeys frameKeys;

// Reads a key; `def` when it was never written.
inline int32_t prefGet(const char* key, int32_t def = 0) {
    return engine().store.getInt(key, def);
}
// The same through a handle, for what is read every frame.
inline int32_t prefGet(const StoreKey& key, int32_t def = 0) {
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
inline void prefSet(const StoreKey& key, int32_t value) {
    Store& store = engine().store;
    if (prefWriteWatch) prefWriteWatch->written(std::string(key.name()).c_str(), store.getInt(key), value);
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
