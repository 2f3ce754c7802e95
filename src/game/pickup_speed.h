// Moves a pickup along its own +y axis.
#pragma once

#include "engine/component.h"

namespace vel {

class PickupSpeed : public Behaviour {
    VEL_COMPONENT(PickupSpeed)
  public:
    // Units per second along the pickup's own +y axis.
    float speed = 4;

    void Update() override { MovePickup(); }
    void describe(Describer& d) override;

  private:
    void MovePickup();
};

}  // namespace vel
