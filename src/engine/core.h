// The core: the scene and its entities, scene loading, destroy at the end of the frame, routines, time,
// and the frame as an ordered list of stages. What runs in a frame beside the core's own stages (the
// devices, the store, physics, the UI's pointer) is registered by the layer above, which owns it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene.h"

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

// One step of the frame, run with the frame's real (unscaled) time.
struct Stage {
    std::string name;
    std::function<void(float unscaledDt)> run;
};

// Process-wide state. A process runs one core at a time: creating a second one while one exists is a
// programming error and stops the process with a line saying so. What lives outside the core is
// process-wide on purpose and holds across cores:
//   - the object slot table behind handles: generations tell a dead object from a live one, so a handle
//     into a core that is gone reads as missing;
//   - registrations that are the same for every core: scene builders, statics descriptions;
//   - the game's singleton caches: handles, whose targets go with their core;
//   - the game's own statics (GameData and the like): they register a reset with registerFreshStart,
//     and every new core runs those resets first, so nothing of one core's game reaches the next.
class Core {
  public:
    Core();
    virtual ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // The core the game code runs in.
    static Core& current();
    static bool exists();

    // Runs one frame: every stage in the order they were added. Inside it, scene loads wait for the
    // scene-load stage and loadSceneNow is refused.
    void frame(float unscaledDt);
    // Appends a stage to the frame.
    void addStage(std::string name, std::function<void(float unscaledDt)> run);
    const std::vector<Stage>& stages() const { return stages_; }

    // Requests a scene load at the end of this frame (or at once when no frame is running and no scene
    // exists yet). A scene its builder marks as refused (Scene::refuse: a button bound to an action
    // nobody has) is torn down unwoken with a line in the log, and no scene is left.
    void loadScene(const std::string& name);
    // Loads a scene now. Only between frames: inside a frame or a scene load it is refused with a line in
    // the log (the scene stays; loadScene is the way from game code).
    void loadSceneNow(const std::string& name);
    Scene* scene() const { return scene_.get(); }
    // Tears the scene down as the core's end does, so that what it saves on the way out reaches the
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
    Random random;
    Log log;

    // Live routines, for tests.
    size_t liveRoutines() const;
    // The scaled time at which the first waiting routine's wait is over (infinity: none waits), so that
    // a host with nothing on the screen to change may sleep until then.
    double nextRoutineAt() const;

  protected:
    // The core's own stages, for the layer above to place in its frame.
    void advanceTime(float unscaledDt);
    void runStartsAndUpdates();
    void runRoutines();
    void runDestroys();
    void runSceneLoad();
    // Called for each entity a scene load carries into the new scene, before the new scene adopts it.
    virtual void carryOver(Entity&) {}
    // Called before a scene load tears the old scene down.
    virtual void beforeSceneLoad() {}
    // Frees the scene, whatever runs (the end of the core and of what owns it).
    void dropScene();

  private:
    friend class Component;  // lists itself in routineOwners_ when it starts a routine
    std::vector<Handle<Component>> routineOwners_;
    std::vector<Stage> stages_;
    void doSceneLoad();

    std::unique_ptr<Scene> scene_;
    std::string pendingScene_;
    std::vector<Entity*> destroyQueue_;
    std::vector<Entity*> destroyRoots_, destroyAll_;  // runDestroys' scratch lists
    bool inFrame_ = false;
    bool loading_ = false;  // a scene load is under way (its teardown and assembly run game code)
    int sceneLoads_ = 0;
};

// Registers a reset of process-wide game state, run by every core as it is created (before anything
// else of it). Registering the same reset twice runs it once.
void registerFreshStart(void (*reset)());

// Shorthand for Core::current().
inline Core& core() {
    return Core::current();
}

}  // namespace vel
