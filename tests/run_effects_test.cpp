// The crash as the player sees and feels it, with and without the platform's wish for reduced motion,
// sampled frame by frame in the real scene "game".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/entity.h"
#include "game/car_spawner.h"
#include "game_scene_test.h"
#include "must.h"
#include "runtime/engine.h"
#include "services/scene/render.h"
#include "services/scene/ui.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {
namespace {

class RunEffectsTest : public testing_support::GameSceneTest {
  protected:
    Entity* find(const char* name) { return testing_support::must(engine().scene()->find(name), name); }
    template <class T>
    T* get(const char* name) {
        return testing_support::must(find(name)->template getComponent<T>(), name);
    }
    // The alpha of an image as shown (0 while hidden).
    float shown(const char* name) {
        Entity* e = find(name);
        const Image* img = e->getComponent<Image>();
        return e->activeInHierarchy() && img ? img->color.a : 0.0f;
    }
    struct Trace {
        std::vector<float> flash, ring;
        // The game-over panel's height under its place while it shows (from the crash frame on).
        std::vector<float> panelBelow;
        float maxShake = 0;
        Color flashColour;
    };
    // Crashes the car into a police car and follows the next `seconds`.
    Trace crash(float seconds) {
        get<CarSpawner>("CarSpawner")->gameStarted = 1000;  // no traffic of its own
        frames(120);
        Scene& s = *engine().scene();
        const Vec3 car = find("PlayerCar")->position;
        s.instantiate(s.findTemplate("police"), {car.x, car.y + 2.13f, 0}, 0);
        Trace t;
        const Camera* cam = get<Camera>("Main Camera");
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            frames(1);
            t.flash.push_back(shown("CrashFlash"));
            t.ring.push_back(shown("HitRing"));
            if (t.flash.back() > 0) t.flashColour = get<Image>("CrashFlash")->color;
            if (const Entity* over = find("GameOverPanel"); over->activeInHierarchy())
                t.panelBelow.push_back(-over->rect.anchoredPosition.y);
            t.maxShake = std::max(t.maxShake, std::hypot(cam->drawOffset.x, cam->drawOffset.y));
        }
        return t;
    }
};

// The most times an alpha rises to a peak within any one second of 60 frames.
int mostPeaksInASecond(const std::vector<float>& a) {
    std::vector<size_t> peaks;
    for (size_t i = 0; i < a.size(); ++i) {
        const float before = i ? a[i - 1] : 0, after = i + 1 < a.size() ? a[i + 1] : 0;
        if (a[i] > 0.05f && a[i] > before && a[i] >= after) peaks.push_back(i);
    }
    int most = 0;
    for (size_t i = 0; i < peaks.size(); ++i) {
        int n = 0;
        for (size_t j = i; j < peaks.size() && peaks[j] < peaks[i] + 60; ++j) ++n;
        most = std::max(most, n);
    }
    return most;
}

float biggestStep(const std::vector<float>& a) {
    float step = 0;
    for (size_t i = 0; i < a.size(); ++i) step = std::max(step, std::fabs(a[i] - (i ? a[i - 1] : 0)));
    return step;
}

TEST_F(RunEffectsTest, TheCrashShakesFlashesAndBuzzes) {
    const Trace t = crash(2);
    ASSERT_EQ(prefGet(keys::playeralive), 0);
    EXPECT_GT(t.maxShake, 0.1f);
    EXPECT_GT(biggestStep(t.flash), 0.4f);  // a flash: white at once
    EXPECT_EQ(t.flashColour.g, 1.0f);
    EXPECT_LE(mostPeaksInASecond(t.flash), 3);
    EXPECT_LE(mostPeaksInASecond(t.ring), 3);
    EXPECT_GE(mostPeaksInASecond(t.ring), 2);  // the ring does pulse
    EXPECT_EQ(engine().haptics.played, 1);
    EXPECT_EQ(engine().haptics.last.strength, 1.0f);
}

TEST_F(RunEffectsTest, ReducedMotionGivesAGentleCueAndNoVibration) {
    engine().haptics.reducedMotion = true;
    const Trace t = crash(2);
    ASSERT_EQ(prefGet(keys::playeralive), 0);
    EXPECT_EQ(t.maxShake, 0.0f);
    // A glow that rises and falls once, never a jump, in red rather than white.
    EXPECT_GT(*std::max_element(t.flash.begin(), t.flash.end()), 0.2f);
    EXPECT_LT(biggestStep(t.flash), 0.05f);
    EXPECT_EQ(mostPeaksInASecond(t.flash), 1);
    EXPECT_LT(t.flashColour.g, 0.5f);
    EXPECT_EQ(mostPeaksInASecond(t.ring), 1);  // fades without pulsing
    EXPECT_EQ(engine().haptics.played, 0);
}

// The game-over panel leaves the crash in sight for a moment, then comes up: sliding from below the
// screen, or with reduced motion, appearing in place at once.
TEST_F(RunEffectsTest, TheGameOverPanelArrivesAfterTheCrashIsSeen) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        engine().loadSceneNow("game");
        engine().haptics.reducedMotion = reduced;
        const Trace t = crash(3);
        ASSERT_GT(t.panelBelow.size(), 90u);
        // Out of sight (its top under the bottom edge) for the first 0.65 s after the crash frame.
        for (size_t i = 0; i < 39; ++i) EXPECT_GE(t.panelBelow[i], 1800.0f) << "frame " << i;
        EXPECT_EQ(t.panelBelow.back(), 0.0f);
        int between = 0;
        for (size_t i = 1; i < t.panelBelow.size(); ++i) {
            EXPECT_LE(t.panelBelow[i], t.panelBelow[i - 1]) << "frame " << i;  // never back down
            if (t.panelBelow[i] > 1 && t.panelBelow[i] < 1800) ++between;
        }
        if (reduced)
            EXPECT_EQ(between, 0);
        else
            EXPECT_GE(between, 10);  // a slide of a good few frames, not a jump
    }
}

// The desktop has no system setting to ask, so a player asks for reduced motion in the settings.
TEST(ReducedMotionSetting, IsReadFromTheSettingsWithOneLineForAWrongValue) {
    struct Case {
        const char* value;  // null: not set
        bool reduced;
        bool complains;
    } cases[] = {{nullptr, false, false}, {"1", true, false}, {"0", false, false}, {"yes", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        Session session;
        SessionOptions o;
        o.quietLog = true;
        if (c.value) o.settings.emplace_back("motion.reduced", c.value);
        std::string error;
        ASSERT_TRUE(session.open(o, error)) << error;
        EXPECT_EQ(session.engine().haptics.reducedMotion, c.reduced);
        EXPECT_EQ(session.engine().log.last().find("motion.reduced") != std::string::npos, c.complains)
            << session.engine().log.last();
    }
}

}  // namespace
}  // namespace vel
