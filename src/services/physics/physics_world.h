// Inside the physics world: the Box2D world, the body list, build requests and the event buffers.
// Only services/physics*.cpp include this (it brings in Box2D).
#pragma once

#include <box2d/box2d.h>

#include <vector>

#include "engine/object.h"
#include "services/physics/physics.h"

namespace vel {

// A contact event as recorded during a step or a removal, delivered afterwards.
struct ContactEvent {
    enum Kind : uint8_t { kCollisionEnter, kTriggerEnter, kTriggerExit };
    Handle<Collider2D> a;  // the trigger's side for trigger events; the side that remains for removals
    Handle<Collider2D> b;
    Kind kind = kCollisionEnter;
};

struct PhysicsWorld::Impl final : b2ContactListener {
    explicit Impl(PhysicsWorld& owner);
    ~Impl() override;

    // Box2D callbacks: record only, the world is locked during a step.
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;

    // Build requests from OnEnable; served at the next simulate.
    void requestBody(Rigidbody2D& rb);
    void requestCollider(Collider2D& c);
    // Immediate removals from OnDisable (and destructors, `quiet`: no events, no re-homing).
    void removeBody(Rigidbody2D& rb, bool quiet);
    void removeCollider(Collider2D& c, bool quiet);

    void buildPending();
    void pushTransforms();
    void prepareFrozenAxes();
    void holdFrozenAxes();
    void writeBack();
    void dispatchEvents();
    void dispatchRemovals();

    PhysicsWorld& owner;
    b2World world{b2Vec2(0.0f, -9.81f)};
    std::vector<detail::BodyLink*> bodies;
    std::vector<Handle<Rigidbody2D>> pendingBodies;
    std::vector<Handle<Collider2D>> pendingColliders;
    std::vector<detail::BodyLink*> frozen;  // bodies with frozen axes this frame
    std::vector<ContactEvent> events;       // from the steps of this frame
    std::vector<ContactEvent> removals;     // trigger exits caused by a removal, delivered at once
    bool dispatchingRemovals = false;
    int holdRemovals = 0;  // while > 0, removal events wait (the world is being walked)
    bool quietRemoval = false;
    b2Body* removingBody = nullptr;        // the body being destroyed or retyped
    b2Fixture* removingFixture = nullptr;  // the fixture being destroyed

  private:
    b2Body* createBody(detail::BodyLink& link, Entity& e, BodyType type);
    void destroyBody(detail::BodyLink& link);
    void buildBody(Rigidbody2D& rb);
    void attachCollider(Collider2D& c);
    void adoptColliders(Entity& e, Rigidbody2D& rb);
    void detachFixtures(detail::BodyLink& link, bool rehome);
    void syncSettings(Rigidbody2D& rb);
};

}  // namespace vel
