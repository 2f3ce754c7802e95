// Pointer events on the UI model: hit testing in draw order, press feedback, clicks, drag scrolling, and
// touches reaching the UI through the engine's frame.
#include "services/scene/ui_pointer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/entity.h"
#include "must.h"
#include "runtime/engine.h"
#include "services/scene/ui.h"

namespace vel {
namespace {

// A canvas with: a button "A" at (100..300, 100..300); a button "B" drawn later overlapping A's right
// half; a full-screen "Overlay" image (hidden at first) drawn last; a scroll view "View" (600..1000 x
// 1000..1200) whose 1200-wide content holds a button "Inner" at the content's left end.
struct UiFixture : ::testing::Test {
    std::vector<std::string> events;
    Engine engine;

    Button* button(Scene& s, Entity* parent, const std::string& name, Rect r) {
        Entity* e = s.createEntity(name, parent);
        layout(*e, {0, 0}, {0, 0}, {r.x, r.y}, {r.width, r.height}, {0, 0});
        e->addComponent<Image>();
        Button* b = e->addComponent<Button>();
        b->onPress.push_back([this, name] { events.push_back(name + ".press"); });
        b->onRelease.push_back([this, name] { events.push_back(name + ".release"); });
        b->onClick.push_back([this, name] { events.push_back(name + ".click"); });
        return b;
    }

    void SetUp() override {
        registerScene("test_pointer", [this](Scene& s) {
            Entity* c = s.createEntity("Canvas");
            c->addComponent<Canvas>();
            button(s, c, "A", {100, 100, 200, 200});
            button(s, c, "B", {200, 100, 200, 200});
            Entity* view = s.createEntity("View", c);
            layout(*view, {0, 0}, {0, 0}, {600, 1000}, {400, 200}, {0, 0});
            ScrollRect* sr = view->addComponent<ScrollRect>();
            Entity* content = s.createEntity("Content", view);
            layout(*content, {0, 0}, {0, 1}, {0, 0}, {1200, 0}, {0, 0});
            sr->content = content;
            button(s, content, "Inner", {0, 0, 150, 200});
            Entity* overlay = s.createEntity("Overlay", c);
            layout(*overlay, {0, 0}, {1, 1}, {0, 0}, {0, 0});
            overlay->addComponent<Image>();
            overlay->setActive(false);
        });
        engine.loadSceneNow("test_pointer");
    }

    Entity* find(const char* n) { return testing_support::must(engine.scene()->find(n), n); }
    template <class T>
    T* get(const char* n) {
        return testing_support::must(find(n)->template getComponent<T>(), n);
    }
    UiPointer& ptr() { return engine.pointer; }
    // One frame with `touches` (screen = canvas here).
    void frameWith(std::vector<Touch> touches) {
        engine.input.setTouches(touches.data(), static_cast<int>(touches.size()));
        engine.frame(1.0f / 60);
    }
};

TEST_F(UiFixture, ChildRectsMatchTheLayoutModel) {
    // The walker computes rectangles top-down; they must equal uiRect's for every entity.
    struct Check : UiVisitor {
        int n = 0;
        bool enter(const UiNode& node) override {
            if (node.entity->name == "Content" || node.entity->name == "Inner") return true;  // scrolled
            EXPECT_EQ(node.rect, uiRect(*node.entity)) << node.entity->name;
            ++n;
            return true;
        }
    } check;
    find("Overlay")->setActive(true);
    UiWalker().walk(*engine.scene(), check);
    EXPECT_EQ(check.n, 5);  // Canvas, A, B, View, Overlay
}

TEST_F(UiFixture, TheLastDrawnTargetIsHitAndBlocksWhatIsBelow) {
    UiWalker w;
    struct Case {
        Vec2 at;
        const char* handler;  // null: nothing handles it
        bool overlay;
    } cases[] = {
        {{150, 200}, "A", false},  // A alone
        {{250, 200}, "B", false},  // A and B overlap: B is drawn later
        {{350, 200}, "B", false},
        {{500, 500}, nullptr, false},
        {{150, 200}, nullptr, true},  // the overlay image covers everything, without a handler
        {{650, 1100}, "Inner", false},
        {{900, 1100}, nullptr, false},  // inside the view, beside the content's button
    };
    for (const Case& c : cases) {
        find("Overlay")->setActive(c.overlay);
        const UiHit h = uiRaycast(*engine.scene(), c.at, w);
        const std::string got = h.handler ? h.handler->name : "none";
        EXPECT_EQ(got, c.handler ? c.handler : "none") << c.at.x << "," << c.at.y;
    }
}

TEST_F(UiFixture, ScrolledContentMovesAndIsClippedToItsView) {
    UiWalker w;
    auto* sr = get<ScrollRect>("View");
    sr->horizontalNormalizedPosition = 1;  // the content's right end shows: Inner is 800 units left of it
    EXPECT_EQ(uiRaycast(*engine.scene(), {650, 1100}, w).handler, nullptr);
    // Inner now lies at x = 600 - 800 = -200 .. -50: outside the view, so it takes no pointer there.
    EXPECT_EQ(uiRaycast(*engine.scene(), {-100, 1100}, w).handler, nullptr);
    sr->horizontalNormalizedPosition = 0.25f;  // content left at 600 - 200 = 400: Inner 400..550 is clipped
    EXPECT_EQ(uiRaycast(*engine.scene(), {500, 1100}, w).handler, nullptr);
    sr->horizontalNormalizedPosition = 0.1f;  // content left at 520: Inner visible from 600 to 670
    EXPECT_EQ(uiRaycast(*engine.scene(), {650, 1100}, w).handler, find("Inner"));
}

TEST_F(UiFixture, PressReleaseAndClick) {
    Button* a = get<Button>("A");
    ptr().down(0, {150, 200});
    EXPECT_TRUE(a->pressed);
    ptr().up(0, {160, 210});
    EXPECT_FALSE(a->pressed);
    EXPECT_EQ(events, (std::vector<std::string>{"A.press", "A.release", "A.click"}));

    // Let go elsewhere: released, not clicked.
    events.clear();
    ptr().down(0, {150, 200});
    ptr().up(0, {500, 500});
    EXPECT_EQ(events, (std::vector<std::string>{"A.press", "A.release"}));

    // Let go over another button: no click on either.
    events.clear();
    ptr().down(0, {150, 200});
    ptr().up(0, {350, 200});
    EXPECT_EQ(events, (std::vector<std::string>{"A.press", "A.release"}));
}

TEST_F(UiFixture, ADisabledOrHiddenButtonIgnoresThePointer) {
    Button* a = get<Button>("A");
    a->interactable = false;
    ptr().down(0, {150, 200});
    EXPECT_FALSE(a->pressed);
    ptr().up(0, {150, 200});
    EXPECT_TRUE(events.empty());
    a->interactable = true;
    find("A")->setActive(false);
    ptr().down(0, {150, 200});
    ptr().up(0, {150, 200});
    EXPECT_TRUE(events.empty());
}

TEST_F(UiFixture, TwoFingersHoldTwoButtons) {
    ptr().down(0, {150, 200});
    ptr().down(1, {350, 200});
    EXPECT_TRUE(get<Button>("A")->pressed);
    EXPECT_TRUE(get<Button>("B")->pressed);
    ptr().up(1, {350, 200});
    EXPECT_TRUE(get<Button>("A")->pressed);
    EXPECT_EQ(events, (std::vector<std::string>{"A.press", "B.press", "B.release", "B.click"}));
}

TEST_F(UiFixture, DraggingScrollsTheViewAndCancelsTheClick) {
    auto* sr = get<ScrollRect>("View");
    ptr().down(0, {650, 1100});
    EXPECT_EQ(events, (std::vector<std::string>{"Inner.press"}));
    ptr().move(0, {645, 1100});  // under the threshold: still a press
    EXPECT_FLOAT_EQ(sr->horizontalNormalizedPosition, 0);
    ptr().move(0, {610, 1100});  // past it: the drag takes over
    EXPECT_EQ(events, (std::vector<std::string>{"Inner.press", "Inner.release"}));
    ptr().move(0, {450, 1100});  // 160 units left from where the drag began, over 800 units of travel
    EXPECT_NEAR(sr->horizontalNormalizedPosition, 160.0f / 800.0f, 1e-5);
    ptr().move(0, {-2000, 1100});
    EXPECT_FLOAT_EQ(sr->horizontalNormalizedPosition, 1);  // clamped at the right end
    ptr().up(0, {-2000, 1100});
    EXPECT_EQ(events.size(), 2u);  // no click after a drag
}

TEST_F(UiFixture, ADragThatStartsBesideTheContentStillScrollsTheView) {
    // (900, 1100) is inside the view where no content takes the pointer; (500, 500) is outside it.
    UiWalker w;
    EXPECT_EQ(uiRaycast(*engine.scene(), {900, 1100}, w).scroller, find("View"));
    EXPECT_EQ(uiRaycast(*engine.scene(), {500, 500}, w).scroller, nullptr);
    // Something drawn over the view takes the point from it.
    find("Overlay")->setActive(true);
    EXPECT_EQ(uiRaycast(*engine.scene(), {900, 1100}, w).scroller, nullptr);
    find("Overlay")->setActive(false);

    auto* sr = get<ScrollRect>("View");
    ptr().down(0, {900, 1100});
    ptr().move(0, {860, 1100});
    EXPECT_TRUE(sr->dragging);
    ptr().move(0, {780, 1100});
    EXPECT_NEAR(sr->horizontalNormalizedPosition, 80.0f / 800.0f, 1e-5);
    ptr().up(0, {780, 1100});
    EXPECT_FALSE(sr->dragging);
    EXPECT_TRUE(events.empty());
}

TEST_F(UiFixture, ToggleFlipsOnClick) {
    Entity* c = find("Canvas");
    Entity* t = engine.scene()->createEntity("T", c);
    layout(*t, {0, 0}, {0, 0}, {100, 1500}, {100, 100}, {0, 0});
    Toggle* tg = t->addComponent<Toggle>();
    ptr().down(0, {150, 1550});
    ptr().up(0, {150, 1550});
    EXPECT_TRUE(tg->isOn);
    ptr().down(0, {150, 1550});
    ptr().up(0, {150, 1550});
    EXPECT_FALSE(tg->isOn);
}

TEST_F(UiFixture, TouchesReachTheUiThroughTheFrame) {
    frameWith({{0, {150, 200}, TouchPhase::Began}});
    EXPECT_TRUE(get<Button>("A")->pressed);
    frameWith({{0, {150, 200}, TouchPhase::Stationary}});
    frameWith({{0, {150, 200}, TouchPhase::Ended}});
    frameWith({});
    EXPECT_EQ(events, (std::vector<std::string>{"A.press", "A.release", "A.click"}));

    // A finger that vanishes without ending lets go without a click.
    events.clear();
    frameWith({{0, {150, 200}, TouchPhase::Began}});
    frameWith({});
    EXPECT_EQ(events, (std::vector<std::string>{"A.press", "A.release"}));

    // A cancelled touch does the same; a repeated "began" is the same finger staying down.
    events.clear();
    frameWith({{0, {150, 200}, TouchPhase::Began}});
    frameWith({{0, {150, 200}, TouchPhase::Began}});
    frameWith({{0, {150, 200}, TouchPhase::Canceled}});
    EXPECT_EQ(events, (std::vector<std::string>{"A.press", "A.release"}));
}

TEST_F(UiFixture, ScreenPixelsScaleToTheCanvas) {
    engine.screen.width = 540;
    engine.screen.height = 960;
    frameWith({{0, {75, 100}, TouchPhase::Began}});  // canvas (150, 200)
    frameWith({{0, {75, 100}, TouchPhase::Ended}});
    EXPECT_EQ(events, (std::vector<std::string>{"A.press", "A.release", "A.click"}));
}

}  // namespace
}  // namespace vel
