/*
 * Touches become presses, clicks and scroll drags on the UI tree. Walk lays out the active
 * canvases in drawing order, and uiRaycast uses it to find the topmost control and scroll view
 * under a point. UiPointer keeps a slot for each held finger or directly held control, from down
 * or downOn until release. Positions are in canvas units, which feed computes from screen pixels.
 * Callbacks run from copies of their lists, because they may change the lists.
 */
#include "services/scene/ui_pointer.h"

#include <algorithm>
#include <cmath>

#include "engine/core.h"
#include "engine/entity.h"
#include "engine/scene.h"
#include "services/scene/ui.h"

namespace vel {

namespace {

// Serves as the starting parent and clip of each walk, and as the canvas size that feed scales
// touches to.
constexpr Rect kCanvasRect{0, 0, 1080, 1920};

// The scroll view around the entities being visited, for the content's offset.
struct ScrollContext {
    // Null outside a scroll view; viewRect is read only when this is set.
    const ScrollRect* view = nullptr;
    Rect viewRect;
};

}  // namespace

// The anchors span a box inside the parent, sizeDelta is added to that box's size, and the pivot
// is the point that anchoredPosition moves. In a 1080x1920 parent at the origin, anchors and pivot
// at 0.5, position (0, 100) and size 200x80 put the pivot at (540, 1060) and the rectangle at
// (440, 1020).
Rect childRect(const Rect& p, const Entity& child) {
    const RectTransform& r = child.rect;
    const float ax0 = p.x + p.width * r.anchorMin.x, ay0 = p.y + p.height * r.anchorMin.y;
    const float ax1 = p.x + p.width * r.anchorMax.x, ay1 = p.y + p.height * r.anchorMax.y;
    const float w = (ax1 - ax0) + r.sizeDelta.x, h = (ay1 - ay0) + r.sizeDelta.y;
    const float px = ax0 + (ax1 - ax0) * r.pivot.x + r.anchoredPosition.x;
    const float py = ay0 + (ay1 - ay0) * r.pivot.y + r.anchoredPosition.y;
    return {px - w * r.pivot.x, py - h * r.pivot.y, w, h};
}

Rect intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that don't overlap give a size of 0 rather than a negative one.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// ---- walking -------------------------------------------------------------------------------------

namespace {

// Depth first: a parent is entered before its children and siblings go in list order, so a node
// entered later lies on top of earlier ones.
class Walk {
  public:
    explicit Walk(UiVisitor& v) : v_(v) {}

    void visit(Entity& e, const Rect& parentRect, const Rect& clip, const ScrollContext& scroll) {
        // An inactive or dying entity drops its whole subtree.
        if (!e.activeSelf() || e.destroyPending()) return;
        Rect rect;
        if (auto* c = e.getComponent<Canvas>()) {
            rect = {0, 0, c->referenceResolution.x, c->referenceResolution.y};
        } else {
            rect = childRect(parentRect, e);
        }
        if (scroll.view && scroll.view->content.get() == &e) {
            // The view places its content by the normalised position: 0 = left edges meet, 1 = right.
            const float travel = std::max(0.0f, rect.width - scroll.viewRect.width);
            // Content 1600 wide in a view 1000 wide has 600 to travel, so position 0.5 shifts it
            // 300 to the left. Content narrower than the view has no travel and stays at the left
            // edge.
            const float pos = std::clamp(scroll.view->horizontalNormalizedPosition, 0.0f, 1.0f);
            // Set before the node is handed out and before the children are laid out, so they all
            // move with the content. Only x is replaced; y keeps its layout.
            rect.x = scroll.viewRect.x - pos * travel;
        }
        const UiNode node{&e, rect, clip};
        // A visitor that returns false skips the children and gets no leave call for this node.
        if (!v_.enter(node)) return;
        Rect childClip = clip;
        ScrollContext inner = scroll;
        if (auto* sr = e.getComponent<ScrollRect>()) {
            // Only the descendants are cut to the view; the view's own node keeps the outer clip.
            // Nested views narrow the clip further, and the innermost one takes over the scroll
            // context.
            childClip = intersect(clip, rect);
            inner = {sr, rect};
        }
        // Index loop: a visitor never changes the tree, but stay safe against a stale size.
        const auto& kids = e.children();
        for (size_t i = 0; i < kids.size(); ++i) visit(*kids[i], rect, childClip, inner);
        v_.leave(node);
    }

  private:
    UiVisitor& v_;
};

}  // namespace

void UiWalker::walk(const Scene& scene, UiVisitor& visitor) {
    // The list outlives the call, so the canvases of the previous walk must go first.
    canvases_.clear();
    for (Entity* e : scene.entities()) {
        if (e->destroyPending() || e->parent() || !e->activeSelf()) continue;
        if (const Canvas* c = e->getComponent<Canvas>()) canvases_.push_back({e, c->sortingOrder});
    }
    // The sort is stable, so canvases with equal sortingOrder keep their scene order and the one
    // on top doesn't change between walks.
    std::stable_sort(canvases_.begin(), canvases_.end(),
                     [](const RootCanvas& a, const RootCanvas& b) { return a.order < b.order; });
    Walk w(visitor);
    for (const RootCanvas& c : canvases_) w.visit(*c.entity, kCanvasRect, kCanvasRect, ScrollContext{});
}

// ---- hit testing ---------------------------------------------------------------------------------

namespace {

class RaycastVisitor : public UiVisitor {
  public:
    explicit RaycastVisitor(Vec2 p) : p_(p) {}
    bool enter(const UiNode& n) override {
        if (!n.clip.contains(p_)) return true;  // children may not paint here either, but keep walking
        if (!n.rect.contains(p_)) return true;
        const Entity& e = *n.entity;
        // Counts the nodes that contain the point. Later nodes overwrite earlier results, so the
        // last one recorded is the topmost.
        ++order_;
        // A control is a target even when it isn't interactable, so it still covers what lies
        // behind it.
        bool target = e.getComponent<Button>() || e.getComponent<Toggle>();
        if (!target)
            if (auto* img = e.getComponent<Image>()) target = img->raycastTarget && img->enabled;
        if (target) hit = n.entity, hitOrder = order_;
        // A scroll view takes drags anywhere inside it, also where none of its content is.
        if (e.getComponent<ScrollRect>()) view = n.entity, viewOrder = order_;
        return true;
    }
    Entity* hit = nullptr;
    Entity* view = nullptr;
    int hitOrder = 0, viewOrder = 0;

  private:
    Vec2 p_;
    int order_ = 0;
};

}  // namespace

UiHit uiRaycast(const Scene& scene, Vec2 p, UiWalker& walker) {
    RaycastVisitor v(p);
    walker.walk(scene, v);
    UiHit h;
    // A view entered at 5 with the last target at 3 covers that target. When the view is itself
    // the target both numbers are equal, and the climb below finds it, since it starts at the hit
    // entity.
    if (v.view && v.viewOrder > v.hitOrder) {
        // Nothing of the view's content is under the point, and nothing above the view either.
        h.scroller = v.view;
        return h;
    }
    h.target = v.hit;
    // Handler and scroller are looked up separately, each the nearest at or above the target. An
    // image inside a button therefore leads to the button, and a button inside a view also gives
    // the view, so that a press can turn into a drag.
    for (Entity* e = v.hit; e; e = e->parent()) {
        if (!h.handler && (e->getComponent<Button>() || e->getComponent<Toggle>())) h.handler = e;
        if (!h.scroller && e->getComponent<ScrollRect>()) h.scroller = e;
    }
    return h;
}

// ---- pointers ------------------------------------------------------------------------------------

Scene* UiPointer::scene() const {
    if (owner_) return owner_->scene();
    return Core::exists() ? core().scene() : nullptr;
}

UiPointer::Pointer* UiPointer::find(int id) {
    // Slots taken by downOn have no finger, so their id must not match one.
    for (auto& p : pointers_)
        if (p.down && !p.named && p.id == id) return &p;
    return nullptr;
}

UiPointer::Pointer* UiPointer::slot(int id) {
    if (Pointer* p = find(id)) return p;
    for (auto& p : pointers_)
        if (!p.down) {
            // The slot is wiped but not marked down; that is left to the caller once it knows
            // there is a scene to press in. Null means that all slots are in use, and the press is
            // dropped.
            p = Pointer{};
            p.id = id;
            return &p;
        }
    return nullptr;
}

void UiPointer::down(int id, Vec2 at) {
    // A second down for a held finger counts as a move, so onPress doesn't run twice.
    if (find(id)) {
        move(id, at);
        return;
    }
    Pointer* p = slot(id);
    Scene* s = scene();
    if (!p || !s) return;
    p->down = true;
    // start stays fixed to measure the drag threshold, while last follows each move to give the
    // scroll step.
    p->start = p->last = at;
    const UiHit hit = uiRaycast(*s, at, walker_);
    p->scroller = hit.scroller;
    press(*p, hit.handler);
}

void UiPointer::press(Pointer& p, Entity* handler) {
    // Set for a disabled button too; Button::click checks again at release, so such a press ends
    // without a click.
    p.eligibleForClick = handler != nullptr;
    if (!handler) return;
    p.pressed = handler;
    if (auto* b = handler->getComponent<Button>()) {
        if (!b->interactable || !b->isActiveAndEnabled()) return;
        b->pressed = true;
        auto actions = b->onPress;  // an action may rebuild the list
        for (auto& a : actions)
            if (a) a();
    }
}

// Presses a control directly, without a position or a hit test. Returns false only when no slot is
// free.
bool UiPointer::downOn(Entity& control) {
    for (auto& p : pointers_)
        if (p.down && p.named && p.pressed.get() == &control) return true;  // already held there
    for (auto& p : pointers_)
        if (!p.down) {
            p = Pointer{};
            p.down = true;
            p.named = true;
            press(p, &control);
            return true;
        }
    return false;
}

void UiPointer::upOn(Entity& control, bool click) {
    // No position is passed, so a click here needs no hit test on release.
    for (auto& p : pointers_)
        if (p.down && p.named && p.pressed.get() == &control) return release(p, click, nullptr);
}

void UiPointer::move(int id, Vec2 at) {
    Pointer* p = find(id);
    // A move from an unknown finger starts a press, which picks up a finger whose start was not
    // seen.
    if (!p) {
        down(id, at);
        return;
    }
    Entity* view = p->scroller.get();
    const bool wasDragging = p->dragging;
    if (view && !p->dragging) {
        const float dx = at.x - p->start.x, dy = at.y - p->start.y;
        // Measured from the start of the press, so a slow drag in small steps also gets past the
        // threshold.
        if (std::sqrt(dx * dx + dy * dy) > kDragThreshold) {
            p->dragging = true;
            if (auto* sr = view->getComponent<ScrollRect>()) sr->dragging = true;
            // The drag takes the pointer: the button under it is let go without a click (unless
            // another finger still holds it).
            if (Entity* pressed = p->pressed.get(); pressed && !heldByAnother(*p, pressed)) {
                if (auto* b = pressed->getComponent<Button>(); b && b->pressed) {
                    b->pressed = false;
                    auto actions = b->onRelease;
                    for (auto& a : actions)
                        if (a) a();
                }
            }
            // With the control forgotten, the final release neither lets it go again nor clicks
            // it.
            p->pressed.reset();
            p->eligibleForClick = false;
        }
    }
    // The view follows the pointer from where the drag began.
    if (wasDragging && view) {
        if (auto* sr = view->getComponent<ScrollRect>()) {
            const float viewW = uiRect(*view).width;
            const float contentW = sr->content ? uiRect(*sr->content.get()).width : viewW;
            if (contentW > viewW) {
                // Dividing by the travel keeps the content under the finger. With a view of 1000
                // and content of 1600, moving 60 to the left adds 60 / 600 = 0.1 to the position.
                sr->horizontalNormalizedPosition = std::clamp(
                    sr->horizontalNormalizedPosition - (at.x - p->last.x) / (contentW - viewW), 0.0f, 1.0f);
            }
        }
    }
    p->last = at;
}

bool UiPointer::heldByAnother(const Pointer& p, const Entity* control) const {
    // Slots held through downOn count as well, so a finger and a direct press can share one
    // button.
    for (const auto& q : pointers_)
        if (&q != &p && q.down && q.pressed.get() == control) return true;
    return false;
}

void UiPointer::release(Pointer& p, bool click, const Vec2* at) {
    if (Entity* view = p.dragging ? p.scroller.get() : nullptr)
        if (auto* sr = view->getComponent<ScrollRect>()) sr->dragging = false;
    Entity* pressed = p.pressed.get();
    const bool eligible = p.eligibleForClick;
    const bool stillHeld = pressed && heldByAnother(p, pressed);
    // What is needed has been copied out, so the slot is freed before any callback runs; a
    // callback that starts a new press can use it.
    p = Pointer{};
    if (!pressed) return;
    if (auto* b = pressed->getComponent<Button>(); b && !stillHeld) {
        // Let go only when the last finger on it comes off (two thumbs may hold one arrow).
        const bool wasPressed = b->pressed;
        b->pressed = false;
        if (wasPressed) {
            auto actions = b->onRelease;
            for (auto& a : actions)
                if (a) a();
        }
    }
    if (!click || !eligible) return;
    if (at) {
        // A click needs the release over the control that was pressed.
        Scene* s = scene();
        // The hit test comes after onRelease, so it sees the UI as those callbacks left it.
        if (!s || uiRaycast(*s, *at, walker_).handler != pressed) return;
    }
    if (auto* b = pressed->getComponent<Button>()) {
        b->click();
    } else if (auto* t = pressed->getComponent<Toggle>()) {
        t->click();
    }
}

void UiPointer::up(int id, Vec2 at) {
    if (Pointer* p = find(id)) release(*p, true, &at);
}

void UiPointer::cancel(int id) {
    if (Pointer* p = find(id)) release(*p, false, nullptr);
}

void UiPointer::cancelAll() {
    for (auto& p : pointers_)
        if (p.down) release(p, false, nullptr);
}

// Scrolls the view under a point without a press. A positive dx moves towards the right end, the
// opposite sign to a finger drag, and is in canvas units.
void UiPointer::scroll(Vec2 at, float dx) {
    Scene* s = scene();
    if (!s) return;
    Entity* view = uiRaycast(*s, at, walker_).scroller;
    if (!view) return;
    auto* sr = view->getComponent<ScrollRect>();
    if (!sr) return;
    const float viewW = uiRect(*view).width;
    const float contentW = sr->content ? uiRect(*sr->content.get()).width : viewW;
    if (contentW > viewW)
        sr->horizontalNormalizedPosition =
            std::clamp(sr->horizontalNormalizedPosition + dx / (contentW - viewW), 0.0f, 1.0f);
}

void UiPointer::feed(const Touch* touches, int count, Vec2 screenSize) {
    // On a 540x960 screen both factors are 2, so a touch at (270, 480) lands on the canvas centre
    // (540, 960). An empty screen size leaves positions unscaled.
    const float sx = screenSize.x > 0 ? kCanvasRect.width / screenSize.x : 1.0f;
    const float sy = screenSize.y > 0 ? kCanvasRect.height / screenSize.y : 1.0f;
    // Pointers whose finger is no longer reported are let go without a click.
    for (auto& p : pointers_) {
        // Slots held through downOn have no finger to be reported and stay until upOn or
        // cancelAll.
        if (!p.down || p.named) continue;
        bool present = false;
        // The phase doesn't matter here: an ended touch is still in the list, so it survives to
        // reach up below and can click.
        for (int i = 0; i < count; ++i) present = present || touches[i].fingerId == p.id;
        if (!present) release(p, false, nullptr);
    }
    for (int i = 0; i < count; ++i) {
        const Touch& t = touches[i];
        const Vec2 at{t.position.x * sx, t.position.y * sy};
        switch (t.phase) {
            case TouchPhase::Began:
                down(t.fingerId, at);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                // Stationary touches come here too, so a finger that is already resting when first
                // reported still gets its press.
                move(t.fingerId, at);
                break;
            case TouchPhase::Ended:
                up(t.fingerId, at);
                break;
            case TouchPhase::Canceled:
                cancel(t.fingerId);
                break;
        }
    }
}

void UiPointer::feed(const Input& input, Vec2 screenSize) {
    std::array<Touch, Input::kMaxTouches> t;
    const int n = std::min(input.touchCount(), Input::kMaxTouches);
    for (int i = 0; i < n; ++i) t[static_cast<size_t>(i)] = input.getTouch(i);
    feed(t.data(), n, screenSize);
}

bool UiPointer::busy() const {
    // Controls held through downOn count as busy too.
    for (const auto& p : pointers_)
        if (p.down) return true;
    return false;
}

}  // namespace vel
