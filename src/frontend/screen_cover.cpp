#include "frontend/screen_cover.h"

#include "engine/entity.h"
#include "services/scene/ui.h"

namespace vel {

void ScreenCover::OnEnable() {
    cover();
}

void ScreenCover::Update() {
    cover();
}

void ScreenCover::cover() {
    const Entity* parent = entity().parent();
    const Canvas* canvas = canvasOf(entity());
    if (!parent || !canvas) return;
    const Vec2 size = canvas->referenceResolution;
    // A point anchor at the parent's lower-left corner, offset back to the canvas's own corner.
    const Rect p = uiRect(*parent, size);
    layout(entity(), {0, 0}, {0, 0}, {-p.x, -p.y}, size, {0, 0});
}

}  // namespace vel
