// Cost of one headless frame of the scene "game", with the player car alive and the HUD running.
#include <benchmark/benchmark.h>

#include "app/session.h"
#include "state/keys.h"

namespace vel {
namespace {

void BM_GameSceneFrame(benchmark::State& state) {
    Session session;
    std::string error;
    SessionOptions options;
    options.quietLog = true;
    if (!session.open(options, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Engine& e = session.engine();
    e.loadScene("game");
    for (int i = 0; i < 120; ++i) e.frame(1.0f / 60.0f);  // past the intro
    for (auto _ : state) e.frame(1.0f / 60.0f);
    state.counters["entities"] = static_cast<double>(e.scene()->entities().size());
}
BENCHMARK(BM_GameSceneFrame);

}  // namespace
}  // namespace vel

BENCHMARK_MAIN();
