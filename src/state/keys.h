// Names of the persistent store keys: the save data and the per-run signals.
#pragma once

namespace vel::keys {

// Save data.
inline constexpr const char* playercarpref = "playercarpref";
inline constexpr const char* controlpreset = "controlpreset";
inline constexpr const char* soundenabled = "soundenabled";
inline constexpr const char* enableintroi = "enableintroi";
inline constexpr const char* highscore = "highscore";
inline constexpr const char* alltotality = "alltotality";
inline constexpr const char* totalityAds = "totalityAds";
inline constexpr const char* adsWatched = "adsWatched";
inline constexpr const char* adsreplaycount = "adsreplaycount";
inline constexpr const char* cars_unlocked = "cars_unlocked";

// Lifetime statistics.
inline constexpr const char* stats_games_played = "stats_games_played";
inline constexpr const char* stats_all_scores = "stats_all_scores";
inline constexpr const char* stats_car_crashes = "stats_car_crashes";
inline constexpr const char* stats_rockets_fired = "stats_rockets_fired";
inline constexpr const char* cars_destroyed = "cars_destroyed";
inline constexpr const char* cars_destroyed_r = "cars_destroyed_r";
inline constexpr const char* stats_police_in = "stats_police_in";
inline constexpr const char* stats_ambulance_in = "stats_ambulance_in";
inline constexpr const char* stats_x2_get = "stats_x2_get";
inline constexpr const char* stats_x3_get = "stats_x3_get";
inline constexpr const char* stats_x5_get = "stats_x5_get";
inline constexpr const char* stats_shield_get = "stats_shield_get";
inline constexpr const char* stats_rocket_get = "stats_rocket_get";

// Per-run signals, reset at the start of every run.
inline constexpr const char* gamestarted = "gamestarted";
inline constexpr const char* playeralive = "playeralive";
inline constexpr const char* ingamescore = "ingamescore";
inline constexpr const char* shieldscore = "shieldscore";
inline constexpr const char* rocketscore = "rocketscore";

}  // namespace vel::keys

namespace vel::defaults {

// What a missing key means, the same on every screen, so that each one shows what the game does on a
// first start: tilt steering and sound on.
inline constexpr int controlpreset = 0;  // tilt
inline constexpr int soundenabled = 0;   // sound on (1 is muted)

}  // namespace vel::defaults
