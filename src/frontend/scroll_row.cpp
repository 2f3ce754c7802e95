#include "frontend/scroll_row.h"

#include <algorithm>
#include <cmath>

#include "engine/entity.h"
#include "runtime/engine.h"
#include "services/scene/ui.h"

namespace vel {

void ScrollRow::Update() {
    auto* view = entity().getComponent<ScrollRect>();
    Entity* content = view ? view->content.get() : nullptr;
    if (!content) return;

    // The ends have room enough for the first and the last card to rest in the middle of the view, as
    // every other card does.
    const Rect viewRect = uiRect(entity());
    const float pad = std::max(padding, (viewRect.width - itemWidth) * 0.5f);
    int n = 0;
    for (Entity* child : content->children()) {
        if (!child->activeSelf()) continue;
        child->rect.anchorMin = child->rect.anchorMax = {0, 0.5f};
        child->rect.pivot = {0.5f, 0.5f};
        child->rect.anchoredPosition.x =
            pad + itemWidth * 0.5f + static_cast<float>(n) * (itemWidth + spacing);
        ++n;
    }
    const float width =
        2 * pad + static_cast<float>(n) * itemWidth + static_cast<float>(std::max(n - 1, 0)) * spacing;
    content->rect.anchorMin = {0, 0};
    content->rect.anchorMax = {0, 1};
    content->rect.pivot = {0, 0.5f};
    content->rect.sizeDelta = {width, 0};

    const float range = std::max(0.0f, width - viewRect.width);

    // Fingers drag the view through the engine's UI pointer; let go, the row runs on and slows down
    // onto the nearest card.
    view->horizontalNormalizedPosition = std::clamp(view->horizontalNormalizedPosition, 0.0f, 1.0f);
    if (range > 0 && n > 0) settle(*view, range, viewRect.width, n);
    content->rect.anchoredPosition = {-view->horizontalNormalizedPosition * range, 0};
}

float ScrollRow::snapPoint(float offset, float range, float viewWidth, int count) const {
    // The offsets that centre a card in the view, kept inside the row's travel.
    const float pitch = itemWidth + spacing;
    const float first =
        std::max(padding, (viewWidth - itemWidth) * 0.5f) + itemWidth * 0.5f - viewWidth * 0.5f;
    const float i = std::clamp(std::round((offset - first) / pitch), 0.0f, static_cast<float>(count - 1));
    return std::clamp(first + i * pitch, 0.0f, range);
}

void ScrollRow::settle(ScrollRect& view, float range, float viewWidth, int count) {
    const float dt = engine().time.unscaledDeltaTime;
    const float offset = view.horizontalNormalizedPosition * range;
    if (view.dragging) {
        // The finger's speed, smoothed over a few frames.
        if (dt > 0 && settled_) velocity = 0;
        if (dt > 0) velocity = 0.5f * velocity + 0.5f * (offset - lastOffset_) / dt;
        settled_ = false;
        flinging_ = true;
        target_ = -1;
    } else if (flinging_ && std::fabs(offset - lastOffset_) > 0.5f) {
        // Moved by something else (the wheel, the garage putting the row back): that wins.
        flinging_ = false;
        settled_ = true;
    } else if (flinging_) {
        if (target_ < 0) {
            // Where the fling would come to rest, then the card nearest to that.
            target_ = snapPoint(offset + velocity / flingDecay, range, viewWidth, count);
        }
        float next = target_ + (offset - target_) * std::exp(-flingDecay * dt);
        if (std::fabs(next - target_) < 0.5f) {
            next = target_;
            flinging_ = false;
            settled_ = true;
            velocity = 0;
        }
        view.horizontalNormalizedPosition = next / range;
        lastOffset_ = next;
        return;
    }
    lastOffset_ = offset;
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
    d.field("flingDecay", flingDecay);
    d.field("velocity", velocity);
}

}  // namespace vel
