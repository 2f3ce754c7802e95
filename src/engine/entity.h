// Entities: named, tagged objects in a scene with a transform, a parent, ordered children and components.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace vel {

class Scene;

// Layout rectangle of a UI element, relative to its parent's rectangle (canvas units, y up).
struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};  // pivot position relative to the anchors' reference point
    Vec2 sizeDelta{100, 100};     // size beyond the anchors' span
};

class Entity : public Object {
  public:
    Entity() = default;
    ~Entity() override;

    std::string name;
    std::string tag;
    // World position (world entities) and rotation about z in degrees.
    Vec3 position;
    float rotation = 0;
    // Times the entity was put somewhere at once (place()): a display drawing between two ticks draws
    // it where it is instead of sweeping it there.
    uint32_t placements = 0;
    void place(Vec3 p) {
        position = p;
        ++placements;
    }
    // UI layout (used when the entity is part of a canvas).
    RectTransform rect;
    // Survives scene loads.
    bool dontDestroyOnLoad = false;

    // Own active flag, as show/hide sets it.
    bool activeSelf() const { return activeSelf_; }
    // Active and every ancestor active.
    bool activeInHierarchy() const;
    // Show or hide; runs OnEnable/OnDisable (and a first Awake) of the components whose state changes.
    void setActive(bool active);

    Entity* parent() const { return parent_; }
    const std::vector<Entity*>& children() const { return children_; }
    // Moves under `p` (null: a root), as the last child. Refused (nothing changes) when `p` is this entity
    // or one of its descendants, or belongs to another scene. When the move shows or hides the entity in
    // the hierarchy, its components get OnEnable/OnDisable as with setActive. Moving under an entity that
    // is to be destroyed this frame means being destroyed with it; moving out of one means staying.
    void setParent(Entity* p);
    void setAsFirstSibling();
    void setAsLastSibling();
    int siblingIndex() const;

    // Moves by `d` along the entity's own axes (its rotation applied).
    void translate(Vec3 d);

    // Adds a component and returns it. Added to an entity whose components are being torn down (from
    // their OnDisable or OnDestroy), it is attached already destroyed and goes with the entity unwoken
    // (lifetime_test: ComponentsAddedWhileTheirEntityIsTornDownGoWithItUnwoken). An entity in no scene (what
    // a dead handle hands out) takes none: the answer is then a discard component, attached to nothing, that
    // stays a live object of its type (a component owned by a discard entity would die with it when the
    // entity is rebuilt).
    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        if (!scene_) [[unlikely]]
            return strayComponent<T>();
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    // The first component of type T (or derived), or null.
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = componentCast<T>(c.get()); t && !t->destroyed()) return t;
        return nullptr;
    }
    // The first component of type T on this entity or below, in hierarchy order.
    template <class T>
    T* getComponentInChildren() const {
        if (auto* t = getComponent<T>()) return t;
        for (Entity* ch : children_)
            if (auto* t = ch->getComponentInChildren<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // The component whose class name is `typeName`, or null.
    Component* findComponent(const std::string& typeName) const;

    Scene* scene() const { return scene_; }
    // Goes at the end of this frame: it or one of its ancestors was destroyed.
    bool destroyPending() const;

  private:
    // Kept out of line: inlined beside the real path it misleads the compiler's overlap warnings about
    // whatever the caller then writes into the component.
    template <class T>
    [[gnu::noinline]] static T* strayComponent() {
        return detail::discard<T>();
    }
    // Scenes own entities, the engine destroys them.
    friend class Scene;
    friend class Engine;
    Scene* scene_ = nullptr;
    bool destroyRequested_ = false;  // destroyed itself (not only through an ancestor)
    bool tearingDown_ = false;       // its components' OnDisable/OnDestroy have begun: it takes no live ones
    void attach(std::unique_ptr<Component> c);
    void destroyComponents();
    void collectSubtree(std::vector<Entity*>& out);
    void propagateActivation(bool nowActive);
    bool activeSelf_ = true;
    Entity* parent_ = nullptr;
    std::vector<Entity*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace vel
