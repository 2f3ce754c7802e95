/*
 * Destroys the other party of a collision when its tag is on a fixed list, whatever its speed,
 * side or state.
 */
#include "game/game_object_destroy.h"

#include "engine/entity.h"
#include "game/tags.h"
#include "runtime/engine.h"

namespace vel {

void GameObjectDestroy::OnCollisionEnter2D(Entity& other) {
    const std::string_view t = other.tag;
    if (tags::isTraffic(t) || t == tags::pick2x || t == tags::pick3x || t == tags::playercar ||
        t == tags::pickshield || t == tags::pickrocket || t == tags::rocket)
        engine().destroy(&other);
}

}  // namespace vel
