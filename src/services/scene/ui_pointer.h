// Pointer events on the UI model: which widget is under a point, press feedback, clicks and drag
// scrolling. Shared by every backend so that a touch does the same thing in the window and in a replay.
#pragma once

#include <array>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "services/device/input.h"

namespace vel {

class Core;
class Entity;
class Scene;

// One visible UI entity as drawn: its rectangle in canvas units (scroll offsets applied) and the part of
// the canvas it may paint (the intersection of the scroll views around it).
struct UiNode {
    Entity* entity = nullptr;
    Rect rect;
    Rect clip;
};

// Receives the visible UI entities in draw order.
class UiVisitor {
  public:
    virtual ~UiVisitor() = default;
    // Called before the entity's children; returning false skips them.
    virtual bool enter(const UiNode& node) = 0;
    // Called after the entity's children.
    virtual void leave(const UiNode& /*node*/) {}
};

// Walks the UI of a scene: root canvases by sorting order (creation order among equals), then each
// canvas's tree in sibling order, skipping inactive entities.
class UiWalker {
  public:
    void walk(const Scene& scene, UiVisitor& visitor);

  private:
    struct RootCanvas {
        Entity* entity;
        int order;
    };
    std::vector<RootCanvas> canvases_;  // reused: no allocation per frame once warm
};

// A child's rectangle inside its parent's rectangle, from its anchors, pivot, position and size.
Rect childRect(const Rect& parent, const Entity& child);
// Intersection of two rectangles (empty rectangles have zero width or height).
Rect intersect(const Rect& a, const Rect& b);

// Topmost pointer target under `p`: the last Button, Toggle or raycast-target Image drawn there.
// `handler` is the Button/Toggle entity that receives its events (it or its nearest ancestor having one,
// or null), `scroller` the nearest enclosing entity with a ScrollRect (or null).
struct UiHit {
    Entity* target = nullptr;
    Entity* handler = nullptr;
    Entity* scroller = nullptr;
};
UiHit uiRaycast(const Scene& scene, Vec2 canvasPoint, UiWalker& walker);

// Delivers pointer down / move / up to the UI: Button::pressed while held, onPress on down, onRelease
// on up (of the last pointer holding it: several fingers may hold one button), onClick (or a Toggle's
// switch) on up over the same control, and horizontal drag scrolling of a
// ScrollRect (a drag past a few units takes the pointer away from the button under it, without a click).
class UiPointer {
  public:
    // Canvas units a pointer must travel before a drag starts.
    static constexpr float kDragThreshold = 18;

    // Works on the scene of `owner` (null: the current engine's).
    explicit UiPointer(Core* owner = nullptr) : owner_(owner) {}

    void down(int id, Vec2 canvasPoint);
    void move(int id, Vec2 canvasPoint);
    void up(int id, Vec2 canvasPoint);
    // Lets go without a click (touch cancelled, focus lost).
    void cancel(int id);
    // A pointer put down on a named control (its Button, else Toggle), wherever it is drawn: for scripts
    // that name the control instead of a point. It stays down until upOn the same control (frames do not
    // lift it); false when every pointer is in use.
    bool downOn(Entity& control);
    // Lifts the pointer that downOn put on `control` (its release actions), with `click` its click (no
    // hit test: the script named the control). Nothing when no such pointer is down.
    void upOn(Entity& control, bool click);
    void cancelAll();
    // Horizontal wheel/track-pad scroll over the view under `canvasPoint`; `dx` in canvas units.
    void scroll(Vec2 canvasPoint, float dx);
    // Feeds one frame of touches (screen pixels): began → down, moved/stationary → move, ended → up,
    // cancelled or gone → cancel. The same touches the game sees, so replays press the same buttons.
    void feed(const Touch* touches, int count, Vec2 screenSize);
    // The same for the touches of `input`.
    void feed(const Input& input, Vec2 screenSize);
    // True while any pointer holds a button or drags a view.
    bool busy() const;

  private:
    struct Pointer {
        int id = 0;
        bool down = false;
        bool dragging = false;
        bool eligibleForClick = false;
        bool named = false;  // put down by downOn: not a finger of the touches fed each frame
        Vec2 start, last;
        Handle<Entity> pressed;   // the control pressed on down
        Handle<Entity> scroller;  // the view a drag scrolls
    };
    Pointer* find(int id);
    Pointer* slot(int id);
    // Presses `handler` (the control under the pointer, or null) with `p`.
    void press(Pointer& p, Entity* handler);
    // `at` null: the click needs no hit test.
    void release(Pointer& p, bool click, const Vec2* at);
    // True when a pointer other than `p` holds `control` down.
    bool heldByAnother(const Pointer& p, const Entity* control) const;
    Scene* scene() const;

    std::array<Pointer, Input::kMaxTouches + 1> pointers_{};
    UiWalker walker_;
    Core* owner_;
};

}  // namespace vel
