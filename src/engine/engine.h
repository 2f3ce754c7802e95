// The engine: one frame in a fixed order, scene loading, destroy at the end of the frame, time and the
// services the game reaches (input, store, audio, haptics, screen, application, random, ads, physics,
// log).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "services/ads.h"
#include "services/audio.h"
#include "services/haptics.h"
#include "services/input.h"
#include "services/physics.h"
#include "services/screen.h"
#include "services/settings.h"
#include "services/store.h"
#include "services/ui_pointer.h"

namespace vel {

// Frame time and the global time scale (the game's pause switch; survives scene loads).
struct Time {
    float timeScale = 1;
    float deltaTime = 0;          // scaled frame time, seconds
    float unscaledDeltaTime = 0;  // real frame time, seconds
    double time = 0;              // scaled seconds since start; survives scene loads
    double unscaledTime = 0;
    uint64_t frameCount = 0;
};

// Process-wide state. A process runs one engine at a time: creating a second one while one exists is a
// programming error and stops the process with a line saying so. What lives outside the engine is
// process-wide on purpose and holds across engines:
//   - the object slot table behind handles: generations tell a dead object from a live one, so a handle
//     into an engine that is gone reads as missing;
//   - registrations that are the same for every engine: scene builders, statics descriptions;
//   - the game's singleton caches: handles, whose targets go with their engine;
//   - the game's own statics (GameData and the like): they register a reset with registerFreshStart,
//     and every new engine runs those resets first, so nothing of one engine's game reaches the next.
// The main camera's cache is the engine's own.
class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine the game code runs in.
    static Engine& current();
    static bool exists();

    // Runs one frame: time, ads, UI pointer, physics, Start/Update, routines, destroys, scene load, store.
    void frame(float unscaledDt);

    // Requests a scene load at the end of this frame (or at once when no frame is running and no scene
    // exists yet). A scene its builder marks as refused (Scene::refuse: a button bound to an action
    // nobody has) is torn down unwoken with a line in the log, and no scene is left.
    void loadScene(const std::string& name);
    // Loads a scene now. Only between frames: inside a frame or a scene load it is refused with a line in
    // the log (the scene stays; loadScene is the way from game code).
    void loadSceneNow(const std::string& name);
    Scene* scene() const { return scene_.get(); }
    // Tears the scene down as the engine's end does, so that what it saves on the way out reaches the
    // store before the last save. Only between frames: inside a frame or a scene load it is refused with
    // a line in the log (lifetime_test: ClosingTheSceneFromInsideAFrameIsRefusedWithOneLine).
    void closeScene();
    const std::string& sceneName() const;
    bool loadPending() const { return !pendingScene_.empty(); }
    // Number of scene loads so far.
    int sceneLoads() const { return sceneLoads_; }

    // Destroys the entity at the end of the frame, with whatever is under it then (see Entity::setParent);
    // a living parent forgets it (lifetime_test: ADestroyedChildLeavesItsLivingParent). A destroy still
    // waiting when the scene goes goes with it (ADestroyAskedBeforeTheSceneClosesDoesNotReachTheNextScene).
    void destroy(Entity* e);
    // Creates an entity in the current scene (awake at once unless the scene is being assembled).
    Entity* createEntity(const std::string& name);

    // The first live component of type T in the current scene in creation order, or null. Components of
    // entities hidden in the hierarchy count only with `includeInactive`.
    template <class T>
    T* findComponent(bool includeInactive = false) const {
        if (!scene_) return nullptr;
        for (Component* c : scene_->components_)
            if (auto* t = componentCast<T>(c))
                if (!t->destroyed() && (includeInactive || t->entity().activeInHierarchy())) return t;
        return nullptr;
    }

    Time time;
    Input input;
    Store store;
    AudioSystem audio;
    Screen screen;
    Application app;
    Random random;
    Log log;
    Settings settings;
    PhysicsWorld physics;
    Haptics haptics;
    // The frame's touches reach the UI here (press feedback, clicks, drag scrolling), in every backend.
    UiPointer pointer{this};
    // The ad service (our simulated one unless the platform sets another).
    AdService* ads() const { return ads_; }
    SimulatedAdService& simulatedAds() { return simAds_; }
    void setAdService(AdService* a) { ads_ = a ? a : &simAds_; }
    // Wall clock for the store's coalesced writes (the player sets a real clock; headless uses frame time).
    double wallClock = 0;
    bool useRealClock = false;

    // Live routines, for tests.
    size_t liveRoutines() const;
    // The scaled time at which the first waiting routine's wait is over (infinity: none waits), so that
    // a host with nothing on the screen to change may sleep until then.
    double nextRoutineAt() const;

  private:
    friend class Component;  // lists itself in routineOwners_ when it starts a routine
    friend class Camera;     // keeps the main camera's last answer in mainCamera_
    std::vector<Handle<Component>> routineOwners_;
    Handle<Component> mainCamera_;
    void runStartsAndUpdates();
    void runRoutines();
    void runDestroys();
    void doSceneLoad();
    void dropScene();

    std::unique_ptr<Scene> scene_;
    std::string pendingScene_;
    std::vector<Entity*> destroyQueue_;
    std::vector<Entity*> destroyRoots_, destroyAll_;  // runDestroys' scratch lists
    SimulatedAdService simAds_;
    AdService* ads_ = &simAds_;
    bool inFrame_ = false;
    bool loading_ = false;  // a scene load is under way (its teardown and assembly run game code)
    int sceneLoads_ = 0;
};

// Registers a reset of process-wide game state, run by every engine as it is created (before anything
// else of it). Registering the same reset twice runs it once.
void registerFreshStart(void (*reset)());

// Shorthand for Engine::current().
inline Engine& engine() {
    return Engine::current();
}

}  // namespace vel
