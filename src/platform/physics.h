// 2D physics: bodies, solid colliders and trigger areas, stepped at a fixed rate on scaled time.
// Contact events are buffered during the step and dispatched afterwards to the components of both
// entities, each told the other entity.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/component.h"
#include "platform/math.h"

namespace vel {

enum class BodyType { Static, Kinematic, Dynamic };

// Collision layers; a collider meets another when each one's mask contains the other's category.
namespace layer {
constexpr uint16_t kDefault = 0x0001;
}

// A physics body on its entity. Entities moved by code have their bodies follow before each step.
class Rigidbody2D : public Component {
    VEL_COMPONENT(Rigidbody2D)
public:
    BodyType bodyType = BodyType::Dynamic;
    float gravityScale = 0;
    float mass = 1;
    float linearDamping = 0;
    float angularDamping = 0.05f;
    // Movement constraints while set.
    bool freezePositionX = false;
    bool freezePositionY = false;
    bool freezeRotation = false;

    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    // The body's position (world units).
    Vec2 position() const;
    // Releases all movement constraints at once.
    void releaseConstraints();

    void OnEnable() override;
    void OnDisable() override;
    void describe(Describer& d) override;

    // Backend state.
    void* body_ = nullptr;
    Vec2 velocity_;
    Vec3 syncedPosition_;
    float syncedRotation_ = 0;
};

// Base of the collider shapes. A trigger reports enter/leave instead of pushing.
class Collider2D : public Component {
public:
    bool isTrigger = false;
    Vec2 offset;
    uint16_t category = layer::kDefault;
    uint16_t mask = 0xFFFF;
    float friction = 0.2f;
    float restitution = 0.1f;
    float density = 1;

    void OnEnable() override;
    void OnDisable() override;
    void* fixture_ = nullptr;
};

class BoxCollider2D : public Collider2D {
    VEL_COMPONENT(BoxCollider2D)
public:
    Vec2 size{1, 1};
    void describe(Describer& d) override;
};

class CircleCollider2D : public Collider2D {
    VEL_COMPONENT(CircleCollider2D)
public:
    float radius = 0.5f;
    void describe(Describer& d) override;
};

// The world behind the bodies of one engine.
class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    // Steps at the fixed rate over `scaledDt` of scaled time (no step at 0), then dispatches events.
    void simulate(float scaledDt);
    float fixedStep = 1.0f / 120.0f;
    int maxSubsteps = 8;
    // Number of fixed steps taken so far.
    uint64_t steps() const { return steps_; }

    struct Impl;
    Impl* impl() { return impl_.get(); }

private:
    std::unique_ptr<Impl> impl_;
    uint64_t steps_ = 0;
    float accumulator_ = 0;
};

}  // namespace vel
