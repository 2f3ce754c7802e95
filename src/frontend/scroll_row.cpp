#include "frontend/scroll_row.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/entity.h"
#include "platform/ui.h"

namespace vel {

void ScrollRow::Update() {
    auto* view = entity().getComponent<ScrollRect>();
    Entity* content = view ? view->content.get() : nullptr;
    if (!content) return;

    int n = 0;
    for (Entity* child : content->children()) {
        if (!child->activeSelf()) continue;
        child->rect.anchorMin = child->rect.anchorMax = {0, 0.5f};
        child->rect.pivot = {0.5f, 0.5f};
        child->rect.anchoredPosition.x =
            padding + itemWidth * 0.5f + static_cast<float>(n) * (itemWidth + spacing);
        ++n;
    }
    const float width =
        2 * padding + static_cast<float>(n) * itemWidth + static_cast<float>(std::max(n - 1, 0)) * spacing;
    content->rect.anchorMin = {0, 0};
    content->rect.anchorMax = {0, 1};
    content->rect.pivot = {0, 0.5f};
    content->rect.sizeDelta = {width, 0};

    const Rect viewRect = uiRect(entity());
    const float range = std::max(0.0f, width - viewRect.width);

    // Fingers drag the view through the engine's UI pointer; the row only follows the position.
    view->horizontalNormalizedPosition = std::clamp(view->horizontalNormalizedPosition, 0.0f, 1.0f);
    content->rect.anchoredPosition = {-view->horizontalNormalizedPosition * range, 0};
}

void ScrollRow::describe(Describer& d) {
    // Shown, not kept: the child that leads the row now.
    Handle<Entity> leading;
    auto* view = entity().getComponent<ScrollRect>();
    if (Entity* content = view ? view->content.get() : nullptr)
        for (Entity* child : content->children())
            if (child->activeSelf()) {
                leading = child;
                break;
            }
    d.field("leading", leading);
    d.field("itemWidth", itemWidth);
    d.field("spacing", spacing);
    d.field("padding", padding);
}

}  // namespace vel
