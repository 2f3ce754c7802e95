// The autopilot's harness: a session that plays runs with the driver at the wheel, presses replay as a
// player would, and reports each run and the whole.
#include "app/autopilot.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "app/counter_watch.h"
#include "app/scenario.h"
#include "app/session.h"
#include "engine/actions.h"
#include "engine/entity.h"
#include "engine/tick_clock.h"
#include "game/daily_run.h"
#include "game/game_ui_manager.h"
#include "game/player_control.h"
#include "services/device/quit_signal.h"
#include "services/scene/ui.h"
#include "state/audio_manager.h"
#include "state/daily_road.h"
#include "state/game_data.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {

namespace {

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Wide enough for four counters at their largest.
int64_t pickupsCollected(const Store& st) {
    return int64_t{st.getInt(keys::stats_x2_get)} + st.getInt(keys::stats_x3_get) +
           st.getInt(keys::stats_shield_get) + st.getInt(keys::stats_rocket_get);
}

struct RunRecord {
    int32_t score = 0;
    int passed = 0;
    int64_t pickups = 0;
    int64_t rockets = 0;
    uint64_t frames = 0;
};

// Presses the game-over panel's replay button as a player would; the action itself when it cannot.
void pressReplay(Engine& e) {
    if (Scene* s = e.scene())
        if (Entity* b = s->find("ReplayButton"))
            if (auto* button = b->getComponent<Button>(); button && button->click()) return;
    if (auto* gui = e.findComponent<GameUIManager>()) invokeAction(*gui, "Replay");
}

// Starts the first run: through the menu's Play (DAILY ROAD for the daily road) when the menu has one,
// else by loading "game".
void startFirstRun(Engine& e, float dt) {
    const bool daily = DailyMode::active();
    const char* component = daily ? "DailyRoadButton" : "MenuUIManager";
    const char* action = daily ? "DailyRoad" : "Play";
    e.loadScene("mainmenu");
    for (int i = 0; i < 3; ++i) e.frame(dt);
    if (Scene* s = e.scene())
        for (Entity* en : s->entities())
            if (Component* menu = en->findComponent(component); menu && hasAction(*menu, action)) {
                invokeAction(*menu, action);
                e.frame(dt);
                if (e.sceneName() == "game") return;
            }
    prefAdd(keys::stats_games_played, 1);  // what the menu's Play counts
    e.loadSceneNow("game");
}

// Presses the game-over panel's replay button with a finger on it (what `press ReplayButton` does); the
// action itself when the button cannot be pressed. Returns the scenario command that does the same.
std::string pressReplayButton(Engine& e) {
    if (Scene* s = e.scene())
        if (Entity* b = s->find("ReplayButton"))
            if (auto* button = b->getComponent<Button>();
                button && button->interactable && button->isActiveAndEnabled() && e.pointer.downOn(*b)) {
                e.pointer.upOn(*b, true);
                return "press ReplayButton";
            }
    if (auto* gui = e.findComponent<GameUIManager>()) {
        invokeAction(*gui, "Replay");
        return "call GameUIManager.Replay";
    }
    return {};
}

}  // namespace

void AutopilotSeat::beforeFrame(Engine& e, float dt) {
    if (!adsOff_) {
        for (const char* placement : {"video", "rewardedVideo"}) {
            e.simulatedAds().setReady(placement, false);
            did(std::string("ads ready ") + placement + " no");
        }
        adsOff_ = true;
    }
    Scene* s = e.scene();
    if (!s) return;
    if (e.sceneName() == "mainmenu") {
        waited_ += dt;
        if (waited_ < 1.0) return;  // the menu has settled
        waited_ = 0;
        // A date given (--daily): the runs are that day's road, started with DAILY ROAD.
        const bool daily = DailyMode::pinnedDate() != 0;
        const char* component = daily ? "DailyRoadButton" : "MenuUIManager";
        const char* action = daily ? "DailyRoad" : "Play";
        for (Entity* en : s->entities())
            if (Component* menu = en->findComponent(component); menu && hasAction(*menu, action)) {
                invokeAction(*menu, action);
                did(std::string("call ") + component + "." + action);
                return;
            }
        return;
    }
    if (e.sceneName() != "game") return;
    driver_.drive(e, dt);
    if (e.store.getInt(keys::playeralive) != 0 || e.ads()->isShowing()) {
        waited_ = 0;
        return;
    }
    waited_ += dt;
    if (waited_ >= replayDelay_) {
        waited_ = 0;
        if (const std::string command = pressReplayButton(e); !command.empty()) did(command);
    }
}

int runAutopilot(const AutopilotOptions& options, AutopilotSummary* summary) {
    Session session;
    SessionOptions so = options;
    so.seed = options.seed.value_or(kAutopilotSeed);
    so.quietLog = true;
    std::string error;
    if (!session.open(so, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kExitSaveFolder;
    }
    Engine& e = session.engine();
    std::optional<CounterWatch> watch;
    if (options.checkCounters) watch.emplace();
    // The save file is written on the real clock, a few times a second, however fast the frames run.
    e.useRealClock = true;
    const int preset = options.controlPreset == 1 || options.controlPreset == 2 ? options.controlPreset : 0;
    prefSet(keys::controlpreset, preset);
    AutopilotDriver driver(preset, options.reactionTime, options.lateralSpeed);

    const bool onDisplay = options.displayHz > 0;
    const float dt = onDisplay ? TickClock::kTickSeconds : options.dt > 0 ? options.dt : 1.0f / 60.0f;
    TickClock clock;
    int owed = 0;  // ticks of the displayed frame not run yet
    uint64_t displayed = 0;
    const auto wallStart = std::chrono::steady_clock::now();
    startFirstRun(e, dt);

    std::vector<RunRecord> runs;
    RunRecord cur;
    int64_t pickupsAtStart = pickupsCollected(e.store);
    int64_t rocketsAtStart = e.store.getInt(keys::stats_rockets_fired);
    int loadsSeen = e.sceneLoads();
    double crashedFor = -1;  // seconds since the crash, −1 while alive
    double simulated = 0;
    uint64_t totalFrames = 0;
    size_t maxEntities = 0;
    double memoryAfterFirstRun = 0, memoryMax = 0;
    bool outputClosed = false;

    auto finishRun = [&](bool complete) {
        cur.score = GameData::score;
        if (auto* am = e.findComponent<AudioManager>())
            cur.passed = am->carScore ? am->carScore->playCount : 0;
        cur.pickups = (pickupsCollected(e.store) - pickupsAtStart) / 2;
        cur.rockets = int64_t{e.store.getInt(keys::stats_rockets_fired)} - rocketsAtStart;
        runs.push_back(cur);
        if (!options.quiet)
            std::printf(
                "run %zu: score %d, cars passed %d, pickups %lld, rockets fired %lld, frames %llu%s\n",
                runs.size(), cur.score, cur.passed, static_cast<long long>(cur.pickups),
                static_cast<long long>(cur.rockets), static_cast<unsigned long long>(cur.frames),
                complete ? "" : " (time up)");
        // A finished daily run's proof, for --verify (and anyone) to replay.
        if (const auto* daily = complete && !options.quiet ? e.findComponent<DailyRun>(true) : nullptr;
            daily && !daily->proof().code().empty())
            std::printf("proof %s\n", daily->proof().code().c_str());
        // A closed output (the reader went away: `| head`) stops the autopilot as a quit would.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) outputClosed = true;
        const double mb = residentMegabytes();
        if (runs.size() == 1) memoryAfterFirstRun = mb;
        memoryMax = std::max(memoryMax, mb);
    };

    for (;;) {
        if (simulated >= options.seconds) {
            finishRun(false);
            break;
        }
        if (quitSignalled()) {  // stopped from outside: end like the time running out
            std::fprintf(stderr, "velmora: %s received; the autopilot stops and saves the game\n",
                         quitSignalName(quitSignal()));
            finishRun(false);
            break;
        }
        if (onDisplay) {
            while (owed == 0) owed = clock.advance(1.0 / options.displayHz), ++displayed;
            --owed;
        }
        driver.drive(e, dt);
        e.frame(dt);
        simulated += dt;
        ++totalFrames;
        ++cur.frames;
        if (Scene* s = e.scene()) maxEntities = std::max(maxEntities, s->entities().size());

        if (e.sceneLoads() != loadsSeen) {  // a replay started the next run
            loadsSeen = e.sceneLoads();
            cur = {};
            pickupsAtStart = pickupsCollected(e.store);
            rocketsAtStart = e.store.getInt(keys::stats_rockets_fired);
            crashedFor = -1;
            continue;
        }
        if (crashedFor < 0) {
            if (cur.frames > 1 && e.store.getInt(keys::playeralive) == 0) crashedFor = 0;
            continue;
        }
        crashedFor += dt;
        if (crashedFor >= options.replayDelay && !e.ads()->isShowing()) {
            finishRun(true);
            if (outputClosed) break;
            if (options.runs > 0 && static_cast<int>(runs.size()) >= options.runs) break;
            pressReplay(e);
            crashedFor = -1e9;  // wait for the load
        }
    }

    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    int64_t scoreSum = 0;
    int32_t bestScore = 0;
    for (const RunRecord& r : runs) scoreSum += r.score, bestScore = std::max(bestScore, r.score);
    std::printf(
        "autopilot: %zu runs, %.1f s simulated in %llu frames, %.2f s wall clock, %.1fx real time; "
        "mean score %.1f, best %d; live entities at most %zu; memory %.1f MB after the first run, %.1f MB "
        "at most\n",
        runs.size(), simulated, static_cast<unsigned long long>(totalFrames), wall,
        wall > 0 ? simulated / wall : 0.0, runs.empty() ? 0.0 : static_cast<double>(scoreSum) / runs.size(),
        bestScore, maxEntities, memoryAfterFirstRun, memoryMax);
    if (onDisplay)
        std::printf("autopilot: %llu displayed frames at %d Hz, %llu ticks let go after stalls\n",
                    static_cast<unsigned long long>(displayed), options.displayHz,
                    static_cast<unsigned long long>(clock.dropped()));
    if (summary) *summary = {runs.size(), simulated, wall, memoryAfterFirstRun, memoryMax};
    if (outputClosed || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "velmora: the standard output is closed; the autopilot stopped after %zu runs\n",
                     runs.size());
        return session.finish(kExitWriteFailed, std::cerr);
    }
    if (watch && !watch->decreases().empty()) {
        for (const std::string& d : watch->decreases())
            std::printf("autopilot: a saved counter %s\n", d.c_str());
        return session.finish(kExitFailed, std::cerr);
    }
    return session.finish(kExitOk, std::cerr);
}

}  // namespace vel
