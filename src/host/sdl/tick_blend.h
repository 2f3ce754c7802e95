// Drawing between two ticks: a world entity is drawn where it was at the previous tick, moved towards
// where it is now by the share of the coming tick that has passed (TickClock::alpha). What just
// appeared, was put somewhere at once (Entity::place), or jumped further than anything moves in a tick
// is drawn where it is, not swept across the screen.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/math.h"

namespace vel::sdl {

// What the drawing of a world entity takes from it.
struct Pose {
    Vec3 position;
    float rotation = 0;
    Vec2 textureOffset;
    uint32_t placements = 0;  // Entity::placements when the pose was taken
};

// Further than this in a tick (world units), or a turn of more than kSnapTurn degrees, or a texture
// offset step of more than kSnapOffset (a scroll that wrapped), is a jump: drawn where it lands.
inline constexpr float kSnapDistance = 1.0f;
inline constexpr float kSnapTurn = 90.0f;
inline constexpr float kSnapOffset = 0.5f;

// The pose to draw at `alpha` (0: the previous tick, 1: the current one); `previous` null: the entity
// was not drawn at the previous tick.
inline Pose blendPose(const Pose* previous, const Pose& current, float alpha) {
    if (!previous || previous->placements != current.placements || alpha >= 1) return current;
    const Vec3 d = current.position - previous->position;
    float turn = std::fmod(current.rotation - previous->rotation, 360.0f);
    if (turn > 180) turn -= 360;
    if (turn < -180) turn += 360;
    const Vec2 o = current.textureOffset - previous->textureOffset;
    if (d.x * d.x + d.y * d.y > kSnapDistance * kSnapDistance || std::fabs(turn) > kSnapTurn ||
        std::fabs(o.x) > kSnapOffset || std::fabs(o.y) > kSnapOffset)
        return current;
    const float a = alpha < 0 ? 0 : alpha;
    Pose p = current;
    p.position = previous->position + d * a;
    p.rotation = current.rotation - turn * (1 - a);
    p.textureOffset = previous->textureOffset + o * a;
    return p;
}

}  // namespace vel::sdl
