// Cost of drawing one frame at 1080x1920 with SDL's software renderer (the slowest path the player can
// take): a busy run of the scene "game" (road, traffic, pickups, HUD), and the main menu.
// Set VELMORA_RENDER_PNG=DIR to also write the drawn frames as PNGs.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/session.h"
#include "platform/entity.h"
#include "platform/render.h"
#include "platform/sdl/sdl_draw.h"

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

// Runs a session of the scene `scene` for `seconds` of 60 Hz frames with the car steering back and forth.
bool warmUp(Session& session, const char* scene, double seconds, std::string& error) {
    SessionOptions options;
    options.quietLog = true;
    options.seed = 7;
    if (!session.open(options, error)) return false;
    Engine& e = session.engine();
    e.store.SetInt("controlpreset", 0);
    e.loadScene(scene);
    const int frames = static_cast<int>(seconds * 60);
    for (int i = 0; i < frames; ++i) {
        e.input.setAcceleration({(i / 90) % 2 ? 0.3f : -0.3f, 0, 0});
        e.frame(1.0f / 60.0f);
    }
    return true;
}

int countSprites(Engine& e) {
    int n = 0;
    for (Component* c : e.scene()->components_)
        if (auto* sr = dynamic_cast<SpriteRenderer*>(c); sr && sr->isActiveAndEnabled()) ++n;
    return n;
}

void renderBench(benchmark::State& state, const char* scene, double seconds, const char* png) {
    Session session;
    std::string error;
    if (!warmUp(session, scene, seconds, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Offscreen off;
    if (!off.renderer) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    sdl::Drawer drawer(off.renderer);
    Engine& e = session.engine();
    drawer.draw(e, 1080, 1920);  // loads textures and texts once, as the first frame in the window does
    for (auto _ : state) {
        drawer.draw(e, 1080, 1920);
        SDL_RenderFlush(off.renderer);
    }
    off.save(png);
    state.counters["bakesPerFrame"] =
        benchmark::Counter(static_cast<double>(drawer.blitter().bakes()), benchmark::Counter::kAvgIterations);
    state.counters["bakedMB"] = static_cast<double>(drawer.blitter().bakedBytes()) / (1 << 20);
    state.counters["sprites"] = drawer.stats().sprites;
    state.counters["images"] = drawer.stats().images;
    state.counters["texts"] = drawer.stats().texts;
    state.counters["worldSprites"] = countSprites(e);
}

// A run well under way: traffic on the road, pickups, the HUD counting.
void BM_RenderBusyRun(benchmark::State& state) {
    renderBench(state, "game", 20.0, "busy_run");
}
BENCHMARK(BM_RenderBusyRun)->Unit(benchmark::kMillisecond);

// The main menu (big panels and many texts).
void BM_RenderMainMenu(benchmark::State& state) {
    renderBench(state, "mainmenu", 3.0, "main_menu");
}
BENCHMARK(BM_RenderMainMenu)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vel

BENCHMARK_MAIN();
