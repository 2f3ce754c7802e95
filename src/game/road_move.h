// Scrolls the road texture with the scaled clock while the player car is intact.
#pragma once

#include "engine/component.h"

namespace vel {

class RoadMove : public Behaviour {
    VEL_COMPONENT(RoadMove)
  public:
    // Texture units per second.
    float scrollingSpeed = 0;
    // Texture offset applied last.
    Vec2 offset{0, 0};

    void Update() override { MoveRoad(); }
    void describe(Describer& d) override;

  private:
    void MoveRoad();
};

}  // namespace vel
