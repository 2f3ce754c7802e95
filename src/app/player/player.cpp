// The desktop player: the game in a window, played by a person, or a scenario played visibly.
#include "app/player.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>

#include "app/player/player_host.h"
#include "app/player/recorder.h"
#include "app/session.h"
#include "platform/engine.h"

namespace vel {

namespace {

constexpr const char* kFirstScene = "splash";

std::filesystem::path defaultDataDir() {
    std::filesystem::path dir;
    if (char* p = SDL_GetPrefPath("velmora", "velmora")) {
        dir = p;
        SDL_free(p);
    }
    return dir;
}

uint64_t clockSeed() {
    const auto t = std::chrono::system_clock::now().time_since_epoch().count();
    uint64_t s = static_cast<uint64_t>(t) ^ (SDL_GetPerformanceCounter() << 17);
    return s ? s : 1;
}

HostOptions hostOptions(const PlayerOptions& o) {
    HostOptions h;
    h.windowWidth = o.windowWidth;
    h.windowHeight = o.windowHeight;
    h.fullscreen = o.fullscreen;
    h.mute = o.mute;
    h.screenshotEvery = o.screenshotEvery;
    h.screenshotDir = o.screenshotDir.empty() ? std::filesystem::path("screenshots") : o.screenshotDir;
    return h;
}

// A person plays until the window closes or the game quits.
int playInteractive(PlayerHost& host, Session& session, Recorder& recorder, uint64_t seed) {
    Engine& engine = session.engine();
    engine.app.linkOpener = [](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; };
    recorder.begin(engine, seed, kFirstScene);
    engine.loadScene(kFirstScene);
    host.frameTime();
    float dt = 1.0f / 60.0f;  // the first frame has nothing to measure
    bool first = true;
    while (host.poll(engine) && !engine.app.quitRequested) {
        if (!first) dt = host.frameTime();
        first = false;
        FrameInput in = host.takeInput(engine);
        if (in.adSkipped) recorder.adEndedByViewer(in.adPlacement);
        recorder.frame(dt, in.tilt, in.touchCount > 0 ? &in.touches[0] : nullptr, in.backDown, in.backUp);
        engine.frame(dt);
        recorder.afterFrame(engine);
        host.present(engine);
        host.pace(engine);
    }
    engine.store.flush();
    recorder.finish(engine);
    return 0;
}

}  // namespace

int runPlayer(const PlayerOptions& options) {
    PlayerHost host;
    std::string error;
    if (!host.openWindow(hostOptions(options), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    SessionOptions so;
    so.dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
    if (so.dataDir.empty()) {
        std::fprintf(stderr, "velmora: no per-user data folder (%s); give one with --data-dir DIR\n", SDL_GetError());
        return 1;
    }
    so.seed = options.seed ? options.seed : clockSeed();
    Session session;
    if (!session.open(so, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    Recorder recorder;
    if (!options.record.empty() && !recorder.open(options.record, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    host.attach(session.engine());
    int rc = 0;
    if (!options.script.empty()) {
        std::fprintf(stderr, "velmora: --script in the window is not available yet\n");
        rc = 2;
    } else {
        rc = playInteractive(host, session, recorder, so.seed);
    }
    host.detach(session.engine());
    return rc;
}

}  // namespace vel
