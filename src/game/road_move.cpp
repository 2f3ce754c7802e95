#include "game/road_move.h"

#include "engine/entity.h"
#include "runtime/engine.h"
#include "services/scene/render.h"
#include "state/game_data.h"

namespace vel {

void RoadMove::MoveRoad() {
    if (!GameData::isPlayerAlive) return;  // the road stops where the crash left it
    // The scaled clock since start: stands still while paused, does not restart with the scene.
    offset = {0, static_cast<float>(engine().time.time * static_cast<double>(scrollingSpeed))};
    if (auto* renderer = entity().getComponent<SpriteRenderer>()) renderer->textureOffset = offset;
}

void RoadMove::describe(Describer& d) {
    d.field("scrollingSpeed", scrollingSpeed);
    d.field("offset", offset);
}

}  // namespace vel
