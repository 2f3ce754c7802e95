#include "engine/engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "services/render.h"

namespace vel {
namespace {
Engine* g_current = nullptr;

std::vector<void (*)()>& freshStarts() {
    static std::vector<void (*)()> r;
    return r;
}
}  // namespace

void registerFreshStart(void (*reset)()) {
    auto& r = freshStarts();
    if (std::find(r.begin(), r.end(), reset) == r.end()) r.push_back(reset);
}

Engine::Engine() {
    if (g_current) {
        std::fprintf(stderr, "velmora: a second engine was created while one exists; one runs at a time\n");
        std::abort();
    }
    for (auto reset : freshStarts()) reset();
    g_current = this;
}

Engine::~Engine() {
    dropScene();
    store.close();
    g_current = nullptr;
}

void Engine::closeScene() {
    // Inside a frame or a load the scene would be freed under whoever asked (a routine's body, whose
    // component the frame is still walking): refused, and the scene stays.
    if (inFrame_ || loading_) {
        log.line(std::string("velmora: closeScene() ") +
                 (inFrame_ ? "inside a frame" : "during a scene load") +
                 " is refused; loadScene replaces the scene at the end of the frame");
        return;
    }
    dropScene();
}

void Engine::dropScene() {
    // The one place a scene is freed. It is unlisted first, so that its teardown (OnDestroy and the
    // like) finds no scene to destroy in or create in; what the engine kept of it goes with it.
    Scene* old = scene_.release();
    destroyQueue_.clear();
    delete old;
    destroyQueue_.clear();
}

Engine& Engine::current() {
    return *g_current;
}
bool Engine::exists() {
    return g_current != nullptr;
}

const std::string& Engine::sceneName() const {
    static const std::string none;
    return scene_ ? scene_->name() : none;
}

void Engine::frame(float unscaledDt) {
    inFrame_ = true;
    ++time.frameCount;
    time.unscaledDeltaTime = unscaledDt;
    time.deltaTime = unscaledDt * time.timeScale;
    time.time += time.deltaTime;
    time.unscaledTime += unscaledDt;

    ads_->update(unscaledDt);
    pointer.feed(input, {static_cast<float>(screen.width), static_cast<float>(screen.height)});
    physics.simulate(time.deltaTime);
    runStartsAndUpdates();
    runRoutines();
    runDestroys();
    if (!pendingScene_.empty()) doSceneLoad();

    if (useRealClock) {
        using namespace std::chrono;
        wallClock = duration<double>(steady_clock::now().time_since_epoch()).count();
    } else {
        wallClock += unscaledDt;
    }
    store.tick(wallClock);
    input.endFrame();
    inFrame_ = false;
}

void Engine::runStartsAndUpdates() {
    if (!scene_) return;
    // Only behaviours take part, in creation order (the scene keeps them apart from the other components).
    auto& comps = scene_->behaviours_;
    // Index loops: components created on the way are appended (and a scene load is deferred).
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i];
        if (c->started_ || c->destroyed_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        c->Start();
    }
    const size_t n = comps.size();  // what is created during Update starts next frame
    for (size_t i = 0; i < n && i < comps.size(); ++i) {
        Component* c = comps[i];
        if (!c->started_ || c->destroyed_ || !c->isActiveAndEnabled()) continue;
        c->Update();
    }
}

void Engine::runRoutines() {
    const double now = time.time;
    const uint64_t frame = time.frameCount;
    for (size_t i = 0; i < routineOwners_.size(); ++i) {
        Component* c = routineOwners_[i].get();
        if (c && !c->destroyed_ && !c->routines_.empty()) c->resumeRoutines(now, frame);
    }
    std::erase_if(routineOwners_, [](const Handle<Component>& h) {
        Component* c = h.get();
        if (c && !c->routines_.empty()) return false;
        if (c) c->routineOwner_ = false;
        return true;
    });
}

size_t Engine::liveRoutines() const {
    size_t n = 0;
    for (auto& h : routineOwners_)
        if (Component* c = h.get()) n += c->routines_.size();
    return n;
}

double Engine::nextRoutineAt() const {
    double at = std::numeric_limits<double>::infinity();
    for (auto& h : routineOwners_)
        if (Component* c = h.get(); c && !c->destroyed_)
            for (Routine::Handle r : c->routines_) at = std::min(at, r.promise().resumeAt);
    return at;
}

void Engine::destroy(Entity* e) {
    if (!e || !scene_ || e->scene_ != scene_.get() || e->destroyRequested_) return;
    e->destroyRequested_ = true;
    destroyQueue_.push_back(e);
}

void Engine::runDestroys() {
    if (!scene_) return;
    // What goes is what is under each destroyed entity now, at the end of the frame: entities moved
    // under one since go with it, entities moved out stay. Scratch lists keep their capacity from frame
    // to frame: destroying allocates nothing.
    while (!destroyQueue_.empty()) {
        std::vector<Entity*>& roots = destroyRoots_;
        roots.swap(destroyQueue_);
        destroyQueue_.clear();
        std::vector<Entity*>& all = destroyAll_;
        all.clear();
        for (Entity* r : roots)
            if (!r->parent() || !r->parent()->destroyPending()) r->collectSubtree(all);  // else: taken above
        for (Entity* e : all) e->destroyRequested_ = true;
        // OnDestroy may destroy more (the next round) and move entities: what it moves under a going
        // entity goes too, in this round.
        for (size_t done = 0; done < all.size();) {
            const size_t end = all.size();
            for (size_t i = done; i < end; ++i) all[i]->destroyComponents();
            for (size_t i = 0; i < end; ++i) {
                Entity* e = all[i];
                for (size_t k = 0; k < e->children().size(); ++k) {
                    Entity* ch = e->children()[k];
                    if (ch->destroyRequested_) continue;
                    const size_t from = all.size();
                    ch->collectSubtree(all);
                    for (size_t j = from; j < all.size(); ++j) all[j]->destroyRequested_ = true;
                }
            }
            done = end;
        }
        // Nothing that stays may point at what goes.
        for (Entity* e : all)
            if (e->parent() && !e->parent()->destroyRequested_) e->setParent(nullptr);
        Scene& s = *scene_;
        std::erase_if(s.components_, [](Component* c) { return c->owner_->destroyRequested_; });
        std::erase_if(s.behaviours_, [](Component* c) { return c->owner_->destroyRequested_; });
        std::erase_if(s.order_, [](Entity* e) { return e->destroyRequested_; });
        std::erase_if(s.pendingAwake_, [](Component* c) { return c->owner_->destroyRequested_; });
        std::erase_if(s.owned_, [](const std::unique_ptr<Entity>& e) { return e->destroyRequested_; });
        roots.clear();
        all.clear();
    }
}

void Engine::loadScene(const std::string& name) {
    pendingScene_ = name;
    if (!inFrame_ && !loading_ && !scene_) doSceneLoad();
}

void Engine::loadSceneNow(const std::string& name) {
    // Inside a frame or a load the old scene would be freed under whoever asked (a component's Update,
    // a routine's body, an OnDestroy): refused, and the scene stays.
    if (inFrame_ || loading_) {
        log.line("velmora: loadSceneNow(\"" + name + "\") " +
                 (inFrame_ ? "inside a frame" : "during a scene load") +
                 " is refused; loadScene loads at the end of the frame");
        return;
    }
    pendingScene_ = name;
    doSceneLoad();
}

Entity* Engine::createEntity(const std::string& name) {
    if (!scene_) return detail::discard<Entity>();
    return scene_->createEntity(name);
}

void Engine::doSceneLoad() {
    const std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    const SceneBuilder* build = findSceneBuilder(name);
    if (!build) {
        log.line("velmora: no scene named \"" + name + "\"");
        return;
    }
    struct Loading {
        bool& flag;
        explicit Loading(bool& f) : flag(f) { flag = true; }
        ~Loading() { flag = false; }
        Loading(const Loading&) = delete;
        Loading& operator=(const Loading&) = delete;
    } loading(loading_);
    store.flush();

    // Entities marked to survive loads move over whole, with their children.
    std::vector<std::unique_ptr<Entity>> survivors;
    if (scene_) {
        std::vector<Entity*> roots;
        for (Entity* e : scene_->order_)
            if (!e->parent() && e->dontDestroyOnLoad && !e->destroyPending()) roots.push_back(e);
        for (Entity* r : roots) {
            std::vector<Entity*> sub;
            r->collectSubtree(sub);
            for (Entity* e : sub) survivors.push_back(scene_->release(e));
        }
        runDestroys();
        dropScene();
    }

    scene_ = std::make_unique<Scene>(name);
    for (auto& e : survivors) {
        for (auto& c : e->components())
            if (auto* a = dynamic_cast<AudioSource*>(c.get())) a->playCount = 0;
        scene_->adopt(std::move(e));
    }
    bool refused = false;
    {
        SceneAssembly assembly(*scene_);
        (*build)(*scene_);
        refused = !scene_->refusal().empty();
        if (refused) ++scene_->assembling_;  // it stays in assembly: nothing of it wakes
    }
    if (refused) {  // a mistake in the scene's code: no half-working scene
        log.line("velmora: the scene \"" + name + "\" is refused: " + scene_->refusal());
        dropScene();
        return;
    }
    ++sceneLoads_;
}

}  // namespace vel
