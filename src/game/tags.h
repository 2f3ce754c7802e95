// Tags of the entities that take part in contacts in the scene "game".
#pragma once

#include <string_view>

namespace vel::tags {

inline constexpr std::string_view enemycar = "enemycar";
inline constexpr std::string_view police = "police";
inline constexpr std::string_view ambulance = "ambulance";
inline constexpr std::string_view playercar = "playercar";
inline constexpr std::string_view pick2x = "pick2x";
inline constexpr std::string_view pick3x = "pick3x";
inline constexpr std::string_view pickshield = "pickshield";
inline constexpr std::string_view pickrocket = "pickrocket";
inline constexpr std::string_view rocket = "rocket";
// Counts as traffic when traffic cars wreck one another.
inline constexpr std::string_view cardestroyer = "cardestroyer";

// A traffic car: ordinary car, police car or ambulance.
inline bool isTraffic(std::string_view t) {
    return t == enemycar || t == police || t == ambulance;
}

}  // namespace vel::tags
