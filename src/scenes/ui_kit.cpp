/*
 * Assembles UI controls by creating entities in the given scene, placing their rectangles and
 * adding components. Fixed-size controls all start from node, while panels and button labels
 * stretch over their parent instead. Both kinds of button are an image with a Button on the same
 * entity, finished by thumbArea, which widens the touch target if needed. A new button has no
 * action until onClick or onClickShow adds one. Nothing is remembered between calls, so callers
 * keep the returned pointer for later changes.
 */
#include "scenes/ui_kit.h"

#include <algorithm>

#include "engine/actions.h"
#include "engine/entity.h"
#include "services/scene/render.h"

namespace vel::ui {

Entity* canvas(Scene& s, const std::string& name, int order) {
    Entity* e = s.createEntity(name);
    e->addComponent<Canvas>()->sortingOrder = order;
    return e;
}

Entity* panel(Scene& s, const std::string& name, Entity* parent, Color color, float margin,
              const std::string& spriteName) {
    Entity* e = s.createEntity(name, parent);
    // With the anchors at opposite corners, the size is a difference from the parent's: a margin
    // of 20 gives -40 each way, so a parent 1080 wide yields a panel 1040 wide.
    layout(*e, {0, 0}, {1, 1}, {0, 0}, {-2 * margin, -2 * margin});
    // A colour with zero alpha adds no Image at all, leaving a pure layout container; spriteName
    // is then ignored.
    if (color.a > 0) {
        Image* img = e->addComponent<Image>();
        img->sprite = sprite(spriteName);
        img->color = color;
    }
    return e;
}

Entity* node(Scene& s, const std::string& name, Entity* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
    Entity* e = s.createEntity(name, parent);
    // Both anchors are the same point, so size is the real size whatever the parent measures.
    // thumbArea depends on this.
    layout(*e, anchor, anchor, pos, size);
    return e;
}

Text* text(Scene& s, const std::string& name, Entity* parent, const std::string& value, int fontSize,
           Vec2 anchor, Vec2 pos, Vec2 size, Color color, TextAlign align) {
    Entity* e = node(s, name, parent, anchor, pos, size);
    Text* t = e->addComponent<Text>();
    t->text = value;
    t->fontSize = fontSize;
    t->color = color;
    t->align = align;
    return t;
}

Image* image(Scene& s, const std::string& name, Entity* parent, const std::string& spriteName, Vec2 anchor,
             Vec2 pos, Vec2 size, Color color) {
    Entity* e = node(s, name, parent, anchor, pos, size);
    Image* img = e->addComponent<Image>();
    img->sprite = sprite(spriteName);
    img->color = color;
    return img;
}

Button* button(Scene& s, const std::string& name, Entity* parent, const std::string& label, Vec2 anchor,
               Vec2 pos, Vec2 size, Color color, int fontSize, const std::string& spriteName) {
    Image* bg = image(s, name, parent, spriteName, anchor, pos, size, color);
    Button* b = bg->entity().addComponent<Button>();
    if (!label.empty()) {
        // The label is a stretched child, so it follows the button's size. The caller gets only
        // the Button; the label has to be reached through its name or the hierarchy.
        Entity* t = s.createEntity(name + "Text", &bg->entity());
        layout(*t, {0, 0}, {1, 1}, {0, 0}, {0, 0});
        Text* txt = t->addComponent<Text>();
        txt->text = label;
        txt->fontSize = fontSize;
    }
    thumbArea(s, bg->entity());
    return b;
}

Button* iconButton(Scene& s, const std::string& name, Entity* parent, const std::string& spriteName,
                   Vec2 anchor, Vec2 pos, Vec2 size, Color color) {
    Image* img = image(s, name, parent, spriteName, anchor, pos, size, color);
    Button* b = img->entity().addComponent<Button>();
    thumbArea(s, img->entity());
    return b;
}

void thumbArea(Scene& s, Entity& control) {
    // Sized from the control's own size (its anchors are a point, as every control here has).
    const Vec2 own = control.rect.sizeDelta;
    // A stretched control is skipped because its sizeDelta is not its size. One that reaches
    // kThumb both ways needs no help; falling short in one is enough to go on.
    if (control.rect.anchorMin != control.rect.anchorMax || (own.x >= kThumb && own.y >= kThumb)) return;
    // Each side is raised on its own: a 210x110 button gets a 210x136 area, and a 100x100 one gets
    // 136x136.
    Entity* area = node(s, control.name + "Touch", &control, {0.5f, 0.5f}, {0, 0},
                        {std::max(own.x, kThumb), std::max(own.y, kThumb)});
    Image* img = area->addComponent<Image>();
    img->sprite = nullptr;
    img->color = Color::clear();  // never drawn: only touches find it
}

Slider* slider(Scene& s, const std::string& name, Entity* parent, float minValue, float maxValue, Vec2 anchor,
               Vec2 pos, Vec2 size) {
    Entity* e = node(s, name, parent, anchor, pos, size);
    Slider* sl = e->addComponent<Slider>();
    sl->minValue = minValue;
    sl->maxValue = maxValue;
    // The slider starts at its minimum, so a caller with a stored value must set it afterwards.
    sl->setValue(minValue);
    return sl;
}

void onClick(Button* b, Component* target, const std::string& action) {
    // Appends, so earlier actions stay bound; binding the same action twice leaves two entries.
    b->onClick.push_back(bindAction(target, action));
}

void onClickShow(Button* b, Entity* e, bool show) {
    // One button can take several of these, for example one call to hide a panel and another to
    // show the next.
    b->onClick.push_back(bindSetActive(e, show));
}

}  // namespace vel::ui
