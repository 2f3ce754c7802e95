// Cost of one headless frame of the scene "game", with the player car alive and the HUD running; and the
// same frame with a store of many keys and the periodic saves on, where a save must never stall a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/session.h"
#include "state/keys.h"

namespace vel {
namespace {

// A quiet headless session, or the benchmark skipped with the reason.
Engine* openQuiet(Session& session, benchmark::State& state) {
    std::string error;
    SessionOptions options;
    options.quietLog = true;
    if (session.open(options, error)) return &session.engine();
    state.SkipWithError(error.c_str());
    return nullptr;
}

void BM_GameSceneFrame(benchmark::State& state) {
    Session session;
    Engine* engine = openQuiet(session, state);
    if (!engine) return;
    Engine& e = *engine;
    e.loadScene("game");
    for (int i = 0; i < 120; ++i) e.frame(1.0f / 60.0f);  // past the intro
    for (auto _ : state) e.frame(1.0f / 60.0f);
    state.counters["entities"] = static_cast<double>(e.scene()->entities().size());
}
BENCHMARK(BM_GameSceneFrame);

// Argument: keys in the store besides the game's own. Every frame changes a few values, so each second
// of game time has a periodic save due. Prints the mean and the worst frame, and the saves per second.
void BM_GameSceneFrameWithSaves(benchmark::State& state) {
    Session session;
    Engine* engine = openQuiet(session, state);
    if (!engine) return;
    Engine& e = *engine;
    char key[16];
    for (int32_t i = 0; i < state.range(0); ++i) {
        std::snprintf(key, sizeof key, "k%06d", i);
        e.store.setInt(key, i);
    }
    e.loadScene("game");  // flushes the store
    for (int i = 0; i < 120; ++i) e.frame(1.0f / 60.0f);
    e.store.waitForWrites();
    const size_t writes0 = e.store.diskWrites();
    double worst = 0, total = 0;
    int32_t v = 0;
    for (auto _ : state) {
        e.store.setInt(keys::ingamescore, ++v);
        const auto t0 = std::chrono::steady_clock::now();
        e.frame(1.0f / 60.0f);
        const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(sec);
        worst = std::max(worst, sec);
        total += sec;
    }
    e.store.waitForWrites();
    const double frames = static_cast<double>(state.iterations());
    state.counters["keys"] = static_cast<double>(e.store.entries().size());
    state.counters["worst_ms"] = worst * 1e3;
    state.counters["worst_over_mean"] = total > 0 ? worst / (total / frames) : 0;
    state.counters["saves_per_s"] = static_cast<double>(e.store.diskWrites() - writes0) / (frames / 60.0);
}
BENCHMARK(BM_GameSceneFrameWithSaves)
    ->Arg(0)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(1200)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vel

BENCHMARK_MAIN();
