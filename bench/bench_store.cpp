// Store costs: reads and writes in memory (with heap allocations counted), and one durable disk write.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>

#include "alloc_counter.h"
#include "platform/store.h"

namespace {

namespace fs = std::filesystem;

// The keys the game reads each frame: the Totality terms and the per-run signals.
constexpr std::string_view kKeys[] = {
    "highscore",           "cars_unlocked",  "stats_games_played", "stats_all_scores",   "stats_car_crashes",
    "stats_rockets_fired", "cars_destroyed", "stats_police_in",    "stats_ambulance_in", "stats_x2_get",
    "stats_x3_get",        "stats_x5_get",   "stats_shield_get",   "stats_rocket_get",   "alltotality",
    "playeralive",         "gamestarted",    "ingamescore",        "shieldscore",        "rocketscore",
    "playercarpref",       "controlpreset",  "soundenabled",       "adsreplaycount",     "totalityAds",
    "adsWatched",          "enableintroi",   "cars_destroyed_r",
    "never_written",  // a missing key costs the same lookup
};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

void fill(vel::Store& s) {
    int32_t v = 1;
    for (size_t i = 0; i + 1 < kKeyCount; ++i) s.SetInt(kKeys[i], v++ * 37);
}

void BM_StoreRead(benchmark::State& state) {
    vel::Store s;
    fill(s);
    size_t i = 0;
    const size_t before = gNewCalls.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.GetInt(kKeys[i], 3));
        if (++i == kKeyCount) i = 0;
    }
    const auto allocs = static_cast<double>(gNewCalls.load() - before);
    state.counters["allocs_per_read"] = benchmark::Counter(allocs, benchmark::Counter::kAvgIterations);
    state.counters["keys"] = static_cast<double>(s.entries().size());
}
BENCHMARK(BM_StoreRead);

// Overwriting existing keys, as the game does every frame ("alltotality", the run signals).
void BM_StoreWrite(benchmark::State& state) {
    vel::Store s;
    fill(s);
    size_t i = 0;
    int32_t v = 0;
    const size_t before = gNewCalls.load();
    for (auto _ : state) {
        s.SetInt(kKeys[i], ++v);
        if (++i == kKeyCount - 1) i = 0;
    }
    const auto allocs = static_cast<double>(gNewCalls.load() - before);
    state.counters["allocs_per_write"] = benchmark::Counter(allocs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StoreWrite);

// One complete durable save: temporary file, fsync, backup link, rename, directory fsync.
void BM_StoreFlush(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("velmora-bench-store-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    {
        vel::Store s;
        std::string err;
        if (!s.open(dir, err)) {
            state.SkipWithError(err.c_str());
            return;
        }
        fill(s);
        int32_t v = 0;
        for (auto _ : state) {
            s.SetInt("alltotality", ++v);
            s.flush();
        }
        state.counters["writes"] = static_cast<double>(s.diskWrites());
        state.counters["file_bytes"] = static_cast<double>(fs::file_size(s.path()));
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_StoreFlush)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
