// The core's frame as a list of stages, and what the engine above it adds to the frame and to a scene
// load.
#include "engine/core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/entity.h"
#include "runtime/engine.h"
#include "services/device/audio.h"

namespace vel {
namespace {

const bool kScenesRegistered = [] {
    registerScene("core_a", [](Scene& s) { s.createEntity("A"); });
    registerScene("core_b", [](Scene& s) { s.createEntity("B"); });
    return true;
}();

// A core with stages of its own around the core's scene-load stage, each noting what it saw.
class StagedCore : public Core {
  public:
    std::vector<std::string> seen;
    StagedCore() {
        addStage("first", [this](float dt) {
            seen.push_back("first " + std::to_string(static_cast<int>(dt * 100)) + " " + sceneName());
            if (askLoad) loadScene("core_b");
            if (askLoadNow) loadSceneNow("core_b");
        });
        addStage("scene load", [this](float) { runSceneLoad(); });
        addStage("last", [this](float) { seen.push_back("last " + sceneName()); });
    }
    bool askLoad = false, askLoadNow = false;
};

TEST(Core, AFrameRunsItsStagesInOrderAndALoadWaitsForItsStage) {
    ASSERT_TRUE(kScenesRegistered);
    struct Case {
        const char* name;
        bool load, loadNow;
        std::vector<std::string> seen;
    } cases[] = {
        {"nothing asked", false, false, {"first 50 core_a", "last core_a"}},
        // Asked in the first stage, the load happens in its own stage: the last stage sees the new scene.
        {"a load", true, false, {"first 50 core_a", "last core_b"}},
        // Inside a frame, loading at once is refused whichever stage asks.
        {"a load at once", false, true, {"first 50 core_a", "last core_a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StagedCore core;
        core.loadSceneNow("core_a");
        core.askLoad = c.load;
        core.askLoadNow = c.loadNow;
        core.frame(0.5f);
        EXPECT_EQ(core.seen, c.seen);
        EXPECT_EQ(core.scene()->find("A") != nullptr, c.seen.back() == "last core_a");
    }
}

TEST(Core, TheEngineRunsTheServicesStagesAroundTheCoresOwn) {
    Engine e;
    std::vector<std::string> names;
    for (const Stage& s : e.stages()) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"time", "ads", "pointer", "physics", "update", "routines",
                                               "destroys", "scene load", "store", "input"}));
}

// A sound carried into the next scene counts the plays of that scene only.
TEST(Core, TheEngineCountsACarriedSoundsPlaysFromTheLoad) {
    Engine e;
    e.loadSceneNow("core_a");
    Entity* keeper = e.createEntity("Keeper");
    keeper->dontDestroyOnLoad = true;
    auto* sound = keeper->addComponent<AudioSource>();
    sound->play();
    sound->play();
    e.loadSceneNow("core_b");
    Entity* carried = e.scene()->find("Keeper");
    ASSERT_EQ(carried, keeper);
    EXPECT_EQ(sound->playCount, 0);
}

}  // namespace
}  // namespace vel
