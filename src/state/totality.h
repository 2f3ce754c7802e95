// The Totality sum: fourteen lifetime statistics plus the two in-memory ad counters.
#pragma once

#include <cstdint>

#include "engine/reflect.h"

namespace vel {

// The fourteen stored terms, mirrored into fields of the same names by both components that sum them.
struct TotalityMirrors {
    int32_t gplayed = 0;       // "stats_games_played"
    int32_t hscore = 0;        // "highscore"
    int32_t tscore = 0;        // "stats_all_scores"
    int32_t carsunlocked = 0;  // "cars_unlocked"
    int32_t ccrash = 0;        // "stats_car_crashes"
    int32_t trfired = 0;       // "stats_rockets_fired"
    int32_t tcdestroyed = 0;   // "cars_destroyed"
    int32_t tpol = 0;          // "stats_police_in"
    int32_t tamb = 0;          // "stats_ambulance_in"
    int32_t tx2 = 0;           // "stats_x2_get"
    int32_t tx3 = 0;           // "stats_x3_get"
    int32_t tx5 = 0;           // "stats_x5_get"
    int32_t tshield = 0;       // "stats_shield_get"
    int32_t trocket = 0;       // "stats_rocket_get"

    // Reads the fourteen keys in term order (default 0) into the mirrors.
    void read();
    // The sixteen terms added up: the mirrors, GameData::totalityFromAds and GameData::totalAdsWatched.
    // Saturates at the int32 limits rather than overflowing.
    int32_t sum() const;
    void describe(Describer& d);
};

}  // namespace vel
