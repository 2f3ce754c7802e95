// The shield's and the multipliers' five seconds at the frames around their end, in the real scene
// "game". Frames of 1/64 s add up exactly, so a timer can reach 5 s exactly on a frame.
#include <gtest/gtest.h>

#include <string>

#include "engine/entity.h"
#include "game/game_ui_manager.h"
#include "game/shield_orb.h"
#include "game_scene_test.h"
#include "must.h"

namespace vel {
namespace {

using testing_support::must;

constexpr float kFrame = 1.0f / 64;

class PickupTimers : public testing_support::GameSceneTest {
  protected:
    // A fresh run, past its first frames.
    void freshRun() {
        engine().loadSceneNow("game");
        frames(2, kFrame);
        gui = must(engine().findComponent<GameUIManager>(), "GameUIManager");
        orb = must(engine().findComponent<ShieldOrb>(true), "ShieldOrb");
    }
    GameUIManager* gui = nullptr;
    ShieldOrb* orb = nullptr;
};

// Each timer starts some way short of 5 s; `framesUp` is how many further frames it stays on. Above 5 s
// it ends (5 s exactly is still on). The shield adds its frame before it looks; the multiplier looks
// first, in the score step, and adds the frame afterwards, so it ends one frame after reaching it.
struct Case {
    const char* what;
    float start;
    int framesUp;
};

TEST_F(PickupTimers, TheShieldEndsInTheFirstFrameAboveFiveSeconds) {
    const Case cases[] = {
        {"two frames short", 5 - 2 * kFrame, 2},  // 5 - 1/64, then 5 exactly: still up
        {"one frame short", 5 - kFrame, 1},
        {"half a frame short", 5 - kFrame / 2, 0},
        {"at 5 s", 5, 0},
        {"a second short", 4, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshRun();
        gui->pickupShieldActive = true;
        orb->entity().setActive(true);
        orb->shieldTime = c.start;
        for (int i = 0; i < c.framesUp; ++i) {
            frames(1, kFrame);
            ASSERT_TRUE(gui->pickupShieldActive) << "frame " << i + 1;
            ASSERT_TRUE(orb->entity().activeSelf());
        }
        frames(1, kFrame);
        EXPECT_FALSE(gui->pickupShieldActive);
        EXPECT_FALSE(orb->entity().activeSelf());
        EXPECT_EQ(orb->shieldTime, 0);
    }
}

TEST_F(PickupTimers, AMultiplierEndsInTheFrameAfterItPassesFiveSeconds) {
    const Case cases[] = {
        {"two frames short", 5 - 2 * kFrame, 3},  // looks at 5 - 2/64, 5 - 1/64, 5: all still on
        {"one frame short", 5 - kFrame, 2},
        {"at 5 s", 5, 1},
        {"half a frame over", 5 + kFrame / 2, 0},
    };
    for (bool both : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (both ? ", both multipliers" : ", x2"));
            freshRun();
            gui->pickup2XActive = true;
            gui->pickup3XActive = both;
            gui->pickupTimer = c.start;
            for (int i = 0; i < c.framesUp; ++i) {
                frames(1, kFrame);
                ASSERT_TRUE(gui->pickup2XActive) << "frame " << i + 1;
                ASSERT_EQ(gui->pickup3XActive, both);
            }
            frames(1, kFrame);
            EXPECT_FALSE(gui->pickup2XActive);
            EXPECT_FALSE(gui->pickup3XActive);  // both end in the same frame
            EXPECT_EQ(gui->pickupTimer, 0);
        }
}

// Paused, neither timer runs: a shield or a multiplier a frame from its end stays on.
TEST_F(PickupTimers, PausedTheTimersStandStill) {
    freshRun();
    gui->pickupShieldActive = true;
    orb->entity().setActive(true);
    orb->shieldTime = 5;
    gui->pickup2XActive = true;
    gui->pickupTimer = 5;
    engine().time.timeScale = 0;
    frames(120, kFrame);
    EXPECT_TRUE(gui->pickupShieldActive);
    EXPECT_EQ(orb->shieldTime, 5);
    EXPECT_TRUE(gui->pickup2XActive);
    EXPECT_EQ(gui->pickupTimer, 5);
    engine().time.timeScale = 1;
    frames(1, kFrame);
    EXPECT_FALSE(gui->pickupShieldActive);
}

}  // namespace
}  // namespace vel
