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

    // A finger that lands on the row drags it; screen pixels are mapped onto the canvas.
    const Input& in = engine().input;
    const Screen& screen = engine().screen;
    if (in.touchCount() > 0 && screen.width > 0 && screen.height > 0) {
        const Touch t = in.GetTouch(0);
        const Canvas* canvas = canvasOf(entity());
        const Vec2 ref = canvas ? canvas->referenceResolution : Vec2{1080, 1920};
        const Vec2 p{t.position.x * ref.x / static_cast<float>(screen.width),
                     t.position.y * ref.y / static_cast<float>(screen.height)};
        if (t.phase == TouchPhase::Began) {
            dragging_ = viewRect.contains(p);
        } else if (dragging_ && range > 0) {
            view->horizontalNormalizedPosition -= (p.x - lastX_) / range;
        }
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) dragging_ = false;
        lastX_ = p.x;
    } else {
        dragging_ = false;
    }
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
