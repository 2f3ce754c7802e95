// Keeps the camera on the player car: closes a fixed fraction of the gap to the car (plus an offset)
// in every frame.
#pragma once

#include "engine/component.h"
#include "engine/entity.h"

namespace vel {

class CameraController : public Behaviour {
    VEL_COMPONENT(CameraController)
  public:
    // The followed entity; while unset the camera stays where it is.
    Handle<Entity> player;
    // Fraction of the remaining distance covered per frame (clamped to 0..1 when used).
    float smoothSpeed = 0.125f;
    // Camera position relative to the followed entity.
    Vec3 offset;

    void Update() override;
    void describe(Describer& d) override;
};

}  // namespace vel
