#include "engine/scene.h"

#include <algorithm>

namespace vel {

Scene::Scene(std::string name) : name_(std::move(name)) {}

Scene::~Scene() {
    // Children before parents is not required: components are torn down before any entity is freed. The
    // teardown runs game code that may create entities here: the scene stays in assembly, so what they
    // get is never woken, and the index loop reaches them too.
    ++assembling_;
    for (size_t i = 0; i < owned_.size(); ++i) owned_[i]->destroyComponents();
    owned_.clear();
}

Entity* Scene::createEntity(const std::string& name, Entity* parent) {
    auto e = std::make_unique<Entity>();
    e->name = name;
    Entity* raw = e.get();
    adopt(std::move(e));
    if (parent) raw->setParent(parent);
    return raw;
}

void Scene::adopt(std::unique_ptr<Entity> e) {
    e->scene_ = this;
    order_.push_back(e.get());
    // A new entity has no components yet, so this loop matters for one that arrives with them,
    // such as an entity moved from another scene. pendingAwake_ is left alone, so adopting does
    // not wake them again.
    for (auto& c : e->components()) {
        components_.push_back(c.get());
        if (c->updates_) behaviours_.push_back(c.get());
    }
    owned_.push_back(std::move(e));
}

std::unique_ptr<Entity> Scene::release(Entity* e) {
    auto it = std::find_if(owned_.begin(), owned_.end(), [&](auto& p) { return p.get() == e; });
    if (it == owned_.end()) return nullptr;
    // Ownership moves out before the erase, which would otherwise destroy the entity. The filters
    // below still read owner_ through its components.
    std::unique_ptr<Entity> out = std::move(*it);
    owned_.erase(it);
    order_.erase(std::remove(order_.begin(), order_.end(), e), order_.end());
    std::erase_if(components_, [&](Component* c) { return c->owner_ == e; });
    std::erase_if(behaviours_, [&](Component* c) { return c->owner_ == e; });
    out->scene_ = nullptr;
    return out;
}

Entity* Scene::find(const std::string& name) const {
    for (Entity* e : order_)
        if (e->name == name && !e->destroyPending()) return e;
    return nullptr;
}

TemplateRef Scene::addTemplate(const std::string& name, std::function<Entity*(Scene&)> build) {
    // Each template has its own allocation, so a TemplateRef survives growth of the vector.
    // Reusing a name only redirects the lookup; the earlier template stays alive.
    templates_.push_back(std::make_unique<EntityTemplate>(EntityTemplate{name, std::move(build)}));
    TemplateRef t = templates_.back().get();
    named_[name] = t;
    return t;
}

TemplateRef Scene::findTemplate(const std::string& name) const {
    auto it = named_.find(name);
    return it == named_.end() ? nullptr : it->second;
}

void Scene::aliasTemplate(const std::string& name, TemplateRef t) {
    if (t) named_[name] = t;
}

Entity* Scene::instantiate(TemplateRef t, Vec3 position, float rotation) {
    if (!t || !t->build) return nullptr;
    // The guard ends after position and rotation are set, so Awake sees the final placement.
    // Inside an outer assembly, waking waits for that one.
    SceneAssembly assembly(*this);
    Entity* root = t->build(*this);
    if (!root) return nullptr;
    root->position = position;
    root->rotation = rotation;
    return root;
}

void Scene::awakePending() {
    // Awake then OnEnable, component by component in creation order, once the whole scene or template
    // is assembled: every configured reference is in place before any of them runs.
    std::vector<Component*> batch;
    // Swapping first lets an Awake add components without disturbing this loop.
    batch.swap(pendingAwake_);
    for (Component* c : batch) {
        if (c->destroyed_ || c->awoken_ || !c->owner_->activeInHierarchy()) continue;
        c->awoken_ = true;
        c->Awake();
        // Tested again because Awake may have disabled, deactivated or destroyed the component.
        if (c->enabled && c->owner_->activeInHierarchy() && !c->destroyed_) c->OnEnable();
    }
}

namespace {
std::map<std::string, SceneBuilder>& builders() {
    // Built on first use, so registration works even during static initialisation.
    static std::map<std::string, SceneBuilder> b;
    return b;
}
}  // namespace

void registerScene(const std::string& name, SceneBuilder build) {
    builders()[name] = std::move(build);
}

const SceneBuilder* findSceneBuilder(const std::string& name) {
    auto it = builders().find(name);
    return it == builders().end() ? nullptr : &it->second;
}

}  // namespace vel
