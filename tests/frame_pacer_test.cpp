// The player's pacing, on made-up clocks: what presents are measured to do decides whether the loop
// sleeps to its own deadlines or lets the display hold it, whatever the renderer claims.
#ifdef VELMORA_HAVE_SDL

#include "host/sdl/frame_pacer.h"

#include <gtest/gtest.h>

#include <limits>

namespace vel {
namespace {

using sdl::FramePacer;
constexpr double kPeriod = 1.0 / 60;

// A loop whose work takes `work` seconds a frame and whose presents block for `block` more (a display
// holding it to its refresh blocks until the next vblank, so `block` is then the rest of a refresh).
struct Loop {
    FramePacer pacer;
    double clock = 10;
    double slept = 0;  // total time the pacer made the loop sleep
    double stepStart = 10;

    // One step: work, present (unless `present` is false), then the pacer's wait. Returns the time the
    // step took from start to start.
    double step(double work, double block, bool present = true) {
        const double start = clock;
        clock += work;
        if (present) {
            clock += block;
            pacer.presented(clock, kPeriod);
        }
        const double wake = pacer.wakeAt(clock, kPeriod);
        if (wake > clock) {
            slept += wake - clock;
            clock = wake;
        }
        return clock - start;
    }
};

TEST(FramePacer, TheMeasuredPresentsDecideAndNotTheRenderersClaim) {
    const struct {
        const char* what;
        double block;  // how long each present blocks after 2 ms of work
        FramePacer::Mode mode;
    } cases[] = {
        {"presents return at once (software renderer, virtual display)", 0.0001, FramePacer::Mode::Sleep},
        {"a display at 60 Hz holds each present to its refresh", kPeriod - 0.002, FramePacer::Mode::Display},
        {"a 144 Hz display is faster than asked", 1.0 / 144 - 0.002, FramePacer::Mode::Sleep},
        {"a 30 Hz display is slower than asked", 1.0 / 30 - 0.002, FramePacer::Mode::Display},
    };
    for (const auto& c : cases) {
        Loop loop;
        for (int i = 0; i < FramePacer::kProbePresents + 1; ++i) loop.step(0.002, c.block);
        EXPECT_EQ(loop.pacer.mode(), c.mode) << c.what;
        // From then on a frame takes what the game asks for, or what the display allows if that is
        // longer; the loop sleeps only when the display does not hold it.
        const double slept = loop.slept;
        for (int i = 0; i < 30; ++i) {
            const double took = loop.step(0.002, c.block);
            EXPECT_NEAR(took, std::max(kPeriod, 0.002 + c.block), 1e-9) << c.what << ", frame " << i;
        }
        if (c.mode == FramePacer::Mode::Display)
            EXPECT_EQ(loop.slept, slept) << c.what;
        else
            EXPECT_GT(loop.slept - slept, 30 * (kPeriod - 0.002 - c.block) - 1e-6) << c.what;
    }
}

TEST(FramePacer, AStepThatPresentsNothingWaitsForItsFrameEvenWhenTheDisplayPaces) {
    Loop loop;
    for (int i = 0; i < FramePacer::kProbePresents + 1; ++i) loop.step(0.002, kPeriod - 0.002);
    ASSERT_EQ(loop.pacer.mode(), FramePacer::Mode::Display);
    // An unchanged frame has no present to hold it: it must not run at once.
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(loop.step(0.0005, 0, false), kPeriod, 1e-9) << i;
    // And presenting again goes back to the display's pace.
    EXPECT_NEAR(loop.step(0.002, kPeriod - 0.002), kPeriod, 1e-9);
    EXPECT_EQ(loop.pacer.mode(), FramePacer::Mode::Display);
}

TEST(FramePacer, WhenTheDisplayStopsHoldingTheLoopItSleepsAgain) {
    Loop loop;
    for (int i = 0; i < FramePacer::kProbePresents + 1; ++i) loop.step(0.002, kPeriod - 0.002);
    ASSERT_EQ(loop.pacer.mode(), FramePacer::Mode::Display);
    // Presents start returning at once (the window was covered, vsync switched off): a few such
    // frames run fast, then the pacer sleeps.
    for (int i = 0; i < FramePacer::kFastPresents; ++i) loop.step(0.002, 0.0001);
    EXPECT_EQ(loop.pacer.mode(), FramePacer::Mode::Sleep);
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(loop.step(0.002, 0.0001), kPeriod, 1e-9) << i;
    // One slow present alone does not make the display pace again.
    loop.step(0.002, kPeriod);
    EXPECT_EQ(loop.pacer.mode(), FramePacer::Mode::Sleep);
    loop.pacer.restart();
    EXPECT_EQ(loop.pacer.mode(), FramePacer::Mode::Probe);
}

TEST(FramePacer, AStallIsNotMadeUpWithABurstOfFrames) {
    Loop loop;
    for (int i = 0; i < FramePacer::kProbePresents + 1; ++i) loop.step(0.002, 0.0001);
    ASSERT_EQ(loop.pacer.mode(), FramePacer::Mode::Sleep);
    loop.step(0.5, 0.0001);  // half a second lost (a window dragged, the machine busy)
    // Frames go on a frame apart from now, not back to back to catch up.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(loop.step(0.002, 0.0001), kPeriod, 1e-9) << i;
    // A frame a little late is followed by a short wait, keeping the average at the period.
    const double late = loop.step(0.02, 0.0001);
    const double next = loop.step(0.002, 0.0001);
    EXPECT_NEAR(late + next, 2 * kPeriod, 1e-9);
}

// The game asks for 120 frames a second; a display that cannot show them (or one whose rate is unknown,
// as with a software renderer in a window) holds the loop to its own rate.
TEST(FramePeriod, NoFasterThanTheDisplaySixtyWhereItIsUnknown) {
    struct Case {
        int target, display;
        double hz;
    };
    const Case cases[] = {
        {120, 0, 60}, {120, -1, 60}, {120, 60, 60}, {120, 144, 120}, {120, 120, 120},
        {30, 60, 30}, {30, 0, 30},   {0, 0, 60},    {0, 75, 75},     {-1, 90, 90},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(sdl::framePeriod(c.target, c.display), 1.0 / c.hz)
            << c.target << " at " << c.display;
}

// An idle loop sleeps until the first routine is due (its wait in scaled seconds, so a slower clock
// wakes later), and never longer than the longest wait it is given.
TEST(IdleWake, TheNextRoutineOrTheLongestWait) {
    struct Case {
        double routineIn;
        float timeScale;
        double wake;  // after the last step at 10
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {inf, 1, 10.04},      // nothing waits
        {0.01, 1, 10.01},     // due before the longest wait
        {0.01, 0.5f, 10.02},  // half speed: twice as long
        {0.01, 0, 10.04},     // paused: routines wait for ever
        {0.5, 1, 10.04},      // due later than the longest wait
        {-0.2, 1, 10},        // over already: at once
        {0.04, 1, 10.04},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(sdl::idleWake(10, c.routineIn, c.timeScale, 0.04), c.wake, 1e-12)
            << c.routineIn << " at " << c.timeScale;
}

}  // namespace
}  // namespace vel

#endif  // VELMORA_HAVE_SDL
