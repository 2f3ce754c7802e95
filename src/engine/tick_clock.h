// The game's own clock: the world advances in ticks of exactly kTick seconds, whatever the display
// does. Each displayed frame hands in the display time it covers; the clock answers how many ticks are
// due now (0 when the display is faster than the game, several when it is slower or a frame was
// skipped) and how far the next tick is along, for drawing between the last two ticks.
//
// After a long stall the clock runs at most a bounded number of ticks for one displayed frame and lets
// the rest go: the game slows down for that moment rather than jumping ahead or spiralling into frames
// that each take longer than the last. The player, the scenario driver's displays and the autopilot's
// all use this one clock, so a display of any rate gives the same ticks.
#pragma once

#include <cmath>
#include <cstdint>

namespace vel {

class TickClock {
  public:
    // The length of one tick: the rate every rule of the game is written for.
    static constexpr double kTick = 1.0 / 60.0;
    static constexpr float kTickSeconds = 1.0f / 60.0f;
    // The most ticks one displayed frame runs (a displayed frame of 1/7.5 s or more, a stall): more would
    // make that frame slower still.
    static constexpr int kMaxTicksPerFrame = 8;
    // Frame times that add up to a whole tick in floating point may fall short of it by rounding; this
    // much of a tick counts as the tick (so 144 frames of 1/144 s are 60 ticks, not 59).
    static constexpr double kSlack = 1e-6;

    // A displayed frame of `seconds` (negative counts as 0). Returns the ticks to run now, at most
    // `maxTicks` (kMaxTicksPerFrame unless the caller allows more, e.g. after it slept on purpose);
    // the time beyond them is dropped, keeping where within a tick the display is.
    int advance(double seconds, int maxTicks = kMaxTicksPerFrame) {
        if (seconds > 0) carry_ += seconds;
        const double due = std::floor(carry_ / kTick + kSlack);
        int n = due > 0 ? static_cast<int>(std::fmin(due, 1e9)) : 0;
        carry_ -= static_cast<double>(n) * kTick;
        if (n > maxTicks) {
            dropped_ += static_cast<uint64_t>(n - maxTicks);
            n = maxTicks < 0 ? 0 : maxTicks;
        }
        ticks_ += static_cast<uint64_t>(n);
        return n;
    }

    // How far the coming tick is along, 0 to just under 1: the share of the way from the previous
    // tick's world to the current one that a frame drawn now shows.
    double alpha() const {
        const double a = carry_ / kTick;
        return a < 0 ? 0 : (a >= 1 ? std::nextafter(1.0, 0.0) : a);
    }
    // Ticks run so far, and ticks let go after stalls.
    uint64_t ticks() const { return ticks_; }
    uint64_t dropped() const { return dropped_; }
    // Starts afresh (nothing owed, nothing carried), e.g. after the loop slept in the background.
    // (The carry may be a hair below 0 after the slack took a tick early: alpha() reads it as 0.)
    void reset() { carry_ = 0; }

  private:
    double carry_ = 0;  // display time not yet turned into ticks, seconds
    uint64_t ticks_ = 0, dropped_ = 0;
};

}  // namespace vel
