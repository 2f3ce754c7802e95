// The autopilot plays real runs headless: it crashes sooner or later, replays, and reports each run.
#include "app/autopilot.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(Autopilot, PlaysAndReplaysTiltAndTouch) {
    for (int preset : {0, 2}) {
        AutopilotOptions o;
        o.seconds = 150;
        o.seed = 7;
        o.controlPreset = preset;
        testing::internal::CaptureStdout();
        EXPECT_EQ(runAutopilot(o), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        std::printf("%s", out.c_str());
        EXPECT_NE(out.find("run 2:"), std::string::npos) << out;
        EXPECT_NE(out.find("autopilot: "), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace vel
