// The physics world: fixed steps on scaled time, transform exchange with entities, contact events.
#include "services/physics/physics.h"

#include <cmath>
#include <numbers>

#include "engine/core.h"
#include "engine/entity.h"
#include "services/physics/physics_world.h"

namespace vel {
namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
// Accumulated time this close to a whole step counts as one (float frame times rarely add up exactly).
constexpr double kStepSlack = 1e-7;
constexpr size_t kEventReserve = 256;
constexpr size_t kBodyReserve = 256;

Collider2D* colliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

using Hook = void (Component::*)(Entity&);

// True while `e` belongs to the engine's running scene (false while a scene is torn down).
bool inLiveScene(const Entity& e) {
    return e.scene() && Core::exists() && core().scene() == e.scene();
}

// Calls `hook` on every component of `receiver`, telling it the entity of `other`.
void notify(Entity& receiver, const Handle<Collider2D>& self, const Handle<Collider2D>& other, Hook hook,
            bool removal) {
    if (!receiver.activeInHierarchy()) return;
    if (removal && (receiver.destroyPending() || !inLiveScene(receiver))) return;
    const auto& comps = receiver.components();
    for (size_t i = 0; i < comps.size(); ++i) {
        Collider2D* o = other.get();
        if (!o || !self.get()) return;
        Component* c = comps[i].get();
        if (c->destroyed() || !c->awoken()) continue;
        (c->*hook)(o->entity());
    }
}

// Delivers one side of an event: to the collider's entity and to its body's entity when that differs.
void deliver(const Handle<Collider2D>& self, const Handle<Collider2D>& other, Hook hook, bool removal) {
    Collider2D* s = self.get();
    Collider2D* o = other.get();
    if (!s || !o || s->destroyed() || o->destroyed()) return;
    Entity* own = &s->entity();
    Entity* bodyOwner = s->bodyEntity();
    notify(*own, self, other, hook, removal);
    if (bodyOwner && bodyOwner != own) notify(*bodyOwner, self, other, hook, removal);
}

}  // namespace

PhysicsWorld::Impl::Impl(PhysicsWorld& o) : owner(o) {
    // Sleeping bodies skip contact updates; teleported and code-driven bodies must never miss one.
    world.SetAllowSleeping(false);
    world.SetContactListener(this);
    bodies.reserve(kBodyReserve);
    pendingBodies.reserve(kBodyReserve);
    pendingColliders.reserve(kBodyReserve);
    frozen.reserve(kBodyReserve);
    events.reserve(kEventReserve);
    removals.reserve(kEventReserve);
}

PhysicsWorld::Impl::~Impl() {
    // Components may outlive the world (stray ones): leave them with no body to touch.
    for (detail::BodyLink* link : bodies) {
        for (b2Fixture* f = link->body->GetFixtureList(); f; f = f->GetNext()) {
            Collider2D* c = colliderOf(f);
            c->fixture_ = nullptr;
            c->attached_ = nullptr;
            c->world_ = nullptr;
        }
        if (link->rb) link->rb->world_ = nullptr;
        link->body = nullptr;
        link->world = nullptr;
    }
    for (auto& h : pendingBodies)
        if (Rigidbody2D* rb = h.get()) rb->pending_ = false, rb->world_ = nullptr;
    for (auto& h : pendingColliders)
        if (Collider2D* c = h.get()) c->pending_ = false, c->world_ = nullptr;
    world.SetContactListener(nullptr);
}

void PhysicsWorld::Impl::BeginContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Collider2D* ca = colliderOf(fa);
    Collider2D* cb = colliderOf(fb);
    if (!ca || !cb) return;
    if (fa->IsSensor())
        events.push_back({ca, cb, ContactEvent::kTriggerEnter});
    else if (fb->IsSensor())
        events.push_back({cb, ca, ContactEvent::kTriggerEnter});
    else
        events.push_back({ca, cb, ContactEvent::kCollisionEnter});
}

void PhysicsWorld::Impl::EndContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    const bool sa = fa->IsSensor(), sb = fb->IsSensor();
    if (!sa && !sb) return;  // nothing listens to the end of a solid contact
    Collider2D* ca = colliderOf(fa);
    Collider2D* cb = colliderOf(fb);
    if (!ca || !cb) return;
    if (world.IsLocked()) {
        if (sa)
            events.push_back({ca, cb, ContactEvent::kTriggerExit});
        else
            events.push_back({cb, ca, ContactEvent::kTriggerExit});
        return;
    }
    // Outside a step the contact ends because we remove a fixture or body: tell the side that remains.
    if (quietRemoval || !owner.triggerExitOnRemove) return;
    auto leaves = [&](b2Fixture* f) {
        return removingFixture ? f == removingFixture : (removingBody && f->GetBody() == removingBody);
    };
    const bool aLeaves = leaves(fa), bLeaves = leaves(fb);
    if (aLeaves == bLeaves) return;
    if (aLeaves)
        removals.push_back({cb, ca, ContactEvent::kTriggerExit});
    else
        removals.push_back({ca, cb, ContactEvent::kTriggerExit});
}

void PhysicsWorld::Impl::pushTransforms() {
    for (size_t i = 0; i < bodies.size(); ++i) {
        detail::BodyLink& l = *bodies[i];
        if (l.rb) syncSettings(*l.rb);
        const Entity& e = *l.entity;
        const float x = e.position.x, y = e.position.y, rot = e.rotation;
        if (x == l.syncedPos.x && y == l.syncedPos.y && rot == l.syncedRot) continue;
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(rot)) continue;  // leave it be
        // Moved by code: teleport, keeping the velocity. An unchanged rotation keeps the exact angle.
        const float angle = rot == l.syncedRot ? l.bodyAngle : rot * kDegToRad;
        l.body->SetTransform(b2Vec2(x, y), angle);
        l.syncedPos = {x, y};
        l.syncedRot = rot;
        l.bodyAngle = angle;
    }
}

void PhysicsWorld::Impl::prepareFrozenAxes() {
    frozen.clear();
    for (detail::BodyLink* l : bodies) {
        const Rigidbody2D* rb = l->rb;
        if (!rb || !(rb->freezePositionX || rb->freezePositionY) || l->body->GetType() == b2_staticBody)
            continue;
        const b2Vec2 p = l->body->GetPosition();
        l->anchor = {p.x, p.y};
        frozen.push_back(l);
    }
    holdFrozenAxes();  // velocities set by code lose their frozen parts before the first step
}

void PhysicsWorld::Impl::holdFrozenAxes() {
    for (detail::BodyLink* l : frozen) {
        b2Body* b = l->body;
        const Rigidbody2D& rb = *l->rb;
        b2Vec2 v = b->GetLinearVelocity();
        b2Vec2 p = b->GetPosition();
        bool moved = false;
        if (rb.freezePositionX) {
            v.x = 0;
            moved |= p.x != l->anchor.x;
            p.x = l->anchor.x;
        }
        if (rb.freezePositionY) {
            v.y = 0;
            moved |= p.y != l->anchor.y;
            p.y = l->anchor.y;
        }
        b->SetLinearVelocity(v);
        if (moved) b->SetTransform(p, b->GetAngle());
    }
}

void PhysicsWorld::Impl::writeBack() {
    for (detail::BodyLink* l : bodies) {
        b2Body* b = l->body;
        if (b->GetType() == b2_staticBody) continue;
        const b2Vec2 p = b->GetPosition();
        const float a = b->GetAngle();
        Entity& e = *l->entity;
        if (p.x != l->syncedPos.x || p.y != l->syncedPos.y) {
            e.position.x = p.x;
            e.position.y = p.y;
            l->syncedPos = {p.x, p.y};
        }
        if (a != l->bodyAngle) {
            e.rotation = a / kDegToRad;
            l->syncedRot = e.rotation;
            l->bodyAngle = a;
        }
    }
}

void PhysicsWorld::Impl::dispatchEvents() {
    // Index loop over copies: callbacks may remove colliders, which appends to `removals` only.
    for (size_t i = 0; i < events.size(); ++i) {
        const ContactEvent ev = events[i];
        switch (ev.kind) {
            case ContactEvent::kCollisionEnter:
                deliver(ev.a, ev.b, &Component::OnCollisionEnter2D, false);
                deliver(ev.b, ev.a, &Component::OnCollisionEnter2D, false);
                break;
            case ContactEvent::kTriggerEnter:
                deliver(ev.a, ev.b, &Component::OnTriggerEnter2D, false);
                deliver(ev.b, ev.a, &Component::OnTriggerEnter2D, false);
                break;
            case ContactEvent::kTriggerExit:
                deliver(ev.a, ev.b, &Component::OnTriggerExit2D, false);
                deliver(ev.b, ev.a, &Component::OnTriggerExit2D, false);
                break;
        }
    }
    events.clear();
}

void PhysicsWorld::Impl::dispatchRemovals() {
    if (dispatchingRemovals || holdRemovals > 0 || removals.empty()) return;
    dispatchingRemovals = true;  // removals caused by these callbacks join the same loop
    for (size_t i = 0; i < removals.size(); ++i) {
        const ContactEvent ev = removals[i];
        deliver(ev.a, ev.b, &Component::OnTriggerExit2D, true);
    }
    removals.clear();
    dispatchingRemovals = false;
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>(*this)) {}
PhysicsWorld::~PhysicsWorld() = default;

size_t PhysicsWorld::bodyCount() const {
    return impl_->bodies.size();
}

void PhysicsWorld::simulate(float scaledDt) {
    Impl& w = *impl_;
    // Walks over the body list hold removal events back until the walk is done.
    ++w.holdRemovals;
    w.buildPending();
    w.pushTransforms();
    --w.holdRemovals;
    w.dispatchRemovals();

    if (scaledDt > 0 && std::isfinite(scaledDt)) accumulator_ += scaledDt;
    const double step = fixedStep > 0 && std::isfinite(fixedStep) ? fixedStep : 1.0 / 120.0;
    if (accumulator_ + kStepSlack < step) return;

    w.prepareFrozenAxes();
    int taken = 0;
    while (taken < maxSubsteps && accumulator_ + kStepSlack >= step) {
        accumulator_ -= step;
        w.world.Step(static_cast<float>(step), velocityIterations, positionIterations);
        w.holdFrozenAxes();
        ++taken;
        ++steps_;
    }
    // Time that did not fit into this frame's steps is dropped rather than owed.
    if (accumulator_ + kStepSlack >= step || accumulator_ < 0) accumulator_ = 0;
    if (taken == 0) return;

    w.writeBack();
    w.dispatchEvents();
}

}  // namespace vel

// Box2D times every phase of every step for its profile (b2World::GetProfile), which the game never
// reads; on Linux each reading is a gettimeofday call, and together they cost more than the solver
// does in a busy frame. These definitions replace the library's timer with one that reads nothing:
// against the shared library the executable's definitions are the ones every call inside Box2D binds
// to, and against a static Box2D (the browser build) the linker then has no reason to pull in its own.
// tests/box2d_timer_test.cpp fails if an upgrade ever makes them miss.
b2Timer::b2Timer() = default;
void b2Timer::Reset() {}
float b2Timer::GetMilliseconds() const {
    return 0.0f;
}
