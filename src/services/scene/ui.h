// UI widget state on a portrait canvas (reference 1080x1920). Headless keeps the state; the player draws it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace vel {

struct Sprite;
class Entity;

// The root of a UI tree; its rectangle is the whole canvas.
class Canvas : public Component {
    VEL_COMPONENT(Canvas)
  public:
    Vec2 referenceResolution{1080, 1920};
    int sortingOrder = 0;  // canvases draw after the world, in this order
};

enum class TextAlign { Left, Center, Right };

// A text label.
class Text : public Component {
    VEL_COMPONENT(Text)
  public:
    std::string text;
    Color color;
    int fontSize = 48;
    TextAlign align = TextAlign::Center;
    bool bold = true;
    void describe(Describer& d) override;
};

enum class FillMethod { None, Horizontal, Vertical, Radial };

// An image: a sprite (or a plain rectangle when none) tinted by colour, optionally filled partly.
class Image : public Component {
    VEL_COMPONENT(Image)
  public:
    const Sprite* sprite = nullptr;
    Color color;
    FillMethod fillMethod = FillMethod::None;
    bool preserveAspect = false;
    bool raycastTarget = true;
    float fillAmount() const { return fillAmount_; }
    // Limited to 0..1, as the widget does.
    void setFillAmount(float v);
    void describe(Describer& d) override;

  private:
    float fillAmount_ = 1;
};

// A clickable control; its colour lives on the Image of the same entity.
class Button : public Component {
    VEL_COMPONENT(Button)
  public:
    bool interactable = true;
    std::vector<std::function<void()>> onClick;    // press and release inside
    std::vector<std::function<void()>> onPress;    // pointer down
    std::vector<std::function<void()>> onRelease;  // pointer up (anywhere)
    // Runs onClick when the button is shown and interactable; returns whether it ran.
    bool click();
    bool pressed = false;  // held now (for pressed feedback)
    void describe(Describer& d) override;
};

// An on/off switch with a checkmark child.
class Toggle : public Component {
    VEL_COMPONENT(Toggle)
  public:
    bool isOn = false;
    bool interactable = true;
    Handle<Entity> checkmark;
    std::vector<std::function<void(bool)>> onValueChanged;
    bool click();
    void describe(Describer& d) override;
};

// A horizontal bar whose value the widget clamps to [minValue, maxValue].
class Slider : public Component {
    VEL_COMPONENT(Slider)
  public:
    float minValue = 0;
    float maxValue = 1;
    bool interactable = false;
    Color fillColor{0.2f, 0.8f, 1, 1};
    Color backgroundColor{0, 0, 0, 0.5f};
    float value() const { return value_; }
    void setValue(float v);
    float normalizedValue() const;
    void describe(Describer& d) override;

  private:
    float value_ = 0;
};

// A horizontally scrolling view; `content` is the child that moves.
class ScrollRect : public Component {
    VEL_COMPONENT(ScrollRect)
  public:
    Handle<Entity> content;
    // 0 = left end, 1 = right end.
    float horizontalNormalizedPosition = 0;
    // True while a finger drags the view (set by the UI pointer).
    bool dragging = false;
    void describe(Describer& d) override;
};

// A drop shadow behind the text or image of the same entity.
class Shadow : public Component {
    VEL_COMPONENT(Shadow)
  public:
    Color effectColor{0, 0, 0, 0.5f};
    Vec2 effectDistance{6, -6};
    void describe(Describer& d) override;
};

// Rectangle of a UI entity in canvas units (origin lower-left of the canvas), from its anchors.
Rect uiRect(const Entity& e, Vec2 canvasSize = {1080, 1920});
// The canvas an entity belongs to, or null for world entities.
Canvas* canvasOf(const Entity& e);

// Configures a UI entity's rectangle: anchors, pivot, position and size in one call.
void layout(Entity& e, Vec2 anchorMin, Vec2 anchorMax, Vec2 anchoredPosition, Vec2 sizeDelta,
            Vec2 pivot = {0.5f, 0.5f});

}  // namespace vel
