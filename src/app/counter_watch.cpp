/*
 * Swaps itself into the global prefWriteWatch pointer and keeps a readable line for each drop of a
 * listed counter.
 */
#include "app/counter_watch.h"

#include <cstring>

#include "state/keys.h"

namespace vel {

CounterWatch::CounterWatch() : previous_(prefWriteWatch) {
    prefWriteWatch = this;
}

CounterWatch::~CounterWatch() {
    // Puts back the watch found at construction, so nested watches must be destroyed in reverse
    // order or the pointer ends up on a dead one.
    prefWriteWatch = previous_;
}

bool CounterWatch::isCounter(const char* key) {
    static constexpr const char* kCounters[] = {
        keys::highscore,        keys::totalityAds,       keys::adsWatched,          keys::stats_games_played,
        keys::stats_all_scores, keys::stats_car_crashes, keys::stats_rockets_fired, keys::cars_destroyed,
        keys::cars_destroyed_r, keys::stats_police_in,   keys::stats_ambulance_in,  keys::stats_x2_get,
        keys::stats_x3_get,     keys::stats_x5_get,      keys::stats_shield_get,    keys::stats_rocket_get,
    };
    for (const char* k : kCounters)
        if (std::strcmp(k, key) == 0) return true;
    return false;
}

void CounterWatch::written(const char* key, int32_t before, int32_t after) {
    // A write from 50 to 1 is noted, 50 to 50 is not; once 100 lines are held, further drops are
    // ignored.
    if (after < before && isCounter(key) && decreases_.size() < 100)
        decreases_.push_back(std::string(key) + " went back from " + std::to_string(before) + " to " +
                             std::to_string(after));
}

}  // namespace vel
