// The autopilot playing real runs headless, as fast as the machine goes: how many times real time it
// plays (x_real_time), and what a simulated day does to the process's resident memory.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/autopilot.h"

namespace vel {
namespace {

AutopilotSummary play(double seconds, uint64_t seed) {
    AutopilotOptions o;
    o.seconds = seconds;
    o.seed = seed;
    o.quiet = true;
    AutopilotSummary s;
    runAutopilot(o, &s);
    return s;
}

// Ten minutes of play with seed 1, the autopilot's reference session.
void BM_AutopilotTenMinutes(benchmark::State& state) {
    double simulated = 0, wall = 0;
    for (auto _ : state) {
        const AutopilotSummary s = play(600, 1);
        simulated += s.simulatedSeconds;
        wall += s.wallSeconds;
    }
    state.counters["x_real_time"] = wall > 0 ? simulated / wall : 0;
    state.counters["target_x"] = 1500;
}
BENCHMARK(BM_AutopilotTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A simulated day: resident memory once the first run is over and at most, in MB (stays under 20).
void BM_AutopilotDay(benchmark::State& state) {
    AutopilotSummary s;
    for (auto _ : state) s = play(24 * 3600, 3);
    state.counters["runs"] = static_cast<double>(s.runs);
    state.counters["MB_after_first_run"] = s.memoryAfterFirstRunMB;
    state.counters["MB_at_most"] = s.memoryMaxMB;
    state.counters["x_real_time"] = s.wallSeconds > 0 ? s.simulatedSeconds / s.wallSeconds : 0;
}
BENCHMARK(BM_AutopilotDay)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace vel

BENCHMARK_MAIN();
