// Verifying a run by replaying its code: a real daily run verifies to its score, and a code whose inputs,
// score or length were changed (with its checksum made right again) is never verified.
#include "app/run_verify.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "app/session.h"
#include "game/daily_run.h"
#include "state/daily_road.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {
namespace {

// A daily run of the autopilot for half a minute; then it lets go and waits for the crash.
RunProof drivenRun() {
    Session session;
    SessionOptions so;
    so.quietLog = true;
    std::string error;
    EXPECT_TRUE(session.open(so, error)) << error;
    Engine& e = session.engine();
    e.screen.width = 540;
    e.screen.height = 960;
    e.screen.safeArea = {0, 0, 540, 960};
    // The date and the daily mode are set before the scene loads, so that the run is on the road
    // of 26 December 2026, the day the verdict's line is later compared with.
    DailyMode::pinDate(20261226);
    DailyMode::setActive(true);
    e.loadScene("game");
    DailyRun* run = e.findComponent<DailyRun>(true);
    EXPECT_NE(run, nullptr);
    RunProof proof;
    AutopilotDriver driver(0);
    // The cap is 60 * 600 = 36000 frames, the first 1800 of them driven, so a run that does not
    // finish still ends the loop. The pointer is tested as well, because EXPECT_NE records a null
    // one without leaving the function.
    for (int i = 0; run && i < 60 * 600 && !run->finished(); ++i) {
        if (i < 60 * 30)
            driver.drive(e, kProofTick);
        else
            e.input.setAcceleration({0, 0, -1});
        e.frame(kProofTick);
    }
    // The proof goes through its text code, so the tests start from what a code can carry. An
    // unfinished run leaves it without ticks, and the caller's first assertion then stops the
    // test.
    if (run && run->finished()) {
        std::string why;
        EXPECT_EQ(readProofText(run->proof().code(), proof, why), ProofRefusal::kNone) << why;
    }
    // The mode is set through static calls and not through the session, so it is put back here for
    // whatever runs next in the process.
    DailyMode::reset();
    session.finish(0, std::cerr);
    return proof;
}

TEST(RunVerify, ARealRunVerifiesAndAnyChangedRunDeparts) {
    const RunProof real = drivenRun();
    ASSERT_GT(real.ticks.size(), 400u);
    // A case below flips a bit of checksums[0], so there must be at least one.
    ASSERT_GE(real.checksums.size(), 1u);
    {
        const Verdict v = verifyProof(real);
        EXPECT_EQ(v.kind, Verdict::Kind::kVerified) << v.line;
        EXPECT_NE(v.line.find("VELMORA DAILY 2026-12-26 \xC2\xB7 " + std::to_string(real.score)),
                  std::string::npos)
            << v.line;
    }
    struct Case {
        const char* name;
        void (*change)(RunProof&);
        const char* says;
    };
    const Case cases[] = {
        {"a higher score", [](RunProof& p) { p.score += 1; }, "scores"},
        {"cut before the crash", [](RunProof& p) { p.ticks.resize(p.ticks.size() - 30); }, "has not crashed"},
        {"ticks after the crash", [](RunProof& p) { p.ticks.resize(p.ticks.size() + 60); }, "crashes"},
        {"steered the other way",
         [](RunProof& p) {
             // Subtracting 0.25 changes level ticks too: a tilt of 0 becomes -0.25, where a change
             // of sign alone would leave it as it was. A tilt of 0.1 becomes -0.35.
             for (size_t i = 400; i < 460; ++i) p.ticks[i].tiltX = -p.ticks[i].tiltX - 0.25f;
         },
         "departs"},
        {"a checksum changed", [](RunProof& p) { p.checksums[0] ^= 1; }, "state"},
        {"another day's road", [](RunProof& p) { p.day = 20261227; }, "departs"},
    };
    for (const Case& c : cases) {
        RunProof p = real;
        c.change(p);
        // A code whose checksum count does not match its ticks is refused when it is read, before
        // any replay. Cut runs therefore drop the checksums past their end, and lengthened ones
        // are filled up with zeros.
        if (p.ticks.size() / kProofChecksumEvery < p.checksums.size())
            p.checksums.resize(p.ticks.size() / kProofChecksumEvery);
        while (p.ticks.size() / kProofChecksumEvery > p.checksums.size()) p.checksums.push_back(0);
        // Written and read again as a code, with its checksum right: only the replay can tell.
        RunProof read;
        std::string why;
        ASSERT_EQ(readProofText(proofText(p), read, why), ProofRefusal::kNone) << c.name << ": " << why;
        const Verdict v = verifyProof(read);
        EXPECT_EQ(v.kind, Verdict::Kind::kDeparted) << c.name << ": " << v.line;
        EXPECT_NE(v.line.find(c.says), std::string::npos) << c.name << ": " << v.line;
    }
}

TEST(RunVerify, CodesThisBuildCannotReplayAreRefusedWithOneLine) {
    RunProof p;
    p.roadVersion = kDailyRoadVersion;
    p.day = 20261226;
    p.screenWidth = 540;
    p.screenHeight = 960;
    p.ticks.resize(10);
    // Each case breaks one thing in a copy of a proof that is otherwise well formed, so the words
    // found in the verdict's line belong to that change. The date case asks for day 99 of
    // December.
    const std::pair<const char*, void (*)(RunProof&)> cases[] = {
        {"road version", [](RunProof& q) { q.roadVersion = kDailyRoadVersion + 1; }},
        {"real date", [](RunProof& q) { q.day = 20261299; }},
        {"can drive", [](RunProof& q) { q.ticks.clear(); }},
        {"can drive", [](RunProof& q) { q.controlPreset = 7; }},
        {"can drive", [](RunProof& q) { q.screenWidth = 0; }},
    };
    for (const auto& [says, change] : cases) {
        RunProof q = p;
        change(q);
        const Verdict v = verifyProof(q);
        EXPECT_EQ(v.kind, Verdict::Kind::kUnusable) << says;
        EXPECT_NE(v.line.find(says), std::string::npos) << v.line;
    }
    std::ostringstream out, err;
    EXPECT_EQ(runVerify("not a code", out, err), 2);
    EXPECT_EQ(err.str().find('\n'), err.str().size() - 1) << err.str();
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace vel
