// Drawing between two ticks: where a world entity is drawn for a share of the coming tick, and which
// changes are jumps that are drawn where they land.
#include "host/sdl/tick_blend.h"

#include <gtest/gtest.h>

namespace vel::sdl {
namespace {

TEST(TickBlend, DrawsBetweenTheTicksUnlessTheEntityJumped) {
    // Shared starting pose of the cases. Its last value, the placement count 3, must match the
    // current pose's for a blend; the case with 4 expects no blend even though it moves only 0.4.
    const Pose from{{0, 0, 0}, 10, {0, 0.2f}, 3};
    struct Case {
        const char* what;
        // Null when there is no earlier pose to blend from; the current pose is then expected
        // whatever alpha is.
        const Pose* previous;
        Pose current;
        float alpha;
        Pose drawn;
    };
    // The jump cases use alpha 0.5 so that a wrongly blended pose shows: the move to y 1.5 would
    // give 0.75, the scroll from 0.2 to 0.9 would give 0.55.
    const Case cases[] = {
        {"a quarter of the way",
         &from,
         {{0.4f, -0.8f, 0}, 30, {0, 0.3f}, 3},
         0.25f,
         {{0.1f, -0.2f, 0}, 15, {0, 0.225f}, 3}},
        {"at the previous tick", &from, {{0.4f, 0, 0}, 10, {0, 0.2f}, 3}, 0, from},
        {"at the current tick", &from, {{0.4f, 0, 0}, 10, {0, 0.2f}, 3}, 1, {{0.4f, 0, 0}, 10, {0, 0.2f}, 3}},
        {"the short way round a turn",
         &from,
         {{0, 0, 0}, 350, {0, 0.2f}, 3},
         0.5f,
         {{0, 0, 0}, 360, {0, 0.2f}, 3}},
        {"not drawn at the previous tick: where it is",
         nullptr,
         {{5, 5, 0}, 0, {}, 0},
         0.5f,
         {{5, 5, 0}, 0, {}, 0}},
        {"placed since: where it is",
         &from,
         {{0.4f, 0, 0}, 10, {0, 0.2f}, 4},
         0.5f,
         {{0.4f, 0, 0}, 10, {0, 0.2f}, 4}},
        {"further than a tick can take it",
         &from,
         {{0, 1.5f, 0}, 10, {0, 0.2f}, 3},
         0.5f,
         {{0, 1.5f, 0}, 10, {0, 0.2f}, 3}},
        {"half a turn at once", &from, {{0, 0, 0}, 190, {0, 0.2f}, 3}, 0.5f, {{0, 0, 0}, 190, {0, 0.2f}, 3}},
        {"a scroll that wrapped", &from, {{0, 0, 0}, 10, {0, 0.9f}, 3}, 0.5f, {{0, 0, 0}, 10, {0, 0.9f}, 3}},
    };
    for (const Case& c : cases) {
        const Pose p = blendPose(c.previous, c.current, c.alpha);
        EXPECT_NEAR(p.position.x, c.drawn.position.x, 1e-5f) << c.what;
        EXPECT_NEAR(p.position.y, c.drawn.position.y, 1e-5f) << c.what;
        // Compared as plain numbers, not modulo a turn: halfway from 10 to 350 must come out as
        // 360, not 0. Floats near 360 lie about 3e-5 apart, hence the wider tolerance.
        EXPECT_NEAR(p.rotation, c.drawn.rotation, 1e-4f) << c.what;
        EXPECT_NEAR(p.textureOffset.y, c.drawn.textureOffset.y, 1e-5f) << c.what;
        EXPECT_EQ(p.placements, c.drawn.placements) << c.what;
    }
}

}  // namespace
}  // namespace vel::sdl
