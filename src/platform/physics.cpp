// Placeholder physics: bodies keep their velocity and move their entities; no contacts yet.
#include "platform/physics.h"

#include "platform/engine.h"
#include "platform/entity.h"

namespace vel {

struct PhysicsWorld::Impl {};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::simulate(float scaledDt) {
    // Zero or negative time leaves the remainder from earlier calls untouched.
    if (scaledDt <= 0) return;
    accumulator_ += scaledDt;
    // Whole steps are taken and the rest carries over: with the default step of 1/120 s, 0.02 s
    // gives two steps and leaves about 0.0033 s.
    while (accumulator_ >= fixedStep) {
        accumulator_ -= fixedStep;
        ++steps_;
    }
}

Vec2 Rigidbody2D::velocity() const { return velocity_; }
void Rigidbody2D::setVelocity(Vec2 v) { velocity_ = v; }
// Reads the entity's own position and drops z.
Vec2 Rigidbody2D::position() const { return {entity().position.x, entity().position.y}; }
void Rigidbody2D::releaseConstraints() { freezePositionX = freezePositionY = freezeRotation = false; }
void Rigidbody2D::OnEnable() {}
void Rigidbody2D::OnDisable() {}
// Fields are passed by reference, so a describer can change them as well as read them.
void Rigidbody2D::describe(Describer& d) {
    d.field("gravityScale", gravityScale);
    d.field("freezePositionX", freezePositionX);
    d.field("freezePositionY", freezePositionY);
    d.field("freezeRotation", freezeRotation);
}
void Collider2D::OnEnable() {}
void Collider2D::OnDisable() {}
void BoxCollider2D::describe(Describer& d) {
    d.field("isTrigger", isTrigger);
    d.field("size", size);
    d.field("offset", offset);
}
void CircleCollider2D::describe(Describer& d) {
    d.field("isTrigger", isTrigger);
    d.field("radius", radius);
    d.field("offset", offset);
}

}  // namespace vel
