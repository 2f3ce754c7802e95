// One frame of a busy run of the scene "game" (the autopilot driving, traffic at steady state, the
// x2 multiplier, the shield and the rocket launcher kept up), next to the time Box2D spends stepping
// that same world within the frame: b2World::Step is interposed here and timed around the real one.
// The clock reads that timing takes are no one's: what one costs is measured first and taken out of
// both Box2D's share and the frame's.
// Heap allocations are counted per frame, and separately for frames that spawn nothing.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "alloc_counter.h"
#include "app/autopilot.h"
#include "app/session.h"
#include "engine/entity.h"
#include "game/game_ui_manager.h"
#include "game/rocket_spawner.h"
#include "game/shield_orb.h"
#include "state/keys.h"

namespace {
uint64_t gStepNanos = 0;
uint64_t gSteps = 0;
}  // namespace

// The engine's calls of b2World::Step land here (the executable's definition comes first) and go on
// to Box2D's own, timed.
void b2World::Step(float timeStep, int32 velocityIterations, int32 positionIterations) {
    using StepFn = void (*)(b2World*, float, int32, int32);
    static const StepFn real = [] {
        void* sym = dlsym(RTLD_NEXT, "_ZN7b2World4StepEfii");
        StepFn f = nullptr;
        static_assert(sizeof f == sizeof sym);
        std::memcpy(&f, &sym, sizeof f);
        return f;
    }();
    const auto t0 = std::chrono::steady_clock::now();
    real(this, timeStep, velocityIterations, positionIterations);
    const auto t1 = std::chrono::steady_clock::now();
    gStepNanos +=
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
    ++gSteps;
}

namespace vel {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Seconds one steady_clock reading adds to an interval timed with it (the cheapest of many tries at a
// thousand readings in a row: the clock's own cost, not the machine's interruptions).
double clockReadSeconds() {
    double best = 1;
    for (int round = 0; round < 200; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        auto t = t0;
        for (int i = 0; i < 1000; ++i) t = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t - t0).count() / 1000);
    }
    return best;
}
constexpr int kWarmupFrames = 60 * 20;  // past the start delay, traffic at steady state

// A run of the scene "game" driven by the autopilot, with power-ups kept up.
struct BusyRun {
    Session session;
    AutopilotDriver driver{0};
    bool ok = false;

    // `saves`: false keeps the save file's periodic writes (at most one a second of frame time headless)
    // out of the frames, so that they measure the game alone.
    explicit BusyRun(bool saves = true) {
        std::string error;
        SessionOptions o;
        o.quietLog = true;
        o.seed = 12345;
        if (!session.open(o, error)) return;
        Engine& e = session.engine();
        if (!saves) e.store.setMinFlushInterval(1e12);
        e.store.setInt(keys::controlpreset, 0);
        e.loadSceneNow("game");
        for (int i = 0; i < kWarmupFrames; ++i) step();
        ok = e.store.getInt(keys::playeralive) == 1;
    }
    Engine& engine() { return session.engine(); }

    // Keeps x2, the shield and a loaded launcher going, the way a lucky run has them.
    void keepPowerUps() {
        Engine& e = engine();
        auto* gui = e.findComponent<GameUIManager>();
        Scene* s = e.scene();
        if (!gui || !s) return;
        gui->pickup2XActive = true;
        gui->pickupTimer = 0;
        if (Entity* orb = s->find("shieldOrb")) {
            gui->pickupShieldActive = true;
            if (!orb->activeSelf()) orb->setActive(true);
            if (auto* so = orb->getComponent<ShieldOrb>()) so->shieldTime = 0;
        }
        if (Entity* launcher = s->find("rocketSpawner")) {
            gui->pickupRocketActive = true;
            if (!launcher->activeSelf()) launcher->setActive(true);
            if (auto* rs = launcher->getComponent<RocketSpawner>())
                rs->rocketCount = std::max(rs->rocketCount, 3.0f);
        }
    }
    void step() {
        keepPowerUps();
        driver.drive(engine(), kFrame);
        engine().frame(kFrame);
    }
};

// Entities alive before a frame, to tell afterwards whether the frame spawned any. Known by slot and
// generation, not by address: a new entity may take the place of one just freed.
struct SpawnWatch {
    std::vector<uint64_t> before;
    SpawnWatch() { before.reserve(1024); }
    static uint64_t key(const Entity* e) { return uint64_t{e->objectSlot()} << 32 | e->objectGeneration(); }
    void take(const Scene& s) {
        before.clear();
        for (const Entity* e : s.entities()) before.push_back(key(e));
        std::sort(before.begin(), before.end());
    }
    bool spawned(const Scene& s) const {
        for (const Entity* e : s.entities())
            if (!std::binary_search(before.begin(), before.end(), key(e))) return true;
        return false;
    }
};

void BM_BusyFrame(benchmark::State& state) {
    BusyRun run(state.range(0) != 0);
    if (!run.ok) {
        state.SkipWithError("the warm-up run crashed");
        return;
    }
    Engine& e = run.engine();
    SpawnWatch watch;
    size_t allNew = 0, quietNew = 0, quietFrames = 0, spawnFrames = 0, entities = 0, bodies = 0;
    bool spawnedBefore = true;
    const uint64_t stepNanos0 = gStepNanos, steps0 = gSteps;
    const size_t saves0 = e.store.diskWrites(), wakes0 = e.store.writerWakes();
    double frameSeconds = 0;
    for (auto _ : state) {
        run.keepPowerUps();
        run.driver.drive(e, kFrame);
        watch.take(*e.scene());
        const size_t n0 = gNewCalls.load(std::memory_order_relaxed);
        const auto t0 = std::chrono::steady_clock::now();
        e.frame(kFrame);
        const auto t1 = std::chrono::steady_clock::now();
        const size_t n = gNewCalls.load(std::memory_order_relaxed) - n0;
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(seconds);
        frameSeconds += seconds;
        const bool spawned = watch.spawned(*e.scene());
        allNew += n;
        // A spawned entity's body is built at the next frame's physics step: that frame counts too.
        if (!spawned && !spawnedBefore) quietNew += n, ++quietFrames;
        spawnFrames += spawned ? 1 : 0;
        spawnedBefore = spawned;
        entities += e.scene()->entities().size();
        bodies += e.physics.bodyCount();
    }
    const double frames = static_cast<double>(state.iterations());
    // Each timed step holds one clock reading of its own; each frame one of its own and two per step.
    const double read = clockReadSeconds();
    const double steps = static_cast<double>(gSteps - steps0);
    const double stepSeconds =
        std::max(0.0, static_cast<double>(gStepNanos - stepNanos0) * 1e-9 - steps * read);
    frameSeconds = std::max(0.0, frameSeconds - (frames + 2 * steps) * read);
    state.counters["new_per_frame"] = static_cast<double>(allNew) / frames;
    state.counters["new_per_quiet_frame"] = quietFrames ? static_cast<double>(quietNew) / quietFrames : 0;
    state.counters["quiet_frames"] = static_cast<double>(quietFrames);
    state.counters["spawn_frames"] = static_cast<double>(spawnFrames);
    state.counters["entities"] = static_cast<double>(entities) / frames;
    state.counters["bodies"] = static_cast<double>(bodies) / frames;
    state.counters["alive"] = e.store.getInt(keys::playeralive);
    // Periodic saves in the frames, and how many of them woke the writer's thread (none should).
    const size_t wakes = e.store.writerWakes() - wakes0;
    e.store.waitForWrites();
    const size_t saves = e.store.diskWrites() - saves0;
    state.counters["saves"] = static_cast<double>(saves);
    state.counters["wakes_per_save"] = saves ? static_cast<double>(wakes) / static_cast<double>(saves) : 0;
    // Box2D's share: its steps of this world per frame, and the whole frame over them.
    state.counters["box2d_us"] = stepSeconds / frames * 1e6;
    state.counters["frame_us"] = frameSeconds / frames * 1e6;
    state.counters["clock_read_ns"] = read * 1e9;
    state.counters["steps"] = steps / frames;
    state.counters["frame_over_box2d"] = stepSeconds > 0 ? frameSeconds / stepSeconds : 0;
}
// Argument: 1 with the save file's periodic writes, 0 without.
BENCHMARK(BM_BusyFrame)->UseManualTime()->Iterations(20000)->Arg(0)->Arg(1);

}  // namespace
}  // namespace vel

BENCHMARK_MAIN();
