/*
 * Records the car's path as evenly spaced samples, plays it back by interpolation and turns it
 * into checksummed bytes and back. A sample's index is its only time mark, so add has to be called
 * kGhostRate times per second of run time for at to return the right place.
 */
#include "state/ghost_track.h"

#include <algorithm>
#include <cmath>

#include "services/store/store.h"
#include "state/little_endian.h"

namespace vel {

namespace {

int16_t millimetres(float metres) {
    // Clamping comes before the cast because a float outside the int16_t range has no defined
    // conversion: 40 m is held at 32767.
    const float mm = std::round(std::clamp(metres * 1000.0f, -32767.0f, 32767.0f));
    return static_cast<int16_t>(mm);
}

}  // namespace

bool GhostTrack::add(Vec2 position) {
    if (samples.size() >= kMaxGhostSamples) return false;
    samples.push_back({millimetres(position.x), millimetres(position.y)});
    return true;
}

bool GhostTrack::at(double seconds, Vec2& position) const {
    const double f = seconds * kGhostRate;
    // Range-checked before the cast: a time past the last sample, however far, or no number at all
    // (which every comparison refuses) has no index.
    if (!(f >= 0 && f < static_cast<double>(samples.size()))) return false;
    const auto i = static_cast<size_t>(f);
    const auto& a = samples[i];
    // The last sample has no successor and is held for its own thirtieth of a second. At 0.05 s f
    // is 1.5, halfway between samples 1 and 2.
    const auto& b = i + 1 < samples.size() ? samples[i + 1] : a;
    const float t = static_cast<float>(f - static_cast<double>(i));
    position = {
        (static_cast<float>(a[0]) + (static_cast<float>(b[0]) - static_cast<float>(a[0])) * t) / 1000.0f,
        (static_cast<float>(a[1]) + (static_cast<float>(b[1]) - static_cast<float>(a[1])) * t) / 1000.0f};
    return true;
}

std::string encodeGhost(const GhostTrack& track) {
    std::string out;
    const size_t n = std::min(track.samples.size(), kMaxGhostSamples);
    out.reserve(kGhostHeaderBytes + n * 4 + 4);
    out += kGhostMagic;
    putLittle(out, static_cast<uint32_t>(track.day), 4);
    putLittle(out, static_cast<uint32_t>(track.score), 4);
    putLittle(out, kGhostRate, 2);
    putLittle(out, static_cast<uint32_t>(n), 4);
    for (size_t i = 0; i < n; ++i) {
        putLittle(out, static_cast<uint16_t>(track.samples[i][0]), 2);
        putLittle(out, static_cast<uint16_t>(track.samples[i][1]), 2);
    }
    // The checksum is taken before its own four bytes are appended, matching the range decodeGhost
    // checks.
    putLittle(out, crc32(out), 4);
    return out;
}

bool decodeGhost(std::string_view in, GhostTrack& track, std::string& what) {
    if (in.size() < kGhostHeaderBytes + 4 || in.substr(0, kGhostMagic.size()) != kGhostMagic) {
        what = in.size() < kGhostMagic.size() || in.substr(0, kGhostMagic.size()) != kGhostMagic
                   ? "not a ghost file (no VGHOST1 header)"
                   : "truncated (" + std::to_string(in.size()) + " bytes)";
        return false;
    }
    const uint32_t stored = getLittle(in, in.size() - 4, 4);
    if (!checksumMatches(stored, in.substr(0, in.size() - 4), what)) return false;
    const auto day = static_cast<DayStamp>(getLittle(in, 8, 4));
    const auto score = static_cast<int32_t>(getLittle(in, 12, 4));
    const uint32_t rate = getLittle(in, 16, 2);
    const uint32_t n = getLittle(in, 18, 4);
    if (rate != kGhostRate) {
        what = "unknown sample rate " + std::to_string(rate);
        return false;
    }
    // The limit on n is tested first, which keeps the size product small. Two samples need 22 + 8
    // + 4 = 34 bytes; none at all is accepted.
    if (n > kMaxGhostSamples || in.size() != kGhostHeaderBytes + size_t{n} * 4 + 4) {
        what = "its length does not match its " + std::to_string(n) + " samples";
        return false;
    }
    if (!isDayStamp(day)) {
        what = "bad date " + std::to_string(day);
        return false;
    }
    // The track is written only from here on, so a refused file leaves the caller's track as it
    // was.
    track.day = day;
    track.score = score;
    track.samples.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        // The cast to int16_t brings the sign back: -1500 mm is stored as 64036.
        track.samples[i][0] = static_cast<int16_t>(getLittle(in, kGhostHeaderBytes + i * 4, 2));
        track.samples[i][1] = static_cast<int16_t>(getLittle(in, kGhostHeaderBytes + i * 4 + 2, 2));
    }
    return true;
}

}  // namespace vel
