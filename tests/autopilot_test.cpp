// The autopilot plays real runs headless: it crashes sooner or later, replays, and reports each run.
#include "app/autopilot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "platform/store.h"
#include "state/keys.h"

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

// A save whose pickup and rocket counters stand at the int32 limit: the counters saturate, and the
// autopilot's own sums of them must neither overflow nor report a count below zero.
TEST(Autopilot, CountersAtTheirLimitReportSaneRuns) {
    char tmpl[] = "/tmp/velmora-autopilot-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::filesystem::path dir = tmpl;
    {
        Store st;
        std::string error;
        ASSERT_TRUE(st.open(dir, error)) << error;
        for (const char* k : {keys::stats_x2_get, keys::stats_x3_get, keys::stats_shield_get,
                              keys::stats_rocket_get, keys::stats_rockets_fired})
            st.SetInt(k, INT32_MAX);
        st.close();
    }
    AutopilotOptions o;
    o.seconds = 120;
    o.seed = 7;
    o.dataDir = dir;
    testing::internal::CaptureStdout();
    EXPECT_EQ(runAutopilot(o), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::regex line(R"(run \d+: score \d+, cars passed \d+, pickups (-?\d+), rockets fired (-?\d+))");
    int runs = 0;
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it, ++runs) {
        EXPECT_GE(std::stoll((*it)[1]), 0) << it->str();
        EXPECT_GE(std::stoll((*it)[2]), 0) << it->str();
    }
    EXPECT_GE(runs, 1) << out;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vel
