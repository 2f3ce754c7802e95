// The ghost of a day's best run: where the player car was through the run, kept beside the save.
//
// File format (little-endian), `daily_ghost.dat` in the save folder:
//   8 bytes  "VGHOST1\n"
//   4 bytes  the day, YYYYMMDD (unsigned)
//   4 bytes  the run's score (signed)
//   2 bytes  samples per second of run time (unsigned; kGhostRate)
//   4 bytes  number of samples N (unsigned; at most kMaxGhostSamples)
//   N × 4    x and y of the car in millimetres, two signed 16-bit numbers per sample
//   4 bytes  CRC-32 of every byte before it
// A minute of driving takes 7 KB.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "state/daily_road.h"

namespace vel {

inline constexpr std::string_view kGhostFileName = "daily_ghost.dat";
inline constexpr std::string_view kGhostMagic = "VGHOST1\n";
// Samples per second of run time (scaled time: a pause stops the track as it stops the run).
inline constexpr int kGhostRate = 30;
// Half an hour of driving; a longer run's ghost stops there.
inline constexpr size_t kMaxGhostSamples = size_t{kGhostRate} * 60 * 30;
inline constexpr size_t kGhostHeaderBytes = 8 + 4 + 4 + 2 + 4;
inline constexpr size_t kMaxGhostFileBytes = kGhostHeaderBytes + kMaxGhostSamples * 4 + 4;

struct GhostTrack {
    DayStamp day = 0;
    int32_t score = 0;
    std::vector<std::array<int16_t, 2>> samples;  // millimetres

    // Adds where the car is now (positions beyond ±32 m are held at the edge); false once full.
    bool add(Vec2 position);
    // Where the car was `seconds` of run time after the start: false before the first sample and after
    // the last one (the run had ended).
    bool at(double seconds, Vec2& position) const;
};

// The file's bytes for `track`.
std::string encodeGhost(const GhostTrack& track);
// Reads a ghost file's bytes; false with `what` saying what is wrong when they are not a whole, intact
// ghost.
bool decodeGhost(std::string_view bytes, GhostTrack& track, std::string& what);

}  // namespace vel
