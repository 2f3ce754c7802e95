// The desktop player: the game in a window, played by a person, or a scenario played visibly.
#include "app/player.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <utility>

#include "app/autopilot.h"
#include "app/recorder.h"
#include "app/run_opening.h"
#include "app/scenario.h"
#include "app/scene_dump.h"
#include "app/script_source.h"
#include "app/session.h"
#include "app/ui_mirror.h"
#include "engine/scene.h"
#include "engine/tick_clock.h"
#include "host/sdl/display_loss.h"
#include "host/sdl/sdl_host.h"
#include "host/sdl/sdl_system.h"
#include "host/sdl/start_steps.h"
#include "host/sdl/web_page.h"
#include "runtime/engine.h"
#include "services/device/quit_signal.h"
#include "services/scene/ui.h"
#include "state/keys.h"

namespace vel {

namespace {

constexpr const char* kFirstScene = "splash";

// One line when a termination signal ended the session (the caller then saves and exits normally).
void sayQuitSignal() {
    if (quitSignalled())
        std::fprintf(stderr, "velmora: %s received; the player stops and saves the game\n",
                     quitSignalName(quitSignal()));
}

// The share button's text goes to the clipboard (the page's share sheet in a phone's browser), and once
// a run has ended the browser is asked to keep the save.
void connectPlatform(Engine& engine) {
    engine.app.sharer = [](const std::string& text) { return sdl::shareText(text); };
}
void noteFinishedRun(Engine& engine) {
    if (!engine.app.keepStorageWanted && engine.store.getInt(keys::stats_car_crashes) > 0)
        engine.app.keepStorageWanted = true;
}

// Closes the recording: kExitWriteFailed with one line when it could not be written.
int finishRecording(Recorder& recorder, Engine& engine) {
    std::string error;
    if (recorder.finish(engine, error)) return kExitOk;
    std::fprintf(stderr, "%s\n", error.c_str());
    return kExitWriteFailed;
}

sdl::HostOptions hostOptions(const PlayerOptions& o) {
    sdl::HostOptions h;
    h.windowWidth = o.windowWidth;
    h.windowHeight = o.windowHeight;
    h.fullscreen = o.fullscreen;
    h.mute = o.mute;
    h.screenshotEvery = o.screenshotEvery;
    h.screenshotDir = o.screenshotDir.empty() ? std::filesystem::path("screenshots") : o.screenshotDir;
    h.displayHz = o.displayHz;
    return h;
}

// A person (or, with --autopilot, the autopilot) plays until the window closes or the game quits.
// `seconds` > 0: the session ends, as on a quit, once its ticks have taken that much game time.
int playInteractive(sdl::Host& host, Session& session, Recorder& recorder, uint64_t seed, bool autopilot,
                    double seconds) {
    Engine& engine = session.engine();
    engine.app.linkOpener = [](const std::string& url) { return sdl::openLink(url); };
    connectPlatform(engine);
    recorder.begin(seed);
    engine.loadScene(kFirstScene);
    int rc = kExitOk;
    AutopilotSeat seat;
    // What the autopilot does other than through the input goes into the recording as its command.
    seat.onAction = [&recorder, &engine](const std::string& command) { recorder.command(engine, command); };
    uint64_t ticks = 0;
    host.run(
        engine,
        [&recorder, &seat, &ticks, autopilot, seconds](Engine& e, float dt, const sdl::FrameInput& in) {
            // The input the window gave (applied to the engine, the viewer's Skip or Close of an ad
            // worked) comes first; the autopilot then steers over it.
            if (in.adSkipped) recorder.adEndedByViewer(in.adClosed);
            if (autopilot) seat.beforeFrame(e, dt);
            recorder.frame(e, dt);
            e.frame(dt);
            recorder.afterFrame(e);
            noteFinishedRun(e);
            if (seconds > 0 && static_cast<double>(++ticks) * TickClock::kTick >= seconds - 1e-9)
                e.app.quit();
        },
        [&] {
            sayQuitSignal();
            engine.store.flush();
            rc = finishRecording(recorder, engine);
        });
    return rc;
}

// A scenario plays in the window, each scripted frame shown for its frame time.
int playScript(sdl::Host& host, Session& session, Recorder& recorder, const Script& script, uint64_t seed) {
    Engine& engine = session.engine();
    engine.app.linkOpener = [](const std::string& url) {
        std::fprintf(stderr, "velmora: a replay does not open links (%s)\n", url.c_str());
        return false;
    };
    connectPlatform(engine);
    recorder.begin(seed);
    auto frame = [&](Engine& e, float dt) {
        if (!host.poll(e) || quitSignalled()) return false;
        recorder.frame(e, dt);
        e.frame(dt);
        recorder.afterFrame(e);
        noteFinishedRun(e);
        host.present(e);
        host.paceFixed(dt);
        return true;
    };
    // What the script does to the game other than through its input is in the recording as its steps.
    const ScenarioTally tally = runScript(script, engine, std::cout, frame, [&](const Step& step, bool ok) {
        if (ok) recorder.scriptStep(engine, step);
    });
    const bool reported = static_cast<bool>(std::cout.flush());
    engine.store.flush();
    if (const int rc = finishRecording(recorder, engine); rc != kExitOk) return rc;
    if (!reported) {  // a closed output (the reader went away): nobody saw the tally
        std::fprintf(stderr, "velmora: the report of %s could not be written (its output is closed)\n",
                     script.name.c_str());
        return kExitWriteFailed;
    }
    if (tally.stopped && quitSignalled()) {
        sayQuitSignal();
        return tally.failed ? kExitFailed : kExitOk;
    }
    if (tally.stopped) {
        std::fprintf(stderr, "velmora: the window was closed before %s ended\n", script.name.c_str());
        return kExitFailed;
    }
    return tally.failed ? kExitFailed : kExitOk;
}

// Reads and checks a script before any window opens: kExitOk, kExitUnusable (said in a line), or -1
// when a signal stopped the reading (said too: the player then ends as after a quit, with nothing to save).
int loadScript(const std::filesystem::path& path, Script& script) {
    std::string text, error;
    const std::string name = path == "-" ? std::string("stdin") : scriptWord(path.string());
    switch (readScript(path.string(), text, error)) {
        case ScriptRead::kOk:
            break;
        case ScriptRead::kRefused:
            std::fprintf(stderr, "%s\n", error.c_str());
            return kExitUnusable;
        case ScriptRead::kStopped:
            std::fprintf(stderr, "velmora: %s received while reading %s; nothing was run\n",
                         quitSignalName(quitSignal()), name.c_str());
            return -1;
    }
    try {
        std::istringstream in(std::move(text));
        script = parseScenario(in, name);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "velmora: the script %s needs more memory than there is; nothing was run\n",
                     name.c_str());
        return kExitUnusable;
    }
    if (script.stopped) {
        std::fprintf(stderr, "velmora: %s received while reading %s; nothing was run\n",
                     quitSignalName(quitSignal()), name.c_str());
        return -1;
    }
    for (const std::string& e : script.errors) std::fprintf(stderr, "%s\n", e.c_str());
    if (!script.errors.empty()) {
        std::fprintf(stderr, "%s: the script is unusable; nothing was run\n", script.name.c_str());
        return kExitUnusable;
    }
    return kExitOk;
}

}  // namespace

namespace {

// What a session of the player holds from its start to its end, made by the start's steps.
struct PlayerRun {
    explicit PlayerRun(const PlayerOptions& o) : options(o) {}
    PlayerOptions options;
    Script script;
    sdl::Host host;
    SessionOptions so;
    std::unique_ptr<Session> session;
    Recorder recorder;
    std::unique_ptr<RunOpening> opening;  // the run being verified before the session opens
    OpenedRun opened;
    std::string reopen;  // a code the game asked to open: the session starts again with it

    // The script (when one is played) read and checked, and the window opened.
    int openWindow() {
        sdl::stepStarts("window");
        if (!options.script.empty()) {
            const int rc = loadScript(options.script, script);
            if (rc < 0) return kExitOk;
            if (rc != kExitOk) return rc;
        }
        std::string error;
        if (!host.openWindow(hostOptions(options), error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return kExitNoDisplay;
        }
        return sdl::kNextStep;
    }

    // The save folder, the game's state and the recording opened, and the game joined to the window.
    int openSession() {
        sdl::stepStarts("session");
        const bool scripted = !options.script.empty();
        std::string folderError;
        if (!playerSession(options,
                           scripted || !options.dataDir.empty() ? std::filesystem::path()
                                                                : sdl::userDataFolder(folderError),
                           sdl::clockSeed(), so)) {
            std::fprintf(stderr, "velmora: no per-user data folder (%s); give one with --data-dir DIR\n",
                         folderError.c_str());
            return kExitSaveFolder;
        }
        session = std::make_unique<Session>();
        std::string error;
        if (!session->open(so, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return kExitSaveFolder;
        }
        if (!options.record.empty() && !recorder.open(options.record, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return kExitWriteFailed;
        }
        host.attach(session->engine());
        Engine& engine = session->engine();
        if (opened.present) acceptOpenedRun(opened);
        connectRunOpening(engine);
        // The display lost (the X server ended): the last save is made before the game ends.
        sdl::onDisplayLost(
            [&engine, this] {
                std::string why;
                if (!engine.store.save(why)) std::fprintf(stderr, "%s\n", why.c_str());
                why.clear();
                if (!recorder.finish(engine, why)) std::fprintf(stderr, "%s\n", why.c_str());
            },
            kExitNoDisplay);
        // The browser page reads the game's state through this (its tests do); elsewhere it is unused.
        sdl::web::setInspector([&engine](const std::string& what) -> std::string {
            if (std::string mirror; answerMirror(engine, what, mirror)) return mirror;
            if (what == "store") return dumpStore(engine.store);
            if (what == "scene") return dumpScene(engine.scene());
            if (what == "safearea") {
                const Rect& r = engine.screen.safeArea;
                char text[128];
                std::snprintf(text, sizeof text, "[%g, %g, %g, %g]", r.x, r.y, r.width, r.height);
                return text;
            }
            if (what.rfind("entity ", 0) == 0 && engine.scene()) {
                if (const Entity* e = engine.scene()->find(what.substr(7))) return dumpEntity(*e);
            }
            // A template of the scene made at X Y, as the scenarios' spawn does: the page's tests bring
            // traffic onto the car where a real run would take minutes to.
            if (what.rfind("spawn ", 0) == 0 && engine.scene()) {
                char name[64];
                float x = 0, y = 0;
                if (std::sscanf(what.c_str() + 6, "%63s %f %f", name, &x, &y) != 3) return "false";
                const TemplateRef t = engine.scene()->findTemplate(name);
                return t && engine.scene()->instantiate(t, Vec3{x, y, 0}, 0) ? "true" : "false";
            }
            // Where a UI entity is drawn, in canvas units (origin lower-left): tests put fingers on it.
            if (what.rfind("rect ", 0) == 0 && engine.scene()) {
                if (const Entity* e = engine.scene()->find(what.substr(5))) {
                    const Rect r = uiRect(*e);
                    char text[128];
                    std::snprintf(text, sizeof text, "[%g, %g, %g, %g]", r.x, r.y, r.width, r.height);
                    return text;
                }
            }
            return "null";
        });
        return sdl::kNextStep;
    }

    // A run's code opened at the start: replayed in slices (each a task of its own in the page) before
    // the session opens, with the page showing how far it is.
    int verifyOpenedRun() {
        if (options.openRun.empty()) return sdl::kNextStep;
        if (!opening) {
            sdl::stepStarts("verify");
            opening = std::make_unique<RunOpening>(options.openRun);
        }
        const bool more = opening->work(0.03);
        sdl::web::verifyProgress(more ? opening->percent() : -1);
        if (more) return sdl::kStepAgain;
        opened = opening->result();
        opening.reset();
        return sdl::kNextStep;
    }

    // A code the game opens (a paste, a board's run): natively the session ends (saved) and starts again
    // after replaying it, as at a start with the code; the page reloads itself with the code in its address.
    void connectRunOpening(Engine& engine) {
#ifdef __EMSCRIPTEN__
        engine.app.runOpener = [](const std::string& code) { return sdl::web::openRun(code); };
        engine.app.runPaster = [] { return sdl::web::pasteRun(); };
#else
        engine.app.runOpener = [this, &engine](const std::string& code) {
            if (!options.script.empty()) return false;
            reopen = code;
            engine.app.quit();
            return true;
        };
        engine.app.runPaster = [&engine] {
            std::string text;
            return sdl::clipboardText(text) && engine.app.openRun(text);
        };
#endif
    }

    // The first scene, then the game until the window closes (in the page this never returns: the
    // page's frames drive the game from here on).
    int play() {
        sdl::stepStarts("play");
        const uint64_t seed = so.seed.value_or(kDefaultSeed);
        const int rc = !options.script.empty() ? playScript(host, *session, recorder, script, seed)
                                               : playInteractive(host, *session, recorder, seed,
                                                                 options.autopilot, options.seconds);
        host.detach(session->engine());
        return session->finish(rc, std::cerr);
    }
};

}  // namespace

bool defaultSaveFolder(std::filesystem::path& folder, std::string& error) {
    folder = sdl::userDataFolder(error);
    return !folder.empty();
}

int runPlayer(const PlayerOptions& options) {
    auto run = std::make_shared<PlayerRun>(options);
    // The graphics start before the session: in a page the browser then readies what the first frame
    // draws with on its own threads while the session opens.
    const int rc = sdl::runSteps({
        [run] { return run->openWindow(); },
        [run] {
            switch (run->host.prepareGraphics()) {
                case sdl::Host::kGraphicsMore:
                    return sdl::kStepAgain;
                case sdl::Host::kGraphicsReady:
                    return sdl::kNextStep;
                case sdl::Host::kGraphicsFailed:
                    break;
            }
            return kExitNoDisplay;
        },
        [run] {
            run->host.openControllers();
            return sdl::kNextStep;
        },
        [run] { return run->verifyOpenedRun(); },
        [run] { return run->openSession(); },
        [run] { return run->play(); },
    });
    // Natively, a code the game opened starts the session again, as a start with it would.
    int end = rc == sdl::kNextStep ? kExitOk : rc;
    while (end == kExitOk && !run->reopen.empty() && !quitSignalled()) {
        run->options.openRun = std::exchange(run->reopen, {});
        run->opened = {};
        forgetGameQuit();
        const int again = sdl::runSteps({
            [run] { return run->verifyOpenedRun(); },
            [run] { return run->openSession(); },
            [run] { return run->play(); },
        });
        end = again == sdl::kNextStep ? kExitOk : again;
    }
    return end;
}

}  // namespace vel
