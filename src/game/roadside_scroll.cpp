/*
 * Each frame copies the road's last offset, scaled by parallax, to the strip's texture: at
 * parallax 1.5, an offset of 2 becomes 3.
 */
#include "game/roadside_scroll.h"

#include "game/road_move.h"
#include "services/scene/render.h"

namespace vel {

void RoadsideScroll::Update() {
    const RoadMove* r = road.get();
    if (!r) return;
    if (auto* renderer = entity().getComponent<SpriteRenderer>())
        renderer->textureOffset = {r->offset.x * parallax, r->offset.y * parallax};
}

void RoadsideScroll::describe(Describer& d) {
    d.field("road", road);
    d.field("parallax", parallax);
}

}  // namespace vel
