// Components: the behaviours and widgets attached to entities, with the engine's lifecycle.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/object.h"
#include "engine/reflect.h"
#include "engine/routine.h"

namespace vel {

class Entity;

namespace detail {
// The number of a concrete component class (from 1): one per class for the program's life.
uint32_t kindOf(const std::type_info& type);
// Kinds below this are remembered per target class in componentCast; the rest are cast every time.
inline constexpr uint32_t kRememberedKinds = 1024;
}  // namespace detail

// Declares a component's class name for reflection and lookup by name.
#define VEL_COMPONENT(Name)                         \
  public:                                           \
    static constexpr const char* kTypeName = #Name; \
    const char* typeName() const override {         \
        return kTypeName;                           \
    }

// Base of every component. Lifecycle, in the engine's order:
//   Awake + OnEnable when added to (or first shown on) an active entity, after the scene or template that
//   made it is fully assembled; Start before its first Update; Update every frame while active and
//   enabled (also at time scale 0); OnDisable when hidden; OnDestroy at the end of the frame it was
//   destroyed in. Contact and trigger hooks are called after the physics step, never inside it.
class Component : public Object {
  public:
    ~Component() override;
    virtual const char* typeName() const = 0;
    // Lists fields and public actions for tools; one place per component.
    virtual void describe(Describer&) {}

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // A solid contact with `other` began.
    virtual void OnCollisionEnter2D(Entity& /*other*/) {}
    // `other` entered / left one of this entity's trigger areas.
    virtual void OnTriggerEnter2D(Entity& /*other*/) {}
    virtual void OnTriggerExit2D(Entity& /*other*/) {}

    // The entity this component is attached to (a discard entity for a stray component).
    Entity& entity() const;
    // Active in the hierarchy and enabled.
    bool isActiveAndEnabled() const;

    // Runs the routine to its first wait now; the engine resumes it after each wait.
    void startCoroutine(Routine r);
    void stopAllCoroutines();

    bool enabled = true;

    // Destroyed: it takes part in nothing more and goes with its entity at the end of the frame.
    bool destroyed() const { return destroyed_; }
    // Its creation step (Awake) has run.
    bool awoken() const { return awoken_; }

    // A small number for its concrete class, the same for every component of that class (from 1;
    // see componentCast). Known once the object is fully built: not to be asked from its constructor.
    uint32_t kind() const {
        if (kind_ == 0) [[unlikely]]
            kind_ = detail::kindOf(typeid(*this));
        return kind_;
    }

  private:
    // The lifecycle is run by the entity, the scene and the engine; Behaviour marks itself as updating.
    friend class Behaviour;
    friend class Entity;
    friend class Scene;
    friend class Core;
    Entity* owner_ = nullptr;
    bool awoken_ = false;
    bool started_ = false;
    bool updates_ = false;  // true for behaviours, which take part in Start/Update
    bool destroyed_ = false;
    bool routineOwner_ = false;  // listed in the engine's routine owners
    mutable uint32_t kind_ = 0;  // 0: not yet looked up
    std::vector<Routine::Handle> routines_;
    void resumeRoutines(double now, uint64_t frame);
    // Resumes one listed routine; false when it is gone afterwards (done or stopped).
    bool resumeRoutine(Routine::Handle h);
};

// `c` as a T (or a class derived from it), or null: what dynamic_cast answers, but the answer for each
// concrete class is worked out once and remembered, so the frame's many lookups by type (getComponent,
// findComponent) cost an array read instead of a walk through the class hierarchy.
template <class T>
T* componentCast(Component* c) {
    using U = std::remove_cv_t<T>;
    if constexpr (!std::is_base_of_v<Component, U>) {
        return dynamic_cast<T*>(c);
    } else {
        if (!c) return nullptr;
        const uint32_t kind = c->kind();
        if (kind >= detail::kRememberedKinds) [[unlikely]]
            return dynamic_cast<T*>(c);
        // 0 not yet known, 1 a T, 2 not a T. Every thread works out the same answer.
        static std::atomic<uint8_t> known[detail::kRememberedKinds];
        uint8_t k = known[kind].load(std::memory_order_relaxed);
        if (k == 0) [[unlikely]] {
            k = dynamic_cast<T*>(c) ? 1 : 2;
            known[kind].store(k, std::memory_order_relaxed);
        }
        return k == 1 ? static_cast<T*>(c) : nullptr;
    }
}
template <class T>
const T* componentCast(const Component* c) {
    return componentCast<const T>(const_cast<Component*>(c));
}

// A component with per-frame behaviour (Start/Update); widgets and renderers derive from Component only.
class Behaviour : public Component {
  public:
    Behaviour() { updates_ = true; }
};

}  // namespace vel
