// Verifying a run's code: a three-minute daily run of the autopilot replayed headless from its code, as
// --verify and the page's start do (seconds per verification, against its budget of 0.1 s).
#include <benchmark/benchmark.h>

#include <chrono>
#include <iostream>
#include <string>

#include "app/autopilot.h"
#include "app/run_verify.h"
#include "app/session.h"
#include "game/daily_run.h"
#include "state/daily_road.h"

namespace vel {
namespace {

// The autopilot drives the 2026-12-26 road for three minutes, then lets go until the crash.
RunProof threeMinuteRun() {
    Session session;
    SessionOptions so;
    so.quietLog = true;
    std::string error;
    if (!session.open(so, error)) std::cerr << error << "\n";
    Engine& e = session.engine();
    e.screen.width = 540;
    e.screen.height = 960;
    e.screen.safeArea = {0, 0, 540, 960};
    DailyMode::pinDate(20261226);
    DailyMode::setActive(true);
    e.loadScene("game");
    DailyRun* run = e.findComponent<DailyRun>(true);
    AutopilotDriver driver(0);
    for (int i = 0; run && i < 60 * 600 && !run->finished(); ++i) {
        if (i < 60 * 180)
            driver.drive(e, kProofTick);
        else
            e.input.setAcceleration({0, 0, -1});
        e.frame(kProofTick);
    }
    RunProof proof;
    std::string why;
    if (run && run->finished()) readProofText(run->proof().code(), proof, why);
    DailyMode::reset();
    session.finish(0, std::cerr);
    return proof;
}

void BM_VerifyThreeMinuteRun(benchmark::State& state) {
    const RunProof proof = threeMinuteRun();
    double seconds = 0;
    int64_t n = 0;
    bool verified = true;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        verified = verifyProof(proof).kind == Verdict::Kind::kVerified && verified;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++n;
    }
    state.counters["run_s"] = static_cast<double>(proof.ticks.size()) / 60.0;
    state.counters["verify_s"] = n > 0 ? seconds / static_cast<double>(n) : 0;
    state.counters["budget_s"] = 0.1;
    state.counters["verified"] = verified ? 1 : 0;
}
BENCHMARK(BM_VerifyThreeMinuteRun)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace vel

BENCHMARK_MAIN();
