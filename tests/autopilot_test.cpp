// The autopilot plays real runs headless: it crashes sooner or later, replays, and reports each run.
#include "app/autopilot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "services/store/store.h"
#include "state/keys.h"

namespace vel {
namespace {

// The report, line by line: numbered run lines (only the last may be cut short by the time running out),
// each finished daily run's followed by its proof, then one summary line whose count, time, frames, mean
// and best agree with them.
struct Report {
    int runs = 0;
    int proofs = 0;
    bool lastTimeUp = false;
    long long best = 0;  // the best run's score
};
Report checkReport(const std::string& out, double seconds, float dt) {
    const std::regex runLine(
        R"(run (\d+): score (\d+), cars passed (\d+), pickups (\d+), rockets fired (\d+), frames (\d+)( \(time up\))?)");
    const std::regex summary(
        R"(autopilot: (\d+) runs, ([\d.]+) s simulated in (\d+) frames, [\d.]+ s wall clock, [\d.]+x real time; )"
        R"(mean score ([\d.]+), best (\d+); live entities at most (\d+); memory [\d.]+ MB after the first run, )"
        R"([\d.]+ MB at most)");
    Report r;
    long long scoreSum = 0, best = 0, frames = 0;
    bool summarised = false;
    bool proofMayFollow = false;
    std::istringstream in(out);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(summarised) << "a line after the summary";
        if (std::regex_match(line, m, runLine)) {
            EXPECT_FALSE(r.lastTimeUp) << "a run after one the time cut short";
            EXPECT_EQ(std::stoi(m[1]), ++r.runs);
            const long long score = std::stoll(m[2]);
            scoreSum += score;
            best = std::max(best, score);
            EXPECT_GT(std::stoll(m[6]), 0);
            frames += std::stoll(m[6]);
            r.lastTimeUp = m[7].matched;
            proofMayFollow = !r.lastTimeUp;
            continue;
        } else if (line.starts_with("proof ")) {
            EXPECT_TRUE(proofMayFollow) << "a proof that follows no finished run";
            EXPECT_GT(line.size(), 40u);
            ++r.proofs;
        } else if (std::regex_match(line, m, summary)) {
            summarised = true;
            EXPECT_EQ(std::stoi(m[1]), r.runs);
            EXPECT_NEAR(std::stod(m[2]), seconds, 0.05 + dt);
            const long long total = std::stoll(m[3]);
            EXPECT_NEAR(static_cast<double>(total), seconds / dt, 0.05 / dt + 1);  // seconds shown to 0.1
            EXPECT_LE(frames, total);  // the runs' frames are frames of the whole
            EXPECT_NEAR(std::stod(m[4]), r.runs ? static_cast<double>(scoreSum) / r.runs : 0.0, 0.05);
            EXPECT_EQ(std::stoll(m[5]), best);
            EXPECT_GT(std::stoi(m[6]), 0);
        } else {
            ADD_FAILURE() << "not a line of the report";
        }
        proofMayFollow = false;
    }
    EXPECT_TRUE(summarised) << out;
    r.best = best;
    return r;
}

// Seconds between a car coming into view and the driver noticing it, for tests that need crashes.
constexpr float kLateReaction = 0.9f;

TEST(Autopilot, PlaysAndReplaysTiltAndTouch) {
    for (int preset : {0, 2}) {
        SCOPED_TRACE("control preset " + std::to_string(preset));
        AutopilotOptions o;
        o.seconds = 150;
        o.seed = 7;
        o.controlPreset = preset;
        // A driver who notices cars late enough to hit some: with the car-sized hitboxes the default
        // driver dodges everything for many minutes.
        o.reactionTime = kLateReaction;
        testing::internal::CaptureStdout();
        EXPECT_EQ(runAutopilot(o), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        std::printf("%s", out.c_str());
        const Report r = checkReport(out, o.seconds, o.dt);
        EXPECT_GE(r.runs, 2) << out;       // crashed and replayed
        EXPECT_TRUE(r.lastTimeUp) << out;  // no run limit: the time ends the last one
    }
}

// The button preset through the real arrows (a thumb on each, pressed and lifted as touches): the
// car keeps out of the traffic for a long run. With arrows too slow for the plan (carSpeed 5) every run
// ended within seconds of the first car.
TEST(Autopilot, DodgesByTheButtons) {
    AutopilotOptions o;
    o.seconds = 120;
    o.seed = 7;
    o.controlPreset = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(runAutopilot(o), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const Report r = checkReport(out, o.seconds, o.dt);
    EXPECT_GE(r.best, 300) << out;
}

TEST(Autopilot, StopsAfterTheRunsAskedFor) {
    AutopilotOptions o;
    o.seconds = 600;
    o.seed = 7;
    o.runs = 1;
    o.reactionTime = kLateReaction;
    testing::internal::CaptureStdout();
    EXPECT_EQ(runAutopilot(o), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // The summary's time is what the one run took, well short of the limit.
    const std::regex simulated(R"(autopilot: 1 runs, ([\d.]+) s simulated)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, simulated)) << out;
    const double seconds = std::stod(m[1]);
    EXPECT_LT(seconds, o.seconds);
    const Report r = checkReport(out, seconds, o.dt);
    EXPECT_EQ(r.runs, 1) << out;
    EXPECT_FALSE(r.lastTimeUp) << out;
}

// The run lines of an autopilot session (the summary's wall-clock and memory figures vary by nature).
std::vector<std::string> runLines(const AutopilotOptions& o) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(runAutopilot(o), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    checkReport(out, o.seconds, o.dt);
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("run ")) lines.push_back(line.substr(line.find(':')));
    return lines;
}

// On the road of a day the report is the date's: whatever the engine's seed, and every run of the
// session meets the same road (this driver then drives it the same way); another date is another road.
TEST(Autopilot, TheReportOfADailyRoadDependsOnTheDateAlone) {
    AutopilotOptions o;
    o.seconds = 90;
    o.reactionTime = 3.0f;  // a slow driver, so that a session holds a few runs
    o.lateralSpeed = 1;
    o.dailyDate = 20261226;
    o.seed = 7;
    const std::vector<std::string> first = runLines(o);
    o.seed = 12345;
    const std::vector<std::string> reseeded = runLines(o);
    o.dailyDate = 20270105;
    const std::vector<std::string> otherDay = runLines(o);
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first, reseeded);
    EXPECT_EQ(first[0], first[1]);
    EXPECT_NE(first[0], otherDay[0]);
    o.dailyDate = 0;  // an ordinary road follows the seed
    const std::vector<std::string> plainA = runLines(o);
    o.seed = 7;
    EXPECT_NE(plainA, runLines(o));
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
            st.setInt(k, INT32_MAX);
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
