// The world holds still under an ad and gets its own time scale back afterwards.
#include "game/ad_time_hold.h"

#include <gtest/gtest.h>

#include "runtime/engine.h"

namespace vel {
namespace {

TEST(AdTimeHold, GivesBackTheTimeScaleTheAdFound) {
    for (const float before : {1.0f, 0.0f, 0.5f}) {
        SCOPED_TRACE(before);
        Engine eng;
        eng.simulatedAds().setDuration(1.0);
        eng.time.timeScale = before;
        AdTimeHold hold;
        hold.apply(eng);  // no ad: nothing changes
        EXPECT_EQ(eng.time.timeScale, before);
        EXPECT_FALSE(hold.holding());

        eng.ads()->show("video");
        eng.frame(0.25f);
        eng.time.deltaTime = 0.25f;
        hold.apply(eng);
        EXPECT_TRUE(hold.holding());
        EXPECT_EQ(eng.time.timeScale, 0.0f);
        EXPECT_EQ(eng.time.deltaTime, 0.0f);  // the rest of the frame stands still too
        // Whatever sets the time scale meanwhile, the ad keeps it at 0.
        eng.time.timeScale = 1;
        hold.apply(eng);
        EXPECT_EQ(eng.time.timeScale, 0.0f);

        for (int i = 0; i < 8 && eng.ads()->isShowing(); ++i) {
            eng.frame(0.25f);
            hold.apply(eng);
        }
        ASSERT_FALSE(eng.ads()->isShowing());
        EXPECT_FALSE(hold.holding());
        EXPECT_EQ(eng.time.timeScale, before);
        // Afterwards it lets the time scale be.
        eng.time.timeScale = 0.75f;
        hold.apply(eng);
        EXPECT_EQ(eng.time.timeScale, 0.75f);
    }
}

}  // namespace
}  // namespace vel
