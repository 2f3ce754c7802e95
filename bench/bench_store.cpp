// Store costs: reads and writes in memory (with heap allocations counted), and one durable disk write.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

#include "alloc_counter.h"
#include "services/store/store.h"

#ifndef WAIT_FOR_WRITES
// Default way to let the store's background writer finish. The guard lets a build supply its own
// definition beforehand.
#define WAIT_FOR_WRITES(s) (s).waitForWrites()
#endif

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
// Counts the table at compile time: 29 keys, of which 28 get written and the last stays missing.
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

// Writes 37, 74 and so on up to 28 * 37 = 1036. The loop stops one short of the end, so the
// missing key must stay last in the table.
void fill(vel::Store& s) {
    int32_t v = 1;
    for (size_t i = 0; i + 1 < kKeyCount; ++i) s.setInt(kKeys[i], v++ * 37);
}

// Walks the table round and round, one read per iteration, so the average includes the missing key
// in its share of 1 in 29.
void BM_StoreRead(benchmark::State& state) {
    vel::Store s;
    fill(s);
    size_t i = 0;
    // Taken after fill, so the allocations of the setup stay out of the count.
    const size_t before = gNewCalls.load();
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from dropping a read whose result nobody uses. The 3 is
        // the fallback for the missing key.
        benchmark::DoNotOptimize(s.getInt(kKeys[i], 3));
        if (++i == kKeyCount) i = 0;
    }
    const auto allocs = static_cast<double>(gNewCalls.load() - before);
    state.counters["allocs_per_read"] = benchmark::Counter(allocs, benchmark::Counter::kAvgIterations);
    state.counters["keys"] = static_cast<double>(s.entries().size());
}
BENCHMARK(BM_StoreRead);

// A store read next to a bare hash map lookup of the same keys (std::string keys, a transparent
// string_view hash), timed in alternating blocks so that both see the same machine. Prints the ratio.
struct ViewHash {
    using is_transparent = void;
    // Together with is_transparent and std::equal_to<>, this lets find take a string_view
    // directly. Without them each lookup would first build a std::string and the map would look
    // slower than it is.
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

void BM_StoreReadOverMap(benchmark::State& state) {
    vel::Store s;
    fill(s);
    std::unordered_map<std::string, int, ViewHash, std::equal_to<>> map;
    // Leaves out the last key as fill does, so both sides miss on the same reads.
    for (size_t i = 0; i + 1 < kKeyCount; ++i) map.emplace(kKeys[i], s.getInt(kKeys[i]));
    // Long enough to spread the cost of the clock calls thinly. Both loops start at key 0, so they
    // read the same sequence: 141 full rounds and then the first 7 keys.
    constexpr int kBlock = 4096;
    using Clock = std::chrono::steady_clock;
    double storeSec = 0, mapSec = 0;
    size_t reads = 0, allocs = 0;
    for (auto _ : state) {
        const size_t n0 = gNewCalls.load();
        const auto t0 = Clock::now();
        for (int n = 0; n < kBlock; ++n) benchmark::DoNotOptimize(s.getInt(kKeys[n % kKeyCount], 3));
        const auto t1 = Clock::now();
        // Read before the map's block starts, so only the store's allocations are added.
        allocs += gNewCalls.load() - n0;
        for (int n = 0; n < kBlock; ++n) {
            const auto it = map.find(kKeys[n % kKeyCount]);
            benchmark::DoNotOptimize(it == map.end() ? 3 : it->second);
        }
        const auto t2 = Clock::now();
        storeSec += std::chrono::duration<double>(t1 - t0).count();
        mapSec += std::chrono::duration<double>(t2 - t1).count();
        reads += kBlock;
        // Reports only the store's half. One iteration is a whole block, so the benchmark's own
        // time is for 4096 reads; the counters below give the time of one.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    // Seconds per read turned into nanoseconds: 0.0004096 s over 4096 reads gives 100.
    state.counters["store_ns"] = storeSec / static_cast<double>(reads) * 1e9;
    state.counters["map_ns"] = mapSec / static_cast<double>(reads) * 1e9;
    state.counters["store_over_map"] = mapSec > 0 ? storeSec / mapSec : 0;
    state.counters["store_allocs"] = static_cast<double>(allocs);
}
BENCHMARK(BM_StoreReadOverMap)->UseManualTime();

// Overwriting existing keys, as the game does every frame ("alltotality", the run signals).
void BM_StoreWrite(benchmark::State& state) {
    vel::Store s;
    fill(s);
    size_t i = 0;
    // Rising values make each write a real change: key 0 goes from 37 to 1, then to 29 on the next
    // round.
    int32_t v = 0;
    const size_t before = gNewCalls.load();
    for (auto _ : state) {
        s.setInt(kKeys[i], ++v);
        // Wraps one key early, at 28, so the missing key is never inserted and each write
        // overwrites an existing entry.
        if (++i == kKeyCount - 1) i = 0;
    }
    const auto allocs = static_cast<double>(gNewCalls.load() - before);
    state.counters["allocs_per_write"] = benchmark::Counter(allocs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StoreWrite);

// One complete durable save: temporary file, fsync, backup link, rename, directory fsync.
void BM_StoreFlush(benchmark::State& state) {
    // The process id keeps benchmarks running at the same time out of each other's folders.
    const fs::path dir = fs::temp_directory_path() / ("velmora-bench-store-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left, so the store opens on an
    // empty folder.
    fs::remove_all(dir);
    {
        // The inner block destroys the store before the folder is removed below.
        vel::Store s;
        std::string err;
        if (!s.open(dir, err)) {
            state.SkipWithError(err.c_str());
            return;
        }
        fill(s);
        int32_t v = 0;
        for (auto _ : state) {
            // Changes a value before each flush, so no flush meets an unchanged store.
            s.setInt("alltotality", ++v);
            s.flush();
        }
        state.counters["writes"] = static_cast<double>(s.diskWrites());
        state.counters["file_bytes"] = static_cast<double>(fs::file_size(s.path()));
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_StoreFlush)->Unit(benchmark::kMicrosecond);

// The cost on the game's frame of a periodic save with many keys in the store: one tick() that is due.
void BM_StoreSaveOnFrame(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("velmora-bench-save-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    {
        vel::Store s;
        std::string err;
        if (!s.open(dir, err)) {
            state.SkipWithError(err.c_str());
            return;
        }
        char key[16];
        for (int32_t i = 0; i < state.range(0); ++i) {
            // Pads to six digits: 42 becomes k000042. The largest size registered below ends at
            // k999999, seven characters and the terminator, which fits the buffer.
            std::snprintf(key, sizeof key, "k%06d", i);
            s.setInt(key, i);
        }
        fill(s);
        // Gets the bulk load onto disk before the baseline of writes is taken, so the loop counts
        // only its own saves.
        s.flush();
        double now = 0, worst = 0;
        int32_t v = 0;
        size_t allocs = 0;
        const size_t writes0 = s.diskWrites();
        size_t wakes = 0;
        for (auto _ : state) {
            s.setInt("alltotality", ++v);
            s.setInt("ingamescore", v);
            WAIT_FOR_WRITES(s);  // each measured tick finds the writer free and hands a save over
            const size_t n0 = gNewCalls.load();
            const auto t0 = std::chrono::steady_clock::now();
            const size_t w0 = s.writerWakes();
            // The time is made up and moves on by 1.0 per iteration, so no real waiting is needed
            // between saves.
            s.tick(now += 1.0);
            wakes += s.writerWakes() - w0;
            const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            // Covers the tick alone, since the key writes and the wait come before n0 is read.
            allocs += gNewCalls.load() - n0;
            state.SetIterationTime(sec);
            worst = std::max(worst, sec);
        }
        // The last tick may have left a save in progress; waiting lets it enter the write count
        // and the file size below.
        WAIT_FOR_WRITES(s);
        state.counters["keys"] = static_cast<double>(s.entries().size());
        state.counters["writes_per_tick"] =
            static_cast<double>(s.diskWrites() - writes0) / state.iterations();
        state.counters["wakes_per_tick"] = static_cast<double>(wakes) / state.iterations();  // budget 0
        state.counters["allocs_per_tick"] = static_cast<double>(allocs) / state.iterations();
        state.counters["worst_ms"] = worst * 1e3;
        state.counters["file_bytes"] = static_cast<double>(fs::file_size(s.path()));
    }
    fs::remove_all(dir);
}
// The count is fixed at 30 for both sizes. Manual time keeps the key changes and the waits for the
// writer out of the result.
BENCHMARK(BM_StoreSaveOnFrame)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
