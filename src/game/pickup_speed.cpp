/*
 * Shifts the pickup each frame by speed times deltaTime, so frame rate doesn't change its pace.
 */
#include "game/pickup_speed.h"

#include "engine/entity.h"
#include "runtime/engine.h"

namespace vel {

void PickupSpeed::MovePickup() {
    entity().translate({0, speed * engine().time.deltaTime, 0});
}

void PickupSpeed::describe(Describer& d) {
    d.field("speed", speed);
}

}  // namespace vel
