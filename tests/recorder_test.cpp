// The player's session recorder: what it writes replays headless to the same store, also when the viewer
// skipped an ad part-way, with frame times that change every frame.
#ifdef VELMORA_HAVE_SDL

#include "app/recorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/scenario.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "state/daily_road.h"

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
            rec.frame(live, dt, tilt, i >= 55 && i <= 58 ? two : &t,
                      i >= 55 && i <= 58 ? n
                      : touching         ? 1
                                         : 0,
                      false, i == 60);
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
        rec.frame(live, 1.0f / 60, {}, nullptr, 0, false, false);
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
