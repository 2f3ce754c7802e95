// The game's clock: displayed frames of any rate in, whole ticks of 1/60 s out, a bounded catch-up after
// a stall, and where between two ticks a frame drawn now stands.
#include "engine/tick_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel {
namespace {

constexpr double kTick = TickClock::kTick;

struct Case {
    const char* what;
    std::vector<double> frames;  // displayed frame times, seconds
    std::vector<int> ticks;      // ticks each frame runs
    uint64_t dropped;
};

TEST(TickClock, TurnsDisplayedFramesIntoWholeTicks) {
    const Case cases[] = {
        {"60 Hz: one tick a frame", {kTick, kTick, kTick}, {1, 1, 1}, 0},
        {"30 Hz: two a frame", {1.0 / 30, 1.0 / 30}, {2, 2}, 0},
        {"120 Hz: every other frame", {1.0 / 120, 1.0 / 120, 1.0 / 120, 1.0 / 120}, {0, 1, 0, 1}, 0},
        {"90 Hz: two in three frames", {1.0 / 90, 1.0 / 90, 1.0 / 90}, {0, 1, 1}, 0},
        {"144 Hz: 5 ticks in 12 frames",
         std::vector<double>(12, 1.0 / 144),
         {0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1},
         0},
        {"a skipped frame runs the ticks it owes", {kTick, 2 * kTick, kTick}, {1, 2, 1}, 0},
        {"a stall runs at most the bound and lets the rest go", {1.0, kTick}, {8, 1}, 52},
        {"what is let go is gone: the next frames keep their pace",
         {0.5, kTick * 1.5, kTick * 0.5},
         {8, 1, 1},
         22},
        {"no time, or time gone backwards, runs nothing", {0, -1, kTick}, {0, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        TickClock clock;
        std::vector<int> got;
        for (double f : c.frames) got.push_back(clock.advance(f));
        EXPECT_EQ(got, c.ticks) << c.what;
        EXPECT_EQ(clock.dropped(), c.dropped) << c.what;
    }
}

// Rounding never loses or adds a tick over a long run: each display's frames of a minute are 3600 ticks
// exactly, and the display's time is where the ticks say it is.
TEST(TickClock, KeepsEveryDisplayOnTheSameTicks) {
    for (int hz : {24, 30, 48, 50, 60, 75, 90, 100, 120, 144, 165, 240}) {
        TickClock clock;
        uint64_t ticks = 0;
        for (int second = 1; second <= 60; ++second) {
            for (int f = 0; f < hz; ++f) ticks += static_cast<uint64_t>(clock.advance(1.0 / hz));
            ASSERT_EQ(ticks, static_cast<uint64_t>(second) * 60) << hz << " Hz at " << second << " s";
        }
        EXPECT_EQ(clock.ticks(), 3600u) << hz;
        EXPECT_EQ(clock.dropped(), 0u) << hz;
        EXPECT_LT(clock.alpha(), 1e-3) << hz;
    }
}

TEST(TickClock, AlphaIsHowFarTheComingTickIs) {
    TickClock clock;
    EXPECT_EQ(clock.alpha(), 0);
    clock.advance(kTick * 0.25);
    EXPECT_NEAR(clock.alpha(), 0.25, 1e-9);
    clock.advance(kTick * 0.5);
    EXPECT_NEAR(clock.alpha(), 0.75, 1e-9);
    EXPECT_EQ(clock.advance(kTick * 0.5), 1);
    EXPECT_NEAR(clock.alpha(), 0.25, 1e-9);
    // A stall keeps where within its tick the display is, and a larger bound lets more ticks run.
    EXPECT_EQ(clock.advance(kTick * 20), 8);
    EXPECT_NEAR(clock.alpha(), 0.25, 1e-9);
    EXPECT_EQ(clock.advance(kTick * 15, 16), 15);
    EXPECT_NEAR(clock.alpha(), 0.25, 1e-9);
    EXPECT_LT(clock.alpha(), 1.0);
    clock.reset();
    EXPECT_EQ(clock.alpha(), 0);
}

}  // namespace
}  // namespace vel
