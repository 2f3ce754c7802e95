// A traffic car: drives down the road towards the player, back up after the crash, and is wrecked by
// its second bump with other traffic.
#pragma once

#include "engine/component.h"
#include "engine/reflect.h"
#include "services/physics/physics.h"

namespace vel {

class EnemyCar : public Behaviour {
    VEL_COMPONENT(EnemyCar)
  public:
    // The wreck's explosion (an entity carrying ExplosionBehavior).
    TemplateRef explosion = nullptr;
    // Driving speed while the player is alive, units per second.
    float speed = 8;
    // Speed factor after the crash.
    float reverseSpeed = 1.5f;
    // The car's own physics body; its position places the explosion.
    Handle<Rigidbody2D> rb;
    // Qualifying bumps counted so far.
    int32_t eCarHits = 0;

    void Start() override;
    void Update() override;
    void OnCollisionEnter2D(Entity& other) override;
    void describe(Describer& d) override;
};

}  // namespace vel
