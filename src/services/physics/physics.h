// 2D physics on Box2D: bodies, solid colliders and trigger areas, stepped at a fixed rate on scaled time.
// 1 world unit = 1 metre. Only services/ sees Box2D; this header merely names its types.
//
// One frame (PhysicsWorld::simulate, called by the engine with the scaled frame time):
//   1. Bodies and colliders enabled since the last frame are built now, so fields set right after
//      addComponent count and a collider may be added before its body.
//   2. Every entity whose position or rotation differs from what physics last wrote is teleported
//      there (its velocity is kept). Body settings changed by code are applied.
//   3. Fixed steps of `fixedStep` seconds of scaled time, at most `maxSubsteps` per frame (time beyond
//      that is dropped, not owed); no step at time scale 0. Frozen axes are restored after every step.
//   4. Positions and rotations of dynamic and kinematic bodies are written back to their entities.
//   5. Buffered contact events are delivered (Box2D callbacks only record them: its world is locked).
//
// Events, to every component (enabled or not) of the receiving entity, told the other collider's entity:
//   - solid contact begins (two non-trigger colliders): OnCollisionEnter2D on both sides;
//   - a collider enters / leaves a trigger area: OnTriggerEnter2D / OnTriggerExit2D on the trigger's
//     entity and on the other entity (both sides, the trigger's side first).
//   A collider on a child entity reports to its own entity and to the entity of the body it belongs to.
//   Hidden entities receive nothing. An entity destroyed by an earlier event of the same frame still
//   receives later ones: destroying takes effect at the end of the frame.
//   A collider that stops existing inside a trigger area (its entity hidden or destroyed) counts as
//   leaving it: the side that remains gets OnTriggerExit2D at once (inside setActive(false), or in the
//   end-of-frame destroy), naming the leaving entity; the leaving side hears nothing more
//   (PhysicsWorld::triggerExitOnRemove turns this off). Nothing is reported while a scene is unloaded.
//
// Bodies: a Rigidbody2D makes its entity a body. A collider joins the body of its own entity or of the
// nearest ancestor that has one; a collider with no body anywhere gets a static body of its own. Shape,
// offset, trigger flag, filter and material are read when the collider joins the simulation (the first
// simulate after it is enabled; refresh() re-reads them). Body settings (type, gravityScale, mass,
// damping, freezes, bullet) may change at any time. A hidden entity's bodies leave the simulation and
// come back where the entity then is, with the velocity they had.
// Code moves are jumps: contacts are found where things are after each step, so anything thinner than
// the largest per-frame move between two colliders can be jumped over (at 20 units/s a
// collider moves a third of a unit per frame at 60 fps; give thin walls and trigger areas depth to match).
//
// Choosing body types. Box2D only makes contacts when at least one of the two bodies is dynamic: a
// kinematic or static body never meets another kinematic or static one, triggers included. Things that
// code moves every frame and that must meet each other are therefore dynamic bodies moved by code (each
// move is a teleport; contacts still push them and the push is kept). A filter decides the rest: two
// colliders meet when each one's mask contains the other's category.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/component.h"
#include "engine/math.h"

class b2Body;
class b2Fixture;

namespace vel {

// Static: never moves by itself. Kinematic: moves by its velocity, pushes without being pushed.
// Dynamic: moved by velocity, gravity and contacts.
enum class BodyType { Static, Kinematic, Dynamic };

// Collision categories; a collider meets another when each one's mask contains the other's category.
// The game names its own (bits above kDefault) beside these.
namespace layer {
constexpr uint16_t kDefault = 0x0001;
constexpr uint16_t kAll = 0xFFFF;
}  // namespace layer

class Rigidbody2D;
class Collider2D;
class PhysicsWorld;

namespace detail {
// Engine-side record of one Box2D body: its entity and what physics last exchanged with it.
struct BodyLink {
    b2Body* body = nullptr;
    Entity* entity = nullptr;
    Rigidbody2D* rb = nullptr;  // null for a collider's own static body
    PhysicsWorld* world = nullptr;
    Vec2 syncedPos;       // entity x, y as physics last read or wrote them
    float syncedRot = 0;  // entity rotation (degrees) likewise
    float bodyAngle = 0;  // body angle (radians) that goes with syncedRot
    Vec2 anchor;          // position that frozen axes hold this frame
    uint32_t index = 0;   // place in the world's body list
};
}  // namespace detail

// The world behind the bodies of one engine.
class PhysicsWorld {
  public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Steps at the fixed rate over `scaledDt` of scaled time (no step at 0), then dispatches events.
    void simulate(float scaledDt);
    // Seconds of scaled time per step.
    float fixedStep = 1.0f / 120.0f;
    // Most steps in one frame; time beyond them is dropped.
    int maxSubsteps = 8;
    // Solver iterations per step.
    int velocityIterations = 8;
    int positionIterations = 3;
    // A collider removed while inside a trigger area reports leaving it to the side that remains.
    bool triggerExitOnRemove = true;
    // Number of fixed steps taken so far.
    uint64_t steps() const { return steps_; }
    // Bodies in the simulation now (each Rigidbody2D, plus one per collider that has no body).
    size_t bodyCount() const;

    struct Impl;
    Impl* impl() { return impl_.get(); }

  private:
    std::unique_ptr<Impl> impl_;
    uint64_t steps_ = 0;
    double accumulator_ = 0;
};

// A physics body on its entity. Entities moved by code have their bodies follow before each step.
class Rigidbody2D : public Component {
    VEL_COMPONENT(Rigidbody2D)
  public:
    ~Rigidbody2D() override;

    // How the body moves; read when it is built and whenever it changes.
    BodyType bodyType = BodyType::Dynamic;
    // Multiplies the world's gravity (0, -9.81) for this body.
    float gravityScale = 0;
    // Total mass in kilograms (dynamic bodies); the colliders' densities only spread it.
    float mass = 1;
    // Velocity lost per second, as a fraction (linear and turning).
    float linearDamping = 0;
    float angularDamping = 0.05f;
    // Movement constraints while set; they hold exactly against contacts and velocities.
    bool freezePositionX = false;
    bool freezePositionY = false;
    bool freezeRotation = false;
    // Continuous collision against other dynamic bodies (fast bodies moved by velocity only).
    bool bullet = false;

    // Linear velocity (world units per second).
    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    // The body's position (world units); the entity's, which physics keeps in step with the body.
    Vec2 position() const;
    // Releases all movement constraints at once.
    void releaseConstraints();
    // True while the body takes part in the simulation.
    bool simulated() const { return link_.body != nullptr; }

    void OnEnable() override;
    void OnDisable() override;
    void describe(Describer& d) override;

  private:
    friend struct PhysicsWorld::Impl;  // builds, steps and removes the body
    detail::BodyLink link_;
    Vec2 velocity_;  // velocity while there is no body
    PhysicsWorld* world_ = nullptr;
    bool pending_ = false;  // enabled, body built at the next simulate
};

// Base of the collider shapes. A trigger reports enter/leave instead of pushing.
class Collider2D : public Component {
  public:
    ~Collider2D() override;

    // A trigger area reports enter/leave and never pushes.
    bool isTrigger = false;
    // Shape centre in the entity's own frame.
    Vec2 offset;
    // Collision filter: what this collider is, and what it meets.
    uint16_t category = layer::kDefault;
    uint16_t mask = layer::kAll;
    // Surface material: sliding friction and bounciness (0 none).
    float friction = 0.2f;
    float restitution = 0.1f;
    // Spreads the body's mass over its colliders; triggers carry none.
    float density = 1;

    // Re-reads shape, offset, trigger flag, filter and material (takes effect at the next simulate).
    void refresh();
    // True while the collider takes part in the simulation.
    bool simulated() const { return fixture_ != nullptr; }
    // The entity of the body the collider is on (its own, or an ancestor's), null while not simulated.
    Entity* bodyEntity() const { return attached_ ? attached_->entity : nullptr; }

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend struct PhysicsWorld::Impl;  // builds, attaches and removes the fixture
    b2Fixture* fixture_ = nullptr;
    detail::BodyLink* attached_ = nullptr;  // the body the fixture is on
    detail::BodyLink ownBody_;              // static body when no Rigidbody2D is found
    PhysicsWorld* world_ = nullptr;
    bool pending_ = false;
};

// How far outside its size a box collider already touches: the physics engine keeps a thin skin
// around every polygon, so two boxes meet when their gaps are this much on each side.
inline constexpr float kBoxSkin = 0.01f;

// A rectangle centred on the offset, turned with its entity.
class BoxCollider2D : public Collider2D {
    VEL_COMPONENT(BoxCollider2D)
  public:
    // Full width and height (world units).
    Vec2 size{1, 1};
    void describe(Describer& d) override;
};

// A circle centred on the offset.
class CircleCollider2D : public Collider2D {
    VEL_COMPONENT(CircleCollider2D)
  public:
    // World units.
    float radius = 0.5f;
    void describe(Describer& d) override;
};

}  // namespace vel
