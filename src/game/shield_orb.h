// The shield around the player car: rides with the car, destroys traffic it touches for shield points,
// and runs out after `shieldDuration` seconds. Hidden whenever the shield is not active.
#pragma once

#include "engine/component.h"
#include "engine/reflect.h"
#include "services/physics/physics.h"

namespace vel {

class ShieldOrb : public Behaviour {
    VEL_COMPONENT(ShieldOrb)
  public:
    // Explosion spawned on a traffic car the shield destroys.
    TemplateRef explosion = nullptr;
    // Shield lifetime, seconds.
    float shieldDuration = 5;
    // Body of the traffic car hit last; places the explosion.
    Handle<Rigidbody2D> rb;
    // Player car position read in the last frame.
    float orbPosX = 0;
    float orbPosY = 0;
    // Seconds the shield has been up; a shield pickup sets it back to 0.
    float shieldTime = 0;

    void Update() override;
    void OnCollisionEnter2D(Entity& other) override;
    void OnDestroy() override;
    void describe(Describer& d) override;

  private:
    void MultiplierWhileOnShield();
};

}  // namespace vel
