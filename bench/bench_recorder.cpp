// The recorder's cost per frame with a big save (what `--record` adds to every frame of the player):
// one key written between frames, as a script would, in a save of 10^5 and 10^6 keys (the first frame,
// which writes the whole save into the recording once, is left out).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/recorder.h"
#include "engine/engine.h"

namespace {

void BM_RecordFrameWithBigSave(benchmark::State& state) {
    const auto keys = static_cast<int>(state.range(0));
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("velmora-bench-rec-" + std::to_string(::getpid()) + ".scn");
    {
        vel::Engine engine;
        for (int k = 0; k < keys; ++k) engine.store.setInt("key" + std::to_string(k), k);
        vel::Recorder rec;
        std::string error;
        if (!rec.open(file, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        rec.begin(1);
        const float dt = 1.0f / 60.0f;
        // The first frame writes the save as it is (once per recording): not what is measured here.
        rec.frame(engine, dt);
        engine.frame(dt);
        rec.afterFrame(engine);
        int frame = 1;
        double worst = 0;
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            engine.store.setInt("key" + std::to_string(frame % keys), -frame);
            rec.frame(engine, dt);
            engine.frame(dt);
            rec.afterFrame(engine);
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            state.SetIterationTime(s);
            worst = std::max(worst, s);
            ++frame;
        }
        state.counters["worst_ms"] = worst * 1e3;
        state.counters["keys"] = keys;
        rec.finish(engine, error);
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_RecordFrameWithBigSave)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
