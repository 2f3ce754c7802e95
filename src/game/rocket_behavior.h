// A rocket: flies along its own +y axis and destroys the first traffic car it hits for rocket points.
#pragma once

#include "engine/component.h"
#include "engine/reflect.h"
#include "services/physics/physics.h"

namespace vel {

class RocketBehavior : public Behaviour {
    VEL_COMPONENT(RocketBehavior)
  public:
    // Explosion spawned where the rocket hits.
    TemplateRef explosion = nullptr;
    // The rocket's own physics body; its position places the explosion.
    Handle<Rigidbody2D> rocketRb;
    // Flight speed, units per second.
    float rocketSpeed = 20;

    void Start() override;
    void Update() override;
    void OnCollisionEnter2D(Entity& other) override;
    void describe(Describer& d) override;

  private:
    void MultiplierRocketScore();
};

}  // namespace vel
