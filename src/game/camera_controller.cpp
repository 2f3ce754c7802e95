#include "game/camera_controller.h"

#include <algorithm>

namespace vel {

void CameraController::Update() {
    Entity* target = player.get();
    if (!target) return;
    const Vec3 goal = target->position + offset;
    // Per frame, not per second: the camera closes the same share of the gap at any frame rate.
    const float t = std::clamp(smoothSpeed, 0.0f, 1.0f);
    Vec3& pos = entity().position;
    pos = pos + (goal - pos) * t;
}

void CameraController::describe(Describer& d) {
    d.field("player", player);
    d.field("smoothSpeed", smoothSpeed);
    d.field("offset", offset);
}

}  // namespace vel
