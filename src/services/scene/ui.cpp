/*
 * Widgets here hold state and callbacks, while rectangles are worked out on demand from the entity
 * tree. A click first checks that the control can be used, then changes state, then runs a copy of
 * the callback list. Values with limits go through their setters, also after a Describer has
 * handled them.
 */
#include "services/scene/ui.h"

#include <algorithm>

#include "engine/entity.h"
#include "services/scene/render.h"
#include "services/scene/ui_pointer.h"

namespace vel {

void Text::describe(Describer& d) {
    d.field("text", text);
    d.field("color", color);
    d.field("fontSize", fontSize);
}

void Image::setFillAmount(float v) {
    fillAmount_ = std::clamp(v, 0.0f, 1.0f);
}

void Image::describe(Describer& d) {
    d.field("sprite", sprite);
    d.field("color", color);
    // The describer gets a local, and whatever it leaves there goes back through the setter, so
    // the 0..1 limit holds.
    float f = fillAmount_;
    d.field("fillAmount", f);
    setFillAmount(f);
}

bool Button::click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    // A copy: an action may rebuild the list (or load a scene, which is deferred anyway).
    auto actions = onClick;
    for (auto& a : actions)
        if (a) a();
    return true;
}

void Button::describe(Describer& d) {
    d.field("interactable", interactable);
}

bool Toggle::click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    // State and checkmark change before the callbacks run, so a callback that reads the toggle
    // sees the new value.
    isOn = !isOn;
    if (Entity* c = checkmark.get()) c->setActive(isOn);
    auto actions = onValueChanged;
    for (auto& a : actions)
        if (a) a(isOn);
    return true;
}

void Toggle::describe(Describer& d) {
    d.field("isOn", isOn);
    d.field("interactable", interactable);
}

void Slider::setValue(float v) {
    // std::clamp needs ordered bounds, hence the inner max: with minValue 5 and maxValue 2 the
    // value becomes 5.
    value_ = std::clamp(v, minValue, std::max(minValue, maxValue));
}

float Slider::normalizedValue() const {
    // A value of 15 between 10 and 20 gives 0.5; an empty or reversed range gives 0 instead of
    // dividing by zero.
    return maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0.0f;
}

void Slider::describe(Describer& d) {
    d.field("minValue", minValue);
    d.field("maxValue", maxValue);
    // The limits are described before this, so the value is clamped against the limits as the
    // describer left them.
    float v = value_;
    d.field("value", v);
    setValue(v);
}

void ScrollRect::describe(Describer& d) {
    d.field("horizontalNormalizedPosition", horizontalNormalizedPosition);
    d.field("dragging", dragging);
}

void Shadow::describe(Describer& d) {
    d.field("effectColor", effectColor);
    d.field("effectDistance", effectDistance);
}

Canvas* canvasOf(const Entity& e) {
    // The search starts at the entity itself, and the nearest canvas wins.
    for (const Entity* p = &e; p; p = p->parent())
        if (auto* c = p->getComponent<Canvas>()) return c;
    return nullptr;
}

Rect uiRect(const Entity& e, Vec2 canvasSize) {
    // A canvas ends the climb through the parents; canvasSize counts only when no canvas is found.
    // Scroll positions are not applied here, unlike in the UI walk, so scrolled content keeps its
    // unscrolled x.
    if (auto* c = e.getComponent<Canvas>()) return {0, 0, c->referenceResolution.x, c->referenceResolution.y};
    const Rect p = e.parent() ? uiRect(*e.parent(), canvasSize) : Rect{0, 0, canvasSize.x, canvasSize.y};
    return childRect(p, e);
}

void layout(Entity& e, Vec2 anchorMin, Vec2 anchorMax, Vec2 anchoredPosition, Vec2 sizeDelta, Vec2 pivot) {
    e.rect.anchorMin = anchorMin;
    e.rect.anchorMax = anchorMax;
    e.rect.anchoredPosition = anchoredPosition;
    e.rect.sizeDelta = sizeDelta;
    e.rect.pivot = pivot;
}

}  // namespace vel
