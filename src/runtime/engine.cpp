/*
 * Registers the frame's work as named stages on Core and publishes the engine through one
 * process-wide pointer. Stages run on data left by earlier ones, and input.endFrame() comes last
 * so the others still see the frame's input. Store changes stay in memory until the store stage, a
 * scene load or shutdown writes them.
 */
#include "runtime/engine.h"

#include <chrono>

#include "engine/entity.h"

namespace vel {
namespace {
Engine* g_engine = nullptr;
}  // namespace

Engine::Engine() {
    // The frame, in order: time, ads, the UI's pointer, physics, Start/Update, routines, destroys, the
    // scene load, the store's writes, the end of the frame's input.
    addStage("time", [this](float dt) { advanceTime(dt); });
    addStage("ads", [this](float dt) { ads_->update(dt); });
    addStage("pointer", [this](float) {
        pointer.feed(input, {static_cast<float>(screen.width), static_cast<float>(screen.height)});
    });
    // Takes the scaled delta, not the dt that ads and the store's clock use, so a zero delta halts
    // the bodies only.
    addStage("physics", [this](float) { physics.simulate(time.deltaTime); });
    addStage("update", [this](float) { runStartsAndUpdates(); });
    addStage("routines", [this](float) { runRoutines(); });
    addStage("destroys", [this](float) { runDestroys(); });
    addStage("scene load", [this](float) { runSceneLoad(); });
    addStage("store", [this](float dt) {
        if (useRealClock) {
            using namespace std::chrono;
            wallClock = duration<double>(steady_clock::now().time_since_epoch()).count();
        } else {
            wallClock += dt;
        }
        store.tick(wallClock);
    });
    addStage("input", [this](float) { input.endFrame(); });
    g_engine = this;
}

Engine::~Engine() {
    // The scene goes first, while current() still works and the store is open, so keys written
    // during teardown reach close()'s flush.
    dropScene();
    store.close();
    g_engine = nullptr;
}

Engine& Engine::current() {
    return *g_engine;
}

bool Engine::exists() {
    return g_engine != nullptr;
}

void Engine::carryOver(Entity& e) {
    for (auto& c : e.components())
        if (auto* a = dynamic_cast<AudioSource*>(c.get())) a->playCount = 0;
}

void Engine::beforeSceneLoad() {
    store.flush();
}

}  // namespace vel
