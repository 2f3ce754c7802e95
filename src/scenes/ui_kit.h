// Building blocks for assembling UI in scenes: canvases, panels, labels, images, buttons, sliders.
// Positions are canvas units (1080x1920, y up) relative to the anchor point; sizes in canvas units.
#pragma once

#include <string>

#include "engine/scene.h"
#include "services/scene/ui.h"

namespace vel::ui {

// Anchor presets (anchorMin = anchorMax = the point).
inline constexpr Vec2 kCenter{0.5f, 0.5f};
inline constexpr Vec2 kTop{0.5f, 1.0f};
inline constexpr Vec2 kBottom{0.5f, 0.0f};
inline constexpr Vec2 kTopLeft{0.0f, 1.0f};
inline constexpr Vec2 kTopRight{1.0f, 1.0f};
inline constexpr Vec2 kBottomLeft{0.0f, 0.0f};
inline constexpr Vec2 kBottomRight{1.0f, 0.0f};
inline constexpr Vec2 kLeft{0.0f, 0.5f};
inline constexpr Vec2 kRight{1.0f, 0.5f};

// The game's UI palette.
inline constexpr Color kPanelDark{0.06f, 0.07f, 0.12f, 0.92f};
inline constexpr Color kAccent{0.10f, 0.75f, 1.0f, 1.0f};
inline constexpr Color kButton{0.14f, 0.18f, 0.30f, 1.0f};

// The least a touch must find of a control each way, in canvas units: 45 CSS pixels where the canvas
// fills a phone 360 pixels wide, 34 on a 320x480 one.
inline constexpr float kThumb = 136;

// A root canvas (draws above the world, in `order`).
Entity* canvas(Scene& s, const std::string& name, int order = 0);
// A panel stretched over its parent (inset by `margin` units); transparent unless `color` is given.
Entity* panel(Scene& s, const std::string& name, Entity* parent, Color color = Color::clear(),
              float margin = 0, const std::string& spriteName = "panel");
// A rectangle at `anchor` + `pos` with `size`.
Entity* node(Scene& s, const std::string& name, Entity* parent, Vec2 anchor, Vec2 pos, Vec2 size);
Text* text(Scene& s, const std::string& name, Entity* parent, const std::string& value, int fontSize,
           Vec2 anchor, Vec2 pos, Vec2 size, Color color = Color::white(),
           TextAlign align = TextAlign::Center);
Image* image(Scene& s, const std::string& name, Entity* parent, const std::string& spriteName, Vec2 anchor,
             Vec2 pos, Vec2 size, Color color = Color::white());
// A button with a background image and a centred label child named NAME + "Text".
Button* button(Scene& s, const std::string& name, Entity* parent, const std::string& label, Vec2 anchor,
               Vec2 pos, Vec2 size, Color color = kButton, int fontSize = 52,
               const std::string& spriteName = "button");
// A button showing an icon only.
Button* iconButton(Scene& s, const std::string& name, Entity* parent, const std::string& spriteName,
                   Vec2 anchor, Vec2 pos, Vec2 size, Color color = Color::white());
Slider* slider(Scene& s, const std::string& name, Entity* parent, float minValue, float maxValue, Vec2 anchor,
               Vec2 pos, Vec2 size);

// Lets a touch find `control` at least kThumb each way around its middle: a clear child that takes the
// touch where the control's picture is smaller (nothing changes where it is big enough). Buttons made
// here have it already; a toggle made by hand needs it.
void thumbArea(Scene& s, Entity& control);

// Makes `b` run the public action `action` of `target` when clicked.
void onClick(Button* b, Component* target, const std::string& action);
// Makes `b` show (or hide) `e` when clicked.
void onClickShow(Button* b, Entity* e, bool show = true);

}  // namespace vel::ui
