// A despawn barrier: removes whatever leaves the play area through it.
#pragma once

#include "engine/component.h"

namespace vel {

class GameObjectDestroy : public Behaviour {
    VEL_COMPONENT(GameObjectDestroy)
  public:
    // Destroys traffic, pickups, rockets and the player car on contact; anything else is left alone.
    void OnCollisionEnter2D(Entity& other) override;
};

}  // namespace vel
