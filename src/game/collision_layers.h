// The game's collision layers, and for each kind of object in the driving world its body type and its
// colliders as category -> mask. The scene builds its objects from this table and the physics test
// checks it pair by pair, so a mask changed here changes both.
//
//   player car       Dynamic (freezePositionY + freezeRotation while alive).
//                      solid      kPlayer      -> kTraffic | kBarrier
//                      trigger    kTriggerArea -> kTraffic | kPickup   (pickups, passing traffic)
//   traffic car      Dynamic, moved by code; some damping so that bumps die out.
//                      solid      kTraffic     -> kTraffic | kPlayer | kShield | kRocket | kBarrier
//                                                 | kTriggerArea
//   shield orb       Kinematic, moved by code.
//                      solid      kShield      -> kTraffic
//   rocket           Dynamic, moved by code.
//                      solid      kRocket      -> kTraffic | kBarrier
//   pickup           Dynamic, moved by code.
//                      solid      kPickup      -> kBarrier | kTriggerArea   (never pushes the player)
//   despawn barrier  no body (a static body of its own).
//                      solid      kBarrier     -> kTraffic | kPlayer | kPickup | kRocket
//   score line       no body.
//                      trigger    kTriggerArea -> kTraffic
//   rocket launcher  Kinematic, moved by code.
//                      trigger    kTriggerArea -> kTraffic   (detection area)
//
// Box2D makes contacts only when one of the two bodies is dynamic, so what code moves every frame and
// must meet a static or kinematic thing is a dynamic body moved by code. With these filters every pair
// the game needs meets and nothing else does: pickups and rockets pass through the player car, the
// shield and each other; trigger areas see only what their masks name.
#pragma once

#include <cstdint>

#include "services/physics/physics.h"

namespace vel {

// The game's categories, beside the engine's kDefault and kAll.
namespace layer {
constexpr uint16_t kPlayer = 0x0002;       // the player car's solid collider
constexpr uint16_t kTraffic = 0x0004;      // traffic cars and what counts as traffic in wrecks
constexpr uint16_t kPickup = 0x0008;       // pickups
constexpr uint16_t kRocket = 0x0010;       // rockets
constexpr uint16_t kShield = 0x0020;       // the shield orb
constexpr uint16_t kBarrier = 0x0040;      // despawn barriers
constexpr uint16_t kTriggerArea = 0x0080;  // every trigger area; its mask says what it sees
}  // namespace layer

// One collider: its category, the categories it meets, and whether it is a trigger area.
struct ColliderLayers {
    uint16_t category = 0;  // 0: no such collider
    uint16_t mask = 0;
    bool trigger = false;
};

// A kind of object: its body (none: its colliders get a static body of their own), its collider and
// an optional second collider, a trigger area around it.
struct PhysicsKind {
    const char* name;
    bool hasBody;
    BodyType body;
    ColliderLayers collider;
    ColliderLayers area;
};

// The driving world's objects (the table above).
inline constexpr PhysicsKind kPlayerCarPhysics{"player car",
                                               true,
                                               BodyType::Dynamic,
                                               {layer::kPlayer, layer::kTraffic | layer::kBarrier, false},
                                               {layer::kTriggerArea, layer::kTraffic | layer::kPickup, true}};
inline constexpr PhysicsKind kTrafficPhysics{"traffic car",
                                             true,
                                             BodyType::Dynamic,
                                             {layer::kTraffic,
                                              layer::kTraffic | layer::kPlayer | layer::kShield |
                                                  layer::kRocket | layer::kBarrier | layer::kTriggerArea,
                                              false},
                                             {}};
inline constexpr PhysicsKind kShieldOrbPhysics{
    "shield orb", true, BodyType::Kinematic, {layer::kShield, layer::kTraffic, false}, {}};
inline constexpr PhysicsKind kRocketPhysics{
    "rocket", true, BodyType::Dynamic, {layer::kRocket, layer::kTraffic | layer::kBarrier, false}, {}};
inline constexpr PhysicsKind kPickupPhysics{
    "pickup", true, BodyType::Dynamic, {layer::kPickup, layer::kBarrier | layer::kTriggerArea, false}, {}};
inline constexpr PhysicsKind kBarrierPhysics{
    "despawn barrier",
    false,
    BodyType::Static,
    {layer::kBarrier, layer::kTraffic | layer::kPlayer | layer::kPickup | layer::kRocket, false},
    {}};
inline constexpr PhysicsKind kScoreLinePhysics{
    "score line", false, BodyType::Static, {layer::kTriggerArea, layer::kTraffic, true}, {}};
inline constexpr PhysicsKind kLauncherPhysics{
    "rocket launcher", true, BodyType::Kinematic, {layer::kTriggerArea, layer::kTraffic, true}, {}};

}  // namespace vel
