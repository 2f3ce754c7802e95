// Bodies and colliders: the components, and how their Box2D bodies and fixtures are built and removed.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/entity.h"
#include "services/current.h"
#include "services/physics/physics_world.h"

namespace vel {
namespace {

// Puts enabled bodies and colliders into Box2D and takes them out again. Enabling only queues a
// component; buildPending, run at the start of simulate, creates the bodies first and then the
// fixtures. Each Box2D body stores the address of its BodyLink and each fixture that of its
// Collider2D, so a component has to leave the simulation before its memory goes, which the
// destructors see to. Removals set quietRemoval and removingBody or removingFixture around the
// Box2D call, because EndContact reads them to decide which side, if any, hears of a trigger exit.
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
// Smallest half extent or radius: Box2D rejects shapes without area.
constexpr float kMinExtent = 0.005f;
// The header repeats this number because it does not include Box2D. A Box2D configured with
// another polygon radius stops the build here.
static_assert(kBoxSkin == b2_polygonRadius, "kBoxSkin names Box2D's polygon skin");

b2BodyType toBox2D(BodyType t) {
    switch (t) {
        case BodyType::Static:
            return b2_staticBody;
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Dynamic:
            break;
    }
    return b2_dynamicBody;
}

float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}
// The sign is dropped, so a size of -2 counts as 2; zero, NaN and infinity all become kMinExtent.
float extent(float v) {
    return std::isfinite(v) ? std::max(std::fabs(v), kMinExtent) : kMinExtent;
}
float nonNegative(float v) {
    return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f;
}
// Never returns zero or less. SetMassData would itself turn such a mass into 1, and the comparison
// in syncSettings would then differ every frame.
float bodyMass(const Rigidbody2D& rb) {
    return std::isfinite(rb.mass) && rb.mass > 0 ? rb.mass : 1.0f;
}

// The stored address is that of the Collider2D base, as attachCollider writes it; casting back to
// any other type would be wrong.
Collider2D* colliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

// The body's total mass becomes `mass`; the fixtures' densities keep their share of it and of the inertia.
void applyMass(b2Body* b, float mass) {
    b2MassData md;
    b->GetMassData(&md);
    // Inertia scales with mass: fixtures adding up to 4 kg with inertia 2, set to a mass of 1, end
    // with inertia 0.5. The centre of mass stays. The test avoids dividing by zero when no fixture
    // carries mass.
    if (md.mass > 0) md.I *= mass / md.mass;
    md.mass = mass;
    b->SetMassData(&md);
}

// A component's world: the engine's, or none for a stray component.
PhysicsWorld* currentWorld() {
    return Current<PhysicsWorld>::get();
}

}  // namespace

// ---- building and removing ----

void PhysicsWorld::Impl::requestBody(Rigidbody2D& rb) {
    // Repeated requests are harmless: a body that is waiting or already built is left alone.
    if (rb.pending_ || rb.link_.body) return;
    rb.pending_ = true;
    rb.world_ = &owner;
    pendingBodies.emplace_back(&rb);
}

void PhysicsWorld::Impl::requestCollider(Collider2D& c) {
    if (c.pending_ || c.fixture_) return;
    c.pending_ = true;
    c.world_ = &owner;
    pendingColliders.emplace_back(&c);
}

void PhysicsWorld::Impl::buildPending() {
    // Bodies first, so that colliders enabled in the same frame join them whatever the order.
    for (size_t i = 0; i < pendingBodies.size(); ++i) {
        Rigidbody2D* rb = pendingBodies[i].get();
        // A component disabled and enabled again before this runs is queued twice. The first entry
        // builds it and clears pending_, so the second is skipped here.
        if (!rb || !rb->pending_) continue;
        rb->pending_ = false;
        if (rb->destroyed() || rb->link_.body || !rb->entity().activeInHierarchy()) continue;
        buildBody(*rb);
    }
    pendingBodies.clear();
    // This loop must come after the bodies for another reason too: adoptColliders appends the
    // colliders it takes off other bodies to this queue, and they are attached again in this same
    // call.
    for (size_t i = 0; i < pendingColliders.size(); ++i) {
        Collider2D* c = pendingColliders[i].get();
        if (!c || !c->pending_) continue;
        c->pending_ = false;
        if (c->destroyed() || c->fixture_ || !c->entity().activeInHierarchy()) continue;
        attachCollider(*c);
    }
    pendingColliders.clear();
}

b2Body* PhysicsWorld::Impl::createBody(detail::BodyLink& link, Entity& e, BodyType type) {
    // Box2D needs finite coordinates, so a NaN or infinite one starts at 0. The entity keeps its
    // own value, and pushTransforms skips it until it is finite.
    const Vec2 p{finiteOr(e.position.x, 0), finiteOr(e.position.y, 0)};
    const float rot = finiteOr(e.rotation, 0);
    b2BodyDef def;
    def.type = toBox2D(type);
    def.position.Set(p.x, p.y);
    def.angle = rot * kDegToRad;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&link);
    link.body = world.CreateBody(&def);
    link.entity = &e;
    link.world = &owner;
    link.syncedPos = p;
    link.syncedRot = rot;
    // Keeps the exact radians given to Box2D, so writeBack sees a difference only once the body
    // has really turned and does not disturb the entity's degrees through rounding.
    link.bodyAngle = def.angle;
    link.anchor = p;
    link.index = static_cast<uint32_t>(bodies.size());
    bodies.push_back(&link);
    return link.body;
}

void PhysicsWorld::Impl::destroyBody(detail::BodyLink& link) {
    b2Body* b = link.body;
    if (!b) return;
    const uint32_t i = link.index;
    // Constant-time removal: the last link takes the freed place. With five bodies and i = 1, the
    // link at 4 moves to 1 and its index must follow, or its own removal would take out the wrong
    // entry. The list order is therefore not stable.
    bodies[i] = bodies.back();
    bodies[i]->index = i;
    bodies.pop_back();
    b2Body* outer = removingBody;
    // Lets EndContact tell the leaving side from the remaining one. The previous value is restored
    // so that nested removals keep theirs.
    removingBody = b;
    world.DestroyBody(b);  // reports the end of its touching contacts
    removingBody = outer;
    link.body = nullptr;
}

void PhysicsWorld::Impl::buildBody(Rigidbody2D& rb) {
    Entity& e = rb.entity();
    b2Body* b = createBody(rb.link_, e, rb.bodyType);
    rb.link_.rb = &rb;
    if (std::isfinite(rb.velocity_.x) && std::isfinite(rb.velocity_.y))
        b->SetLinearVelocity(b2Vec2(rb.velocity_.x, rb.velocity_.y));
    // The definition carried only type, position and angle; the other settings are applied here.
    // Fixtures attached later make Box2D recompute the mass, and pushTransforms corrects it before
    // the first step.
    syncSettings(rb);
    adoptColliders(e, rb);
}

void PhysicsWorld::Impl::adoptColliders(Entity& e, Rigidbody2D& rb) {
    // Colliders below a new body that sit on another body (their own static one, or an ancestor's)
    // move over to it.
    const auto& comps = e.components();
    for (size_t i = 0; i < comps.size(); ++i) {
        auto* c = dynamic_cast<Collider2D*>(comps[i].get());
        if (!c || c->destroyed() || !c->fixture_ || c->attached_ == &rb.link_) continue;
        // Not quiet, so trigger areas may hear an exit. simulate holds those events back until its
        // walks are done, so no callback can change the component or child lists during this
        // recursion.
        removeCollider(*c, false);
        requestCollider(*c);
    }
    for (size_t i = 0; i < e.children().size(); ++i) {
        Entity* ch = e.children()[i];
        // A child with its own body, built or about to be, keeps its whole subtree, since
        // colliders join the nearest body above them. A Rigidbody2D that is neither does not stop
        // the walk.
        if (auto* own = ch->getComponent<Rigidbody2D>(); own && (own->link_.body || own->pending_)) continue;
        adoptColliders(*ch, rb);
    }
}

void PhysicsWorld::Impl::attachCollider(Collider2D& c) {
    Entity& e = c.entity();
    detail::BodyLink* target = nullptr;
    // Searches upwards from the collider's own entity and stops at the first built body; a
    // Rigidbody2D outside the simulation is passed over.
    for (Entity* a = &e; a && !target; a = a->parent())
        if (auto* rb = a->getComponent<Rigidbody2D>(); rb && rb->link_.body) target = &rb->link_;
    if (!target) {
        createBody(c.ownBody_, e, BodyType::Static);
        c.ownBody_.rb = nullptr;
        target = &c.ownBody_;
    }

    // Shape placement in the body's frame: the collider's offset in its own entity's frame, and that
    // entity's place relative to the body's entity when the collider sits on a child.
    b2Vec2 center(finiteOr(c.offset.x, 0), finiteOr(c.offset.y, 0));
    float angle = 0;
    if (target->entity != &e) {
        const Entity& be = *target->entity;
        const b2Rot bodyRot(finiteOr(be.rotation, 0) * kDegToRad);
        const b2Vec2 d(finiteOr(e.position.x - be.position.x, 0), finiteOr(e.position.y - be.position.y, 0));
        angle = finiteOr(e.rotation - be.rotation, 0) * kDegToRad;
        // Example: body at (10, 0) turned 90 degrees, child at (10, 2) also turned 90, offset (1,
        // 0). d is (0, 2), which is (2, 0) in the body's frame; the relative angle is 0, so the
        // centre is (3, 0), in the world (10, 3). This is computed once: a child that later moves
        // relative to the body keeps its old place on it until it is attached again.
        center = b2MulT(bodyRot, d) + b2Mul(b2Rot(angle), center);
    }

    b2FixtureDef def;
    b2PolygonShape box;
    b2CircleShape circle;
    if (auto* bc = dynamic_cast<BoxCollider2D*>(&c)) {
        box.SetAsBox(extent(bc->size.x) * 0.5f, extent(bc->size.y) * 0.5f, center, angle);
        def.shape = &box;
    } else if (auto* cc = dynamic_cast<CircleCollider2D*>(&c)) {
        circle.m_radius = extent(cc->radius);
        circle.m_p = center;
        def.shape = &circle;
    } else {
        return;
    }
    def.isSensor = c.isTrigger;
    def.density = c.isTrigger ? 0.0f : nonNegative(c.density);
    def.friction = nonNegative(c.friction);
    def.restitution = nonNegative(c.restitution);
    def.filter.categoryBits = c.category;
    def.filter.maskBits = c.mask;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    // Box2D clones the shape and copies the definition, so the local shapes may go out of scope.
    c.fixture_ = target->body->CreateFixture(&def);
    c.attached_ = target;
    c.world_ = &owner;
}

// Must run before the body is destroyed, as its fixtures die with it and the colliders would keep
// dangling pointers. The fixtures' user data stays, so EndContact can still find the colliders.
void PhysicsWorld::Impl::detachFixtures(detail::BodyLink& link, bool rehome) {
    for (b2Fixture* f = link.body->GetFixtureList(); f; f = f->GetNext()) {
        Collider2D* c = colliderOf(f);
        c->fixture_ = nullptr;
        c->attached_ = nullptr;
        // A collider whose body went while it stays in the world finds another body (or its own).
        if (rehome && !c->destroyed() && c->enabled && c->awoken() && c->entity().activeInHierarchy() &&
            !c->entity().destroyPending())
            requestCollider(*c);
    }
}

void PhysicsWorld::Impl::removeBody(Rigidbody2D& rb, bool quiet) {
    rb.pending_ = false;
    if (!rb.link_.body) return;
    // Saved so that buildBody can give the velocity back when the body returns.
    const b2Vec2 v = rb.link_.body->GetLinearVelocity();
    rb.velocity_ = {v.x, v.y};
    const bool outer = quietRemoval;
    quietRemoval = quiet;
    detachFixtures(rb.link_, !quiet);
    destroyBody(rb.link_);
    quietRemoval = outer;
    // Comes last, with pointers and flags settled, because the exit callbacks may add or remove
    // components in turn.
    if (!quiet) dispatchRemovals();
}

void PhysicsWorld::Impl::removeCollider(Collider2D& c, bool quiet) {
    c.pending_ = false;
    if (!c.fixture_) return;
    const bool outer = quietRemoval;
    quietRemoval = quiet;
    detail::BodyLink* link = c.attached_;
    b2Fixture* f = c.fixture_;
    // Cleared before Box2D is called, so the collider already counts as not simulated; the local
    // copies serve the rest of the removal.
    c.fixture_ = nullptr;
    c.attached_ = nullptr;
    if (link == &c.ownBody_) {
        destroyBody(c.ownBody_);
    } else {
        b2Fixture* outerFixture = removingFixture;
        // Names the fixture rather than the body, because other colliders on the same body stay
        // and must not count as leaving.
        removingFixture = f;
        link->body->DestroyFixture(f);  // reports the end of its touching contacts
        removingFixture = outerFixture;
    }
    quietRemoval = outer;
    if (!quiet) dispatchRemovals();
}

// Called when a body is built and every frame from pushTransforms. Values are compared first
// because some Box2D setters have side effects: a type change drops contacts, and a change of
// rotation freedom recomputes the mass. Mass is therefore checked last.
void PhysicsWorld::Impl::syncSettings(Rigidbody2D& rb) {
    b2Body* b = rb.link_.body;
    const b2BodyType type = toBox2D(rb.bodyType);
    if (b->GetType() != type) {
        // Box2D drops the body's contacts here; trigger areas hear of it like of a removal.
        b2Body* outer = removingBody;
        removingBody = b;
        b->SetType(type);
        removingBody = outer;
    }
    if (const float g = finiteOr(rb.gravityScale, 0); b->GetGravityScale() != g) b->SetGravityScale(g);
    if (const float d = nonNegative(rb.linearDamping); b->GetLinearDamping() != d) b->SetLinearDamping(d);
    if (const float d = nonNegative(rb.angularDamping); b->GetAngularDamping() != d) b->SetAngularDamping(d);
    if (b->IsFixedRotation() != rb.freezeRotation) b->SetFixedRotation(rb.freezeRotation);
    if (b->IsBullet() != rb.bullet) b->SetBullet(rb.bullet);
    // Box2D recomputes the mass from densities whenever fixtures or rotation freedom change.
    if (type == b2_dynamicBody)
        if (const float m = bodyMass(rb); b->GetMass() != m) applyMass(b, m);
}

// ---- Rigidbody2D ----

Rigidbody2D::~Rigidbody2D() {
    // Quiet: no callbacks may run for a half-destroyed component, and its colliders are not queued
    // for another body.
    if (world_ && (link_.body || pending_)) world_->impl()->removeBody(*this, true);
}

Vec2 Rigidbody2D::velocity() const {
    if (!link_.body) return velocity_;
    const b2Vec2 v = link_.body->GetLinearVelocity();
    return {v.x, v.y};
}

// A non-finite velocity is ignored and the old one kept. Without a body the value waits in
// velocity_ until buildBody applies it.
void Rigidbody2D::setVelocity(Vec2 v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return;
    velocity_ = v;
    if (link_.body) link_.body->SetLinearVelocity(b2Vec2(v.x, v.y));
}

// Read from the entity, so a move made by code shows at once, before the body has been teleported.
Vec2 Rigidbody2D::position() const {
    return {entity().position.x, entity().position.y};
}

void Rigidbody2D::releaseConstraints() {
    freezePositionX = freezePositionY = freezeRotation = false;
}

void Rigidbody2D::OnEnable() {
    // With no current world the component stays out of the simulation and world_ stays null.
    if (PhysicsWorld* w = currentWorld()) w->impl()->requestBody(*this);
}

void Rigidbody2D::OnDisable() {
    if (world_) world_->impl()->removeBody(*this, false);
}

void Rigidbody2D::describe(Describer& d) {
    d.field("gravityScale", gravityScale);
    d.field("mass", mass);
    d.field("linearDamping", linearDamping);
    d.field("angularDamping", angularDamping);
    d.field("freezePositionX", freezePositionX);
    d.field("freezePositionY", freezePositionY);
    d.field("freezeRotation", freezeRotation);
    d.field("bullet", bullet);
}

// ---- colliders ----

Collider2D::~Collider2D() {
    if (world_ && (fixture_ || pending_)) world_->impl()->removeCollider(*this, true);
}

void Collider2D::refresh() {
    if (!world_ || (!fixture_ && !pending_)) return;
    world_->impl()->removeCollider(*this, false);
    // Tested after the removal, since its exit callbacks may have hidden or destroyed the entity.
    // A trigger area still overlapped reports leaving now and entering again after a later step.
    if (!destroyed() && entity().activeInHierarchy()) world_->impl()->requestCollider(*this);
}

void Collider2D::OnEnable() {
    if (PhysicsWorld* w = currentWorld()) w->impl()->requestCollider(*this);
}

void Collider2D::OnDisable() {
    if (world_) world_->impl()->removeCollider(*this, false);
}

void BoxCollider2D::describe(Describer& d) {
    d.field("isTrigger", isTrigger);
    d.field("size", size);
    d.field("offset", offset);
    d.field("friction", friction);
    d.field("restitution", restitution);
    d.field("density", density);
}

void CircleCollider2D::describe(Describer& d) {
    d.field("isTrigger", isTrigger);
    d.field("radius", radius);
    d.field("offset", offset);
    d.field("friction", friction);
    d.field("restitution", restitution);
    d.field("density", density);
}

}  // namespace vel
