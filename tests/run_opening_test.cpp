// A run's code opened from outside: replayed in slices before the session opens, shown on the menu's run
// screen (a failed code as NOT VERIFIED with no score), kept on its day's board, and raced on its day's road
// with its own ghost, which the same inputs drive along exactly.
#include "app/run_opening.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "app/autopilot.h"
#include "app/session.h"
#include "engine/actions.h"
#include "engine/scene.h"
#include "frontend/run_panel.h"
#include "game/daily_run.h"
#include "runtime/engine.h"
#include "services/scene/ui.h"
#include "state/daily_road.h"

namespace vel {
namespace {

constexpr DayStamp kDay = 20261226;

void phone(Engine& e) {
    e.screen.width = 540;
    e.screen.height = 960;
    e.screen.safeArea = {0, 0, 540, 960};
}

// A daily run of the autopilot for twenty seconds, then no steering until the crash: its code.
std::string drivenCode() {
    return drivenDailyCode(kDay, 20);
}

OpenedRun opened(const std::string& text) {
    RunOpening o(text);
    while (o.work(0.002)) {
    }
    EXPECT_EQ(o.percent(), 100);
    return o.result();
}

std::string textOf(Engine& e, const char* name) {
    const Entity* en = e.scene() ? e.scene()->find(name) : nullptr;
    const Text* t = en ? en->getComponent<Text>() : nullptr;
    return t ? t->text : "(no " + std::string(name) + ")";
}

bool shown(Engine& e, const char* name) {
    const Entity* en = e.scene() ? e.scene()->find(name) : nullptr;
    return en && en->activeInHierarchy();
}

struct Folder {
    Folder() {
        path = std::filesystem::temp_directory_path() /
               ("velmora-opening-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

TEST(RunOpening, AVerifiedLinkIsShownKeptOnTheBoardAndRacedWithItsOwnGhost) {
    const std::string code = drivenCode();
    ASSERT_FALSE(code.empty());
    const OpenedRun run = opened("VELMORA DAILY 2026-12-26 \xC2\xB7 0 https://example.org/#run=" + code);
    ASSERT_TRUE(run.verified) << run.line;
    EXPECT_EQ(run.day, kDay);
    ASSERT_FALSE(run.ghost.samples.empty());

    Folder folder;
    Session session;
    SessionOptions so;
    so.quietLog = true;
    so.dataDir = folder.path;
    std::string error;
    ASSERT_TRUE(session.open(so, error)) << error;
    Engine& e = session.engine();
    phone(e);
    acceptOpenedRun(run);
    e.store.flush();  // the board is written beside the save with the save's next write
    ASSERT_TRUE(std::filesystem::exists(folder.path / kBoardFileName));
    ASSERT_EQ(loadBoard().day(kDay).size(), 1u);
    EXPECT_EQ(loadBoard().day(kDay).front().code, code);

    e.loadSceneNow("mainmenu");
    e.frame(kProofTick);
    EXPECT_TRUE(shown(e, "RunScreen"));
    EXPECT_EQ(textOf(e, "RunVerdictText"), "VERIFIED");
    EXPECT_EQ(textOf(e, "RunDateText"), "2026-12-26");
    EXPECT_EQ(textOf(e, "RunScoreText"), std::to_string(run.score));
    EXPECT_TRUE(shown(e, "RunScoreText"));
    EXPECT_EQ(textOf(e, "BoardRowText0"), "1.  " + std::to_string(run.score));
    EXPECT_TRUE(shown(e, "RaceGhostButton"));

    // RACE THIS GHOST: the run's date, whatever today is, with the replay's own ghost.
    RunPanel* panel = e.findComponent<RunPanel>(true);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(invokeAction(*panel, "RaceThisGhost"));
    e.frame(kProofTick);  // the menu's last frame: the race's scene is built at its end

    // Driven by the code's own inputs from its first tick on, the race's car goes exactly where its
    // ghost goes.
    RunProof proof;
    std::string why;
    ASSERT_EQ(readProofText(code, proof, why), ProofRefusal::kNone) << why;
    DailyRun* race = nullptr;
    for (const ProofTick& t : proof.ticks) {
        if (race && race->finished()) break;
        e.input.setAcceleration({t.tiltX, 0, 0});
        e.frame(kProofTick);
        if (!race) {
            race = e.findComponent<DailyRun>(true);
            ASSERT_NE(race, nullptr);
            EXPECT_EQ(DailyMode::runDate(), kDay);
            EXPECT_EQ(race->ghost().samples, run.ghost.samples);
        }
    }
    ASSERT_NE(race, nullptr);
    EXPECT_TRUE(race->finished());
    EXPECT_EQ(race->track().score, run.score);
    EXPECT_EQ(race->track().samples, run.ghost.samples);
    DailyMode::reset();
    session.finish(0, std::cerr);
}

TEST(RunOpening, ACodeThatFailsIsNotVerifiedShowsNoScoreAndJoinsNothing) {
    const std::string code = drivenCode();
    ASSERT_FALSE(code.empty());
    RunProof proof;
    std::string why;
    ASSERT_EQ(readProofText(code, proof, why), ProofRefusal::kNone) << why;
    proof.score += 100;
    const struct {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"a higher score", proofText(proof), "SCORES"},
        {"a damaged code", code.substr(0, code.size() / 2), ""},
        {"no code at all", "\x01\x02 hello", ""},
    };
    for (const auto& c : cases) {
        const OpenedRun run = opened(c.text);
        EXPECT_FALSE(run.verified) << c.name;
        EXPECT_TRUE(run.ghost.samples.empty()) << c.name;
        Folder folder;
        Session session;
        SessionOptions so;
        so.quietLog = true;
        so.dataDir = folder.path;
        std::string error;
        ASSERT_TRUE(session.open(so, error)) << error;
        Engine& e = session.engine();
        phone(e);
        acceptOpenedRun(run);
        EXPECT_FALSE(std::filesystem::exists(folder.path / kBoardFileName)) << c.name;
        e.loadSceneNow("mainmenu");
        e.frame(kProofTick);
        EXPECT_TRUE(shown(e, "RunScreen")) << c.name;
        EXPECT_EQ(textOf(e, "RunVerdictText"), "NOT VERIFIED") << c.name;
        EXPECT_FALSE(shown(e, "RunScoreText")) << c.name;
        EXPECT_FALSE(shown(e, "RaceGhostButton")) << c.name;
        EXPECT_NE(textOf(e, "RunReasonText").find(c.says), std::string::npos) << textOf(e, "RunReasonText");
        EXPECT_FALSE(shown(e, "BoardRowText0")) << c.name;
        session.finish(0, std::cerr);
    }
}

}  // namespace
}  // namespace vel
