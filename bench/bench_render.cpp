// Cost of drawing one frame at 1080x1920 with SDL's software renderer (the slowest path the player can
// take): runs of the scene "game" (road, traffic, pickups, power-ups, HUD, game over) and the main menu.
// Set VELMORA_RENDER_PNG=DIR to also write the drawn frames as PNGs.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "app/session.h"
#include "engine/actions.h"
#include "engine/entity.h"
#include "host/sdl/sdl_draw.h"
#include "services/scene/render.h"

namespace vel {
namespace {

// A 1080x1920 surface with a software renderer drawing into it.
struct Offscreen {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    ~Offscreen() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
    void save(const char* name) const {
        if (const char* dir = std::getenv("VELMORA_RENDER_PNG"))
            IMG_SavePNG(surface, (std::string(dir) + "/" + name + ".png").c_str());
    }
};

// Runs a session of the scene `scene` for `seconds` of 60 Hz frames, the autopilot driving.
bool warmUp(Session& session, const char* scene, double seconds, std::string& error) {
    SessionOptions options;
    options.quietLog = true;
    options.seed = 7;
    if (!session.open(options, error)) return false;
    Engine& e = session.engine();
    e.store.setInt("controlpreset", 0);
    e.loadScene(scene);
    AutopilotDriver driver;
    const int frames = static_cast<int>(seconds * 60);
    for (int i = 0; i < frames; ++i) {
        driver.drive(e, 1.0f / 60.0f);
        e.frame(1.0f / 60.0f);
    }
    return true;
}

int countSprites(Engine& e) {
    int n = 0;
    for (Component* c : e.scene()->components())
        if (auto* sr = dynamic_cast<SpriteRenderer*>(c); sr && sr->isActiveAndEnabled()) ++n;
    return n;
}

// What a frame is made busier with before it is drawn.
enum class Extra { None, PowerUps, GameOver };

// Pickups drifting down, explosions going off and the rocket launcher's rockets in the air, all over
// the view.
void addPowerUps(Engine& e) {
    Scene& s = *e.scene();
    const Vec3 c = Camera::main() ? Camera::main()->entity().position : Vec3{};
    const char* names[] = {"pick2x",    "pick3x",        "pickshield", "pickrocket",
                           "explosion", "explosion_big", "rocket"};
    for (int i = 0; i < 14; ++i)
        s.instantiate(
            s.findTemplate(names[i % 7]),
            {c.x - 3.0f + 0.45f * static_cast<float>(i), c.y - 3.5f + 0.6f * static_cast<float>(i), 0}, 0);
    e.frame(1.0f / 60.0f);
}

// What each iteration measures: drawing the frame, or only finding its signature (what the player does
// to learn that a frame is unchanged and need not be drawn).
enum class Measure { Draw, Signature };

void renderBench(benchmark::State& state, const char* scene, double seconds, const char* png, Extra extra,
                 Measure measure = Measure::Draw) {
    Session session;
    std::string error;
    if (!warmUp(session, scene, seconds, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Engine& e = session.engine();
    if (extra == Extra::PowerUps) addPowerUps(e);
    if (extra == Extra::GameOver) {
        for (Entity* ent : e.scene()->entities())
            if (Component* c = ent->findComponent("GameUIManager")) invokeAction(*c, "GameOverActivated");
        for (int i = 0; i < 30; ++i) e.frame(1.0f / 60.0f);
    }
    Offscreen off;
    if (!off.renderer) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    sdl::Drawer drawer(off.renderer);
    drawer.draw(e, 1080, 1920);  // loads textures and texts once, as the first frame in the window does
    const uint64_t bakesBefore = drawer.blitter().bakes();
    if (measure == Measure::Signature) {
        for (auto _ : state) benchmark::DoNotOptimize(drawer.signature(e, 1080, 1920));
        return;
    }
    for (auto _ : state) {
        drawer.draw(e, 1080, 1920);
        SDL_RenderFlush(off.renderer);
    }
    off.save(png);
    state.counters["bakesPerFrame"] = benchmark::Counter(
        static_cast<double>(drawer.blitter().bakes() - bakesBefore), benchmark::Counter::kAvgIterations);
    state.counters["bakedMB"] = static_cast<double>(drawer.blitter().bakedBytes()) / (1 << 20);
    state.counters["sprites"] = drawer.stats().sprites;
    state.counters["images"] = drawer.stats().images;
    state.counters["texts"] = drawer.stats().texts;
    state.counters["worldSprites"] = countSprites(e);
}

// A run well under way (the autopilot driving): traffic on the road and the HUD counting.
void BM_RenderRun(benchmark::State& state) {
    renderBench(state, "game", 20.0, "run", Extra::None);
}
BENCHMARK(BM_RenderRun)->Unit(benchmark::kMillisecond);

// The same run made as busy as it gets: pickups of every kind, explosions and rockets all over the view.
void BM_RenderBusyRun(benchmark::State& state) {
    renderBench(state, "game", 20.0, "busy_run", Extra::PowerUps);
}
BENCHMARK(BM_RenderBusyRun)->Unit(benchmark::kMillisecond);

// The game-over panel over the running world (full-screen dimming and a large panel).
void BM_RenderGameOver(benchmark::State& state) {
    renderBench(state, "game", 10.0, "game_over", Extra::GameOver);
}
BENCHMARK(BM_RenderGameOver)->Unit(benchmark::kMillisecond);

// The main menu (full-screen art, big panels and many texts).
void BM_RenderMainMenu(benchmark::State& state) {
    renderBench(state, "mainmenu", 3.0, "main_menu", Extra::None);
}
BENCHMARK(BM_RenderMainMenu)->Unit(benchmark::kMillisecond);

// The signature of a frame, for the main menu and a run: a fraction of drawing them.
void BM_SignatureMainMenu(benchmark::State& state) {
    renderBench(state, "mainmenu", 3.0, nullptr, Extra::None, Measure::Signature);
}
BENCHMARK(BM_SignatureMainMenu)->Unit(benchmark::kMicrosecond);

void BM_SignatureRun(benchmark::State& state) {
    renderBench(state, "game", 20.0, nullptr, Extra::None, Measure::Signature);
}
BENCHMARK(BM_SignatureRun)->Unit(benchmark::kMicrosecond);

// This thread's CPU time in milliseconds: what a frame costs, whatever else the machine is running.
double threadMillis() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// A played run at 1080x1920 as the player shows it, frame after frame: ten seconds of driving, then a
// car dropped on the player's bonnet and three seconds of the crash (explosion, flash, shake, the
// game-over panel fading in). Each frame is the game's step and its drawing, in CPU time; the figures
// are the frames' 99th percentile and the worst frame, over the whole run and over the crash alone.
void BM_RenderPlayedCrash(benchmark::State& state) {
    constexpr float kDt = 1.0f / 60.0f;
    constexpr int kBefore = 600, kAfter = 180;
    std::vector<double> all, crash;
    uint64_t bakes = 0, painted = 0;
    for (auto _ : state) {
        Session session;
        std::string error;
        if (!warmUp(session, "game", 10.0, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        Engine& e = session.engine();
        Offscreen off;
        if (!off.renderer) {
            state.SkipWithError(SDL_GetError());
            return;
        }
        sdl::Drawer drawer(off.renderer);
        drawer.draw(e, 1080, 1920);
        const uint64_t bakes0 = drawer.blitter().bakes(), painted0 = drawer.blitter().painted();
        AutopilotDriver driver;
        for (int i = 0; i < kBefore + kAfter; ++i) {
            if (i == kBefore) {
                Scene& s = *e.scene();
                // Nose to bumper: the two solid boxes (half lengths 0.74 and 0.79) meet on the next step,
                // before the autopilot can steer round the car.
                if (Entity* car = s.find("PlayerCar"))
                    s.instantiate(s.findTemplate("traffic_red"), car->position + Vec3{0, 1.5f, 0}, 0);
            }
            const double t0 = threadMillis();
            driver.drive(e, kDt);
            e.frame(kDt);
            drawer.draw(e, 1080, 1920);
            SDL_RenderFlush(off.renderer);
            const double ms = threadMillis() - t0;
            all.push_back(ms);
            if (i >= kBefore) crash.push_back(ms);
        }
        if (e.store.getInt("playeralive") != 0) {
            state.SkipWithError("the dropped car did not end the run");
            return;
        }
        bakes += drawer.blitter().bakes() - bakes0;
        painted += drawer.blitter().painted() - painted0;
        off.save("played_crash");
    }
    auto pct = [](std::vector<double> v, size_t p) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * p / 100)];
    };
    auto p99 = [&](const std::vector<double>& v) { return pct(v, 99); };
    state.counters["p50_ms"] = pct(all, 50);
    auto most = [](const std::vector<double>& v) {
        return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
    };
    state.counters["p99_ms"] = p99(all);
    state.counters["max_ms"] = most(all);
    state.counters["crash_p99_ms"] = p99(crash);
    state.counters["crash_max_ms"] = most(crash);
    state.counters["bakes_per_frame"] = static_cast<double>(bakes) / static_cast<double>(all.size());
    // Each frame's pixels written over: a whole-frame pass more or less shows here.
    state.counters["painted_over"] =
        static_cast<double>(painted) / (1080.0 * 1920.0 * static_cast<double>(all.size()));
    state.counters["p99_budget_ms"] = 10;
    state.counters["max_budget_ms"] = 33;
}
BENCHMARK(BM_RenderPlayedCrash)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vel

BENCHMARK_MAIN();
