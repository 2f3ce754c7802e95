/*
 * Keeps a tree of entities and runs their components' callbacks as that tree changes. Showing,
 * hiding and reparenting compare the state in the hierarchy before and after the change, and walk
 * the subtree only when it differs. A component's Awake runs once, guarded by awoken_, either when
 * it is attached to an active entity or when its entity first becomes active; while the scene is
 * assembling, both paths leave it for later. Teardown marks components destroyed but leaves them
 * in the list, so the loops and lookups here test destroyed_.
 */
#include "engine/entity.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/engine.h"
#include "engine/scene.h"

namespace vel {

Entity::~Entity() = default;

bool Entity::activeInHierarchy() const {
    for (const Entity* e = this; e; e = e->parent_)
        if (!e->activeSelf_) return false;
    // An entity without a scene counts as inactive even with all flags on.
    return scene_ != nullptr;
}

void Entity::setActive(bool active) {
    if (activeSelf_ == active) return;
    // Under a hidden parent both readings are false: only the flag changes, and callbacks wait
    // until the parent is shown.
    const bool was = activeInHierarchy();
    activeSelf_ = active;
    const bool now = activeInHierarchy();
    if (was != now) propagateActivation(now);
}

void Entity::propagateActivation(bool nowActive) {
    // Parents first, then children in sibling order, as they appear.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->destroyed_) continue;
        if (nowActive) {
            if (scene_ && scene_->assembling()) continue;  // woken when the assembly ends
            if (!c->awoken_) {
                c->awoken_ = true;
                c->Awake();
            }
            // Asked again for each component, since an Awake or OnEnable just run may have hidden
            // the entity.
            if (c->enabled && activeInHierarchy()) c->OnEnable();
        } else {
            if (c->awoken_ && c->enabled) c->OnDisable();
            c->stopAllCoroutines();
        }
    }
    for (size_t i = 0; i < children_.size(); ++i) {
        Entity* ch = children_[i];
        // A child hidden by its own flag stays hidden either way, so its whole subtree is skipped.
        if (ch->activeSelf_) ch->propagateActivation(nowActive);
    }
}

void Entity::setParent(Entity* p) {
    if (p == parent_) return;
    if (p && p->scene_ != scene_) return;
    for (const Entity* a = p; a; a = a->parent_)
        if (a == this) return;  // would make a loop
    const bool was = activeInHierarchy();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = p;
    if (p) p->children_.push_back(this);
    const bool now = activeInHierarchy();
    if (was != now) propagateActivation(now);
}

bool Entity::destroyPending() const {
    for (const Entity* e = this; e; e = e->parent_)
        if (e->destroyRequested_) return true;
    return false;
}

void Entity::setAsFirstSibling() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    auto it = std::find(sib.begin(), sib.end(), this);
    // The others keep their order: for C in [A, B, C] the result is [C, A, B].
    if (it != sib.end()) std::rotate(sib.begin(), it, it + 1);
}

void Entity::setAsLastSibling() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    auto it = std::find(sib.begin(), sib.end(), this);
    if (it != sib.end()) std::rotate(it, it + 1, sib.end());
}

int Entity::siblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Entity::translate(Vec3 d) {
    // With rotation 90, d = (1, 0) adds about (0, 1) to the position.
    const float rad = rotation * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(rad), s = std::sin(rad);
    position.x += d.x * c - d.y * s;
    position.y += d.x * s + d.y * c;
    position.z += d.z;
}

Component* Entity::findComponent(const std::string& typeName) const {
    for (auto& c : components_)
        if (!c->destroyed_ && typeName == c->typeName()) return c.get();
    return nullptr;
}

void Entity::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    raw->kind();  // looked up now that the object is whole
    components_.push_back(std::move(c));
    if (!scene_) return;
    scene_->components_.push_back(raw);
    if (raw->updates_) scene_->behaviours_.push_back(raw);
    if (tearingDown_) {  // added by its own entity's teardown: it goes with the entity, never woken
        raw->destroyed_ = true;
        return;
    }
    // On an inactive entity neither branch runs, and the component stays unwoken until
    // propagateActivation reaches it.
    if (scene_->assembling()) {
        scene_->pendingAwake_.push_back(raw);
    } else if (activeInHierarchy()) {
        raw->awoken_ = true;
        raw->Awake();
        if (raw->enabled && activeInHierarchy() && !raw->destroyed_) raw->OnEnable();
    }
}

void Entity::destroyComponents() {
    // Index loops: OnDisable and OnDestroy may add components here (attach marks them destroyed).
    tearingDown_ = true;
    const bool active = activeInHierarchy();
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->destroyed_) continue;
        if (active && c->awoken_ && c->enabled) c->OnDisable();
    }
    // A second pass, so the OnDisable calls above are over before the first OnDestroy.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        c->stopAllCoroutines();
        if (c->awoken_ && !c->destroyed_) c->OnDestroy();
        // Set after OnDestroy, so findComponent still returns the component during its own
        // callback.
        c->destroyed_ = true;
    }
}

// Appends parents before their descendants and does not clear `out`.
void Entity::collectSubtree(std::vector<Entity*>& out) {
    out.push_back(this);
    for (Entity* ch : children_) ch->collectSubtree(out);
}

}  // namespace vel
