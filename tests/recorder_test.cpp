// The player's session recorder: what it writes replays headless to the same store, also when the viewer
// skipped an ad part-way, with frame times that change every frame, and when the autopilot played; each
// tick's input is written as what changed, runs of ticks with nothing new as one line.
#ifdef VELMORA_HAVE_SDL

#include "app/recorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/autopilot.h"
#include "app/scenario.h"
#include "app/scene_dump.h"
#include "app/session.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "state/daily_road.h"
#include "state/keys.h"

namespace vel {
namespace {

// Shows an ad in its 10th frame and writes down, in the store, the frame and result it finished with,
// and how many touches and back presses it saw (so inputs must replay in the same frames too).
class AdProbe : public Behaviour, public AdListener {
    VEL_COMPONENT(AdProbe)
  public:
    void Awake() override { engine().ads()->addListener(this); }
    void OnDestroy() override { engine().ads()->removeListener(this); }
    void Update() override {
        Store& s = engine().store;
        if (++frames_ == 10) engine().ads()->show("video");
        // Every touch of the frame counts, with its finger and phase.
        for (int i = 0; i < engine().input.touchCount(); ++i) {
            const Touch t = engine().input.getTouch(i);
            s.setInt("touch_sum", s.getInt("touch_sum") + static_cast<int>(t.position.x) + frames_ +
                                      1000 * t.fingerId + 100000 * static_cast<int>(t.phase));
        }
        if (engine().input.backUp()) s.setInt("back_at", frames_);
        s.setInt("tilt_sum", s.getInt("tilt_sum") + static_cast<int>(engine().input.acceleration().x * 100));
    }
    void OnAdReady(const std::string&) override {}
    void OnAdError(const std::string&) override {}
    void OnAdStarted(const std::string&) override { engine().store.setInt("started_at", frames_); }
    void OnAdFinished(const std::string&, int result) override {
        engine().store.setInt("finished_at", frames_);
        engine().store.setInt("result", result);
        engine().store.setInt("finished_count", engine().store.getInt("finished_count") + 1);
    }

  private:
    int frames_ = 0;
};

struct RecorderTest : ::testing::Test {
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("velmora-rec-" + std::to_string(::getpid()) + ".scn");
    void SetUp() override {
        registerScene("test_recorder", [](Scene& s) { s.createEntity("Probe")->addComponent<AdProbe>(); });
    }
    void TearDown() override { std::filesystem::remove(file); }

    // Plays 80 frames with changing frame times; `skipAfter` > 0: the viewer skips (or, `close`, closes)
    // the ad after that frame. `between` runs between frames (as a script's commands would), with the
    // number of the frame just played (0 before the first, 80 after the last).
    void play(int skipAfter, bool close = false, const std::function<void(Engine&, int)>& between = {}) {
        Engine live;
        live.store.setInt("earlier", 7);
        live.simulatedAds().setDuration(0.5);  // ends by itself in the 45th frame or so
        Recorder rec;
        std::string error;
        ASSERT_TRUE(rec.open(file, error)) << error;
        rec.begin(99);
        live.random.setSeed(99);
        live.loadScene("test_recorder");
        for (int i = 1; i <= 80; ++i) {
            const float dt = 0.012f + 0.001f * static_cast<float>(i % 7);
            const Vec3 tilt{i > 40 ? 0.35f : 0.0f, 0, 0};
            Touch t{
                0, {300.0f + static_cast<float>(i), 500}, i == 50 ? TouchPhase::Began : TouchPhase::Moved};
            const bool touching = i >= 50 && i < 55;
            if (touching)
                live.input.setTouches(&t, 1);
            else
                live.input.clearTouches();
            live.input.setAcceleration(tilt);
            if (i == 60) live.input.releaseBack();
            // Two thumbs: finger 0 lets go while finger 1 comes down in the same frame, then the other way.
            Touch two[2] = {t, {1, {700, 400}, TouchPhase::Began}};
            int n = touching ? 1 : 0;
            if (i == 55 || i == 57) two[0].phase = TouchPhase::Ended, n = 2;
            if (i == 56) two[0] = {1, {700, 400}, TouchPhase::Stationary}, n = 1;
            if (i == 57)
                two[0] = {0, {320, 520}, TouchPhase::Began}, two[1] = {1, {710, 400}, TouchPhase::Ended};
            if (i == 58) two[0] = {0, {320, 520}, TouchPhase::Ended}, n = 1;
            if (i >= 55 && i <= 58) live.input.setTouches(two, n);
            if (between) between(live, i - 1);
            rec.frame(live, dt);
            live.frame(dt);
            rec.afterFrame(live);
            if (i == skipAfter && live.simulatedAds().isShowing()) {
                if (close)
                    live.simulatedAds().close();
                else
                    live.simulatedAds().skip();
                rec.adEndedByViewer(close);
            }
        }
        if (between) between(live, 80);
        ASSERT_TRUE(rec.finish(live, error)) << error;
        liveStore = live.store.entries();
    }

    // Runs the recording headless on a fresh engine; returns the failed expectations.
    int replay(std::string& out) {
        std::ifstream in(file);
        const Script script = parseScenario(in, file.string());
        EXPECT_TRUE(script.errors.empty()) << (script.errors.empty() ? "" : script.errors[0]);
        Engine headless;
        std::ostringstream os;
        const ScenarioTally t = runScript(script, headless, os);
        out = os.str();
        replayStore = headless.store.entries();
        return t.failed;
    }

    std::map<std::string, int32_t, std::less<>> liveStore, replayStore;
};

// Replays the recording in a fresh session: the replay's tally, the store and (`scene`, when given) the
// scene it ended with.
ScenarioTally replayInSession(const std::string& recording,
                              std::map<std::string, int32_t, std::less<>>& store, std::string& out,
                              std::string* scene = nullptr) {
    Session session;
    std::string error;
    EXPECT_TRUE(session.open(SessionOptions{}, error)) << error;
    std::istringstream in(recording);
    const Script parsed = parseScenario(in, "recording");
    EXPECT_TRUE(parsed.errors.empty()) << parsed.errors[0];
    std::ostringstream os;
    const ScenarioTally tally = runScript(parsed, session.engine(), os);
    out = os.str();
    store = session.engine().store.entries();
    if (scene) *scene = dumpScene(session.engine().scene());
    session.finish(kExitOk, std::cerr);
    return tally;
}

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a session of ticks of 1/60 s writes after its first (which the scene's load runs): `before` sets
// the input of each tick on the engine (touches are gone unless it sets them, as the window hands over
// its fingers every tick), may act between ticks, and returns the tick's time.
using TickInput = std::function<float(Engine&, Recorder&, int tick)>;
constexpr float kTick = 1.0f / 60.0f;

struct EncodingCase {
    const char* what;
    int ticks;
    TickInput before;
    const char* body;  // the recording between the load and the expectations
};

TEST_F(RecorderTest, EachTickIsWrittenAsWhatChanged) {
    const auto touch = [](Engine& e, Touch t) { e.input.setTouches(&t, 1); };
    const EncodingCase cases[] = {
        {"ticks with nothing new are one line", 120, [](Engine&, Recorder&, int) { return kTick; },
         "frames 119\n"},
        {"a changing tilt: the x axis as the game reads it (-1/3 g in its steps of 1/256 g) when it changes, "
         "never the axes the game ignores",
         40,
         [](Engine& e, Recorder&, int t) {
             const float x = t > 30 ? 0.0f : t > 20 ? -1.0f / 3.0f : t > 10 ? 0.25f : 0.0f;
             e.input.setAcceleration({x, 0.01f * static_cast<float>(t), -1});
             return kTick;
         },
         "frames 9\ntilt 0.25\nframes 10\ntilt -0.33203125\nframes 10\ntilt 0\nframes 10\n"},
        {"a touch shorter than a tick: its began and its ended in ticks of their own (at the whole pixel the "
         "game "
         "reads)",
         30,
         [&](Engine& e, Recorder&, int t) {
             if (t == 5) touch(e, {0, {300.5f, 500}, TouchPhase::Began});
             if (t == 6) touch(e, {0, {300.5f, 500}, TouchPhase::Ended});
             if (t == 9) touch(e, {2, {10, 20}, TouchPhase::Canceled});
             return kTick;
         },
         "frames 3\ntouch began 300 500\nframes 1\ntouch ended 300 500\nframes 3\n"
         "touch 2 cancelled 10 20\nframes 22\n"},
        {"a held finger: only its moves, and its end when it is no longer there", 20,
         [&](Engine& e, Recorder&, int t) {
             if (t == 3) touch(e, {1, {100, 200}, TouchPhase::Began});
             if (t >= 4 && t <= 6) touch(e, {1, {100, 200}, TouchPhase::Stationary});
             if (t == 7) touch(e, {1, {110, 200}, TouchPhase::Moved});
             if (t == 8) touch(e, {1, {110, 200}, TouchPhase::Stationary});
             return kTick;
         },
         "frames 1\ntouch 1 began 100 200\nframes 4\ntouch 1 moved 110 200\nframes 2\ntouch 1 none\n"
         "frames 12\n"},
        {"the back key", 30,
         [](Engine& e, Recorder&, int t) {
             if (t == 5) e.input.pressBack();
             if (t == 6) e.input.releaseBack();
             return kTick;
         },
         "frames 3\nback down\nframes 1\nback up\nframes 25\n"},
        {"an ad the viewer skipped (the probe shows it in its 10th tick)", 30,
         [](Engine& e, Recorder& r, int t) {
             if (t == 13) {
                 e.simulatedAds().skip();
                 r.adEndedByViewer(false);
             }
             return kTick;
         },
         // What the skip wrote in the store follows it (the values the replay must then hold).
         "frames 11\nads skip\nstore finished_at 12\nstore finished_count 1\nstore result 1\nframes 18\n"},
        {"a frame whose time differs, and the tick's time again after it", 30,
         [](Engine&, Recorder&, int t) { return t == 7 ? 0.02f : kTick; },
         "frames 5\ndt 0.02\nframes 1\ndt 0.016666668\nframes 23\n"},
        {"something done between ticks other than through the input, as its command", 30,
         [](Engine& e, Recorder& r, int t) {
             if (t == 4) {
                 e.simulatedAds().setReady("video", false);
                 r.command(e, "ads ready video no");
             }
             return kTick;
         },
         "frames 2\nads ready video no\nframes 27\n"},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Engine live;
            live.simulatedAds().setDuration(1);
            Recorder rec;
            std::string error;
            ASSERT_TRUE(rec.open(file, error)) << error;
            rec.begin(5);
            live.random.setSeed(5);
            live.loadScene("test_recorder");
            for (int t = 1; t <= c.ticks; ++t) {
                live.input.clearTouches();
                const float dt = c.before(live, rec, t);
                rec.frame(live, dt);
                live.frame(dt);
                rec.afterFrame(live);
            }
            ASSERT_TRUE(rec.finish(live, error)) << error;
            liveStore = live.store.entries();
        }
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        const size_t from = all.find("load test_recorder\n"), to = all.find("# where the session ended");
        ASSERT_NE(from, std::string::npos) << all;
        ASSERT_NE(to, std::string::npos) << all;
        EXPECT_EQ(all.substr(from + 19, to - from - 19), c.body);
        std::string out;
        EXPECT_EQ(replay(out), 0) << out;
        EXPECT_EQ(liveStore, replayStore);
    }
}

// The autopilot in the player's seat: its steering and what it presses (Play in the menu, the replay
// button on the game-over panel, the ads it turns off) are in the recording, which replays headless to
// the same store: the same runs, scores and statistics.
TEST_F(RecorderTest, AnAutopilotSessionReplays) {
    std::string error;
    std::map<std::string, int32_t, std::less<>> live;
    {
        Session session;
        SessionOptions so;
        so.seed = 7;
        so.quietLog = true;
        ASSERT_TRUE(session.open(so, error)) << error;
        Engine& e = session.engine();
        Recorder rec;
        ASSERT_TRUE(rec.open(file, error)) << error;
        rec.begin(7);
        e.loadScene("splash");
        // A driver who notices cars late, so that runs end and the seat presses replay.
        AutopilotSeat seat(1.5f, 0.9f);
        seat.onAction = [&rec, &e](const std::string& c) { rec.command(e, c); };
        for (int t = 0; t < 90 * 60; ++t) {
            seat.beforeFrame(e, kTick);
            rec.frame(e, kTick);
            e.frame(kTick);
            rec.afterFrame(e);
        }
        ASSERT_TRUE(rec.finish(e, error)) << error;
        live = e.store.entries();
        EXPECT_EQ(session.finish(kExitOk, std::cerr), kExitOk);
    }
    const std::string text = readAll(file);
    for (const char* line :
         {"\nads ready video no\n", "\ncall MenuUIManager.Play\n", "\npress ReplayButton\n", "\ntilt "})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_GE(live.at(keys::stats_games_played), 2) << "no run ended in time";
    EXPECT_EQ(text.find("\ndt "), text.rfind("\ndt ")) << "only the header's";
    std::map<std::string, int32_t, std::less<>> replayed;
    std::string out;
    const ScenarioTally tally = replayInSession(text, replayed, out);
    EXPECT_EQ(tally.failed, 0) << out;
    EXPECT_GT(tally.passed, 10);
    EXPECT_EQ(replayed, live);
}

// A script played visibly, as a person would play: the menu's button, tilt, the steering key, a drag, the
// back key, the pause panel's buttons; and what only a script does: the game's own actions, a field
// set, a pickup put in the car's way. What it did through the input and
// what it did to the game directly both replay, to the same store and the same world.
TEST_F(RecorderTest, AScriptPlayedVisiblyReplays) {
    const char* played = R"(load mainmenu
seconds 2
press PlayButton
seconds 9
set CarSpawner.gameStarted 1000
spawn pick2x @PlayerCar 0 0
tilt 0.3
seconds 0.5
key left down
seconds 0.3
key left up
seconds 0.5
tilt -0.2
touch began 540 300
frames 3
touch moved 560 320
frames 2
touch ended 560 320
frames 1
press PauseButton
seconds 2
press ResumeButton
seconds 2
back down
frames 1
back up
seconds 1
call GameUIManager.Unpause
seconds 3
call GameUIManager.GameOverActivated
seconds 2
expect scene game
)";
    std::map<std::string, int32_t, std::less<>> live, replayed;
    std::string liveScene, replayedScene;
    {
        Session session;
        std::string error;
        ASSERT_TRUE(session.open(SessionOptions{}, error)) << error;
        Engine& e = session.engine();
        Recorder rec;
        ASSERT_TRUE(rec.open(file, error)) << error;
        rec.begin(kDefaultSeed);
        std::istringstream in(played);
        const Script script = parseScenario(in, "played");
        ASSERT_TRUE(script.errors.empty()) << script.errors[0];
        std::ostringstream out;
        const ScenarioTally tally = runScript(
            script, e, out,
            [&rec](Engine& en, float dt) {
                rec.frame(en, dt);
                en.frame(dt);
                rec.afterFrame(en);
                return true;
            },
            [&rec, &e](const Step& step, bool ok) {
                if (ok) rec.scriptStep(e, step);
            });
        EXPECT_EQ(tally.failed, 0) << out.str();
        ASSERT_TRUE(rec.finish(e, error)) << error;
        live = e.store.entries();
        liveScene = dumpScene(e.scene());
        session.finish(kExitOk, std::cerr);
    }
    const std::string text = readAll(file);
    for (const char* line : {"\npress PauseButton\n", "\ncall GameUIManager.GameOverActivated\n",
                             "\nspawn pick2x @PlayerCar 0 0\n", "\nset CarSpawner.gameStarted 1000\n",
                             "\nback down\n", "\ntouch moved 560 320\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("\nexpect scene game\nexpect scene"), std::string::npos)
        << "expectations are its own";
    std::string out;
    const ScenarioTally tally = replayInSession(text, replayed, out, &replayedScene);
    EXPECT_EQ(tally.failed, 0) << out;
    EXPECT_EQ(replayed, live);
    EXPECT_EQ(replayedScene, liveScene);
}

TEST_F(RecorderTest, AnAdThatRunsToItsEndReplaysTheSame) {
    play(0);
    std::string out;
    EXPECT_EQ(replay(out), 0) << out;
    EXPECT_EQ(liveStore, replayStore);
    EXPECT_EQ(liveStore.at("result"), static_cast<int>(ShowResult::Finished));
}

TEST_F(RecorderTest, AnAdTheViewerSkippedEndsInTheSameFrameOfTheReplay) {
    for (int skipAfter : {10, 11, 12, 13, 25}) {
        play(skipAfter);
        std::string out;
        EXPECT_EQ(replay(out), 0) << "skip after frame " << skipAfter << "\n" << out;
        EXPECT_EQ(liveStore, replayStore) << "skip after frame " << skipAfter;
        EXPECT_EQ(liveStore.at("result"), static_cast<int>(ShowResult::Skipped));
        EXPECT_EQ(liveStore.at("finished_at"), skipAfter) << "the probe counts the frame that showed it";
    }
}

TEST_F(RecorderTest, AnAdTheViewerClosedEndsTheSameWay) {
    for (int closeAfter : {10, 20}) {
        play(closeAfter, true);
        std::string out;
        EXPECT_EQ(replay(out), 0) << "close after frame " << closeAfter << "\n" << out;
        EXPECT_EQ(liveStore, replayStore) << "close after frame " << closeAfter;
    }
}

// A script's write between the same two frames as the viewer's Skip or Close replays too.
TEST_F(RecorderTest, AScriptWriteBesideTheViewersSkipReplays) {
    for (bool close : {false, true}) {
        play(20, close, [](Engine& e, int after) {
            if (after == 20) e.store.setInt("scripted", 5), e.store.setInt("finished_count", 40);
        });
        std::string out;
        EXPECT_EQ(replay(out), 0) << (close ? "close" : "skip") << "\n" << out;
        EXPECT_EQ(liveStore, replayStore) << (close ? "close" : "skip");
        EXPECT_EQ(replayStore["scripted"], 5);
    }
}

TEST_F(RecorderTest, EveryTouchOfAFrameReplays) {
    play(0);
    std::string out;
    EXPECT_EQ(replay(out), 0) << out;
    EXPECT_EQ(liveStore.at("touch_sum"), replayStore.at("touch_sum"));
}

// Keys as a hostile save or a script may hold them: each replays as exactly that key, and none can
// smuggle a command into the recording. Writes between frames and after the last one replay too.
TEST_F(RecorderTest, KeysOfAnyTextReplayExactly) {
    const std::string keys[] = {"with space",
                                "line\nstore injected 1",
                                "tab\tand\rreturn",
                                "ctl\x01\x7f",
                                "quote\"inside",
                                "back\\slash",
                                "#hash",
                                "\\x41"};
    play(0, false, [&](Engine& e, int after) {
        for (size_t k = 0; k < std::size(keys); ++k)
            if (after == 0 || after == 30 || after == 80)
                e.store.setInt(keys[k], after * 10 + static_cast<int>(k));
    });
    std::string out;
    EXPECT_EQ(replay(out), 0) << out;
    EXPECT_EQ(liveStore, replayStore);
    EXPECT_EQ(replayStore.count("injected"), 0u);
    for (size_t k = 0; k < std::size(keys); ++k)
        EXPECT_EQ(replayStore.at(keys[k]), 800 + static_cast<int>(k));
}

TEST_F(RecorderTest, AFullDiskIsOneLineNamingTheFile) {
    Engine live;
    Recorder rec;
    std::string error;
    ASSERT_TRUE(rec.open("/dev/full", error)) << error;
    rec.begin(1);
    live.loadScene("test_recorder");
    for (int i = 0; i < 3; ++i) {
        rec.frame(live, 1.0f / 60);
        live.frame(1.0f / 60);
        rec.afterFrame(live);
    }
    EXPECT_FALSE(rec.finish(live, error));
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
    EXPECT_NE(error.find("No space left"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

TEST_F(RecorderTest, TheRecordingStartsFromTheSaveAsItWas) {
    play(0);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("store earlier 7\n"), std::string::npos);
    EXPECT_NE(text.str().find("seed 99\n"), std::string::npos);
    EXPECT_NE(text.str().find("load test_recorder\n"), std::string::npos);
    EXPECT_NE(text.str().find("expect store finished_count 1\n"), std::string::npos);
}

// The daily road a DAILY ROAD press drives is part of the recording, so a replay on another day meets the
// same road; whether the session's runs were daily ones to begin with, too.
TEST_F(RecorderTest, TheRecordingHoldsTheSessionsDailyRoad) {
    for (const bool active : {false, true}) {
        play(0, false, [active](Engine&, int f) {
            if (f != 0) return;
            DailyMode::pinDate(20261226);
            DailyMode::setActive(active);
        });
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        const std::string want = active ? "daily 2026-12-26\nscreen" : "daily 2026-12-26\ndaily off\nscreen";
        EXPECT_NE(text.str().find(want), std::string::npos) << text.str().substr(0, 300);
        std::string out;
        EXPECT_EQ(replay(out), 0) << out;
        EXPECT_EQ(DailyMode::date(), 20261226);
        EXPECT_EQ(DailyMode::active(), active);
    }
}

TEST_F(RecorderTest, ABigSaveIsWalkedOnlyAtTheStartAndTheEnd) {
    // A save of many keys, some written by a script between frames: the frames in between never walk
    // every key (the recorder follows the store's change log), and the replay still ends the same.
    size_t walksAfterFirstFrame = 0, walksBeforeTheEnd = 0;
    play(0, false, [&](Engine& e, int frame) {
        if (frame == 0)
            for (int k = 0; k < 20000; ++k) e.store.setInt("big" + std::to_string(k), k);
        if (frame == 1) walksAfterFirstFrame = e.store.fullWalks();
        if (frame == 30) e.store.setInt("big123", -5);   // changed by a script
        if (frame == 31) e.store.setInt("big123", 123);  // and back
        if (frame == 40) e.store.setInt("fresh", 9);     // a new key
        if (frame == 80) walksBeforeTheEnd = e.store.fullWalks();
    });
    EXPECT_EQ(walksBeforeTheEnd, walksAfterFirstFrame);
    std::string out;
    EXPECT_EQ(replay(out), 0) << out;
    EXPECT_EQ(replayStore, liveStore);
    EXPECT_EQ(liveStore.size(), 20000u + 9u);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    for (const char* line : {"store big123 -5\n", "store big123 123\n", "store fresh 9\n"})
        EXPECT_NE(text.str().find(line), std::string::npos) << line;
}

TEST_F(RecorderTest, FloatsReadBackExactly) {
    for (float v : {0.016666668f, 1.0f / 3.0f, 0.35f, -0.35f, 1e-7f, 123456.79f, 0.0f})
        EXPECT_EQ(std::strtof(Recorder::exact(v).c_str(), nullptr), v) << Recorder::exact(v);
}

}  // namespace
}  // namespace vel

#endif  // VELMORA_HAVE_SDL
