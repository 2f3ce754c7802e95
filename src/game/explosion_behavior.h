// A wreck's fire: drifts down with the road while the player is alive, and goes once its animation
// has played through.
#pragma once

#include "engine/component.h"
#include "services/scene/render.h"

namespace vel {

class ExplosionBehavior : public Behaviour {
    VEL_COMPONENT(ExplosionBehavior)
  public:
    // The explosion's animation player.
    Handle<Animator> boomAnimator;
    // Drift factor: the fire drifts down at 3.5 × explosionSpeed units per second.
    float explosionSpeed = 0.5f;

    void Update() override;
    void describe(Describer& d) override;
};

}  // namespace vel
