// Front-end units: the percent text, the safe-area event, and the wiring of the scene "mainmenu".
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/entity.h"
#include "engine/reflect.h"
#include "frontend/garage_ui_manager.h"
#include "frontend/menu_ui_manager.h"
#include "frontend/percent_text.h"
#include "frontend/safe_area_detection.h"
#include "frontend/safe_area_panel.h"
#include "services/scene/ui.h"
#include "state/game_data.h"
#include "state/keys.h"

namespace vel {
namespace {

TEST(PercentText, FixedInvariantForm) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.75, "75.00 %"},
        {1.0 / 3.0, "33.33 %"},
        {2.0 / 3.0, "66.67 %"},
        {0.0, "0.00 %"},
        {1.0, "100.00 %"},
        {10.0, "1,000.00 %"},
        {12345.678, "1,234,567.80 %"},
        {2147483647.0, "214,748,364,700.00 %"},
        {-0.25, "-25.00 %"},
        {-0.0, "0.00 %"},
        {-0.00001, "0.00 %"},  // rounds to zero: no sign
        {0.12125, "12.13 %"},  // an exact tie in binary rounds away from zero
        {0.99999, "100.00 %"},
        {9.999999, "1,000.00 %"},  // the carry adds a digit group
        {nan, "0.00 %"},           // nothing fired, nothing destroyed
        {inf, "\u2014"},           // destroyed without a shot (an edited save)
        {-inf, "\u2014"},
        {1e307, "\u2014"},  // too large to show as a percentage
    };
    for (const auto& c : cases) EXPECT_EQ(percentText(c.value), c.text) << "value " << c.value;
}

// A component that records what the safe-area event tells it.
class Listener : public Behaviour {
    VEL_COMPONENT(Listener)
  public:
    void a(Rect r) { record('a', r); }
    void b(Rect r) { record('b', r); }
    void record(char method, Rect r) {
        std::string s(1, method);
        s += std::to_string(static_cast<int>(r.width));
        seen.push_back(s);
    }
    std::vector<std::string> seen;
};

TEST(SafeAreaEvent, EqualityIsSameMethodOnSameComponent) {
    Listener one, two;
    using Ev = SafeAreaDetection::SafeAreaChanged;
    Ev ev;
    ev += Ev::bind<&Listener::a>(&one);
    ev += Ev::bind<&Listener::b>(&one);
    ev += Ev::bind<&Listener::a>(&two);
    EXPECT_TRUE(Ev::bind<&Listener::a>(&one) == Ev::bind<&Listener::a>(&one));
    EXPECT_FALSE(Ev::bind<&Listener::a>(&one) == Ev::bind<&Listener::b>(&one));
    EXPECT_FALSE(Ev::bind<&Listener::a>(&one) == Ev::bind<&Listener::a>(&two));

    ev.invoke({0, 0, 7, 1});
    EXPECT_EQ(one.seen, (std::vector<std::string>{"a7", "b7"}));
    EXPECT_EQ(two.seen, (std::vector<std::string>{"a7"}));

    ev -= Ev::bind<&Listener::a>(&one);  // a fresh callback removes the earlier subscription
    ev -= Ev::bind<&Listener::b>(&two);  // never subscribed: nothing happens
    EXPECT_EQ(ev.subscriberCount(), 2u);
    ev.invoke({0, 0, 8, 1});
    EXPECT_EQ(one.seen, (std::vector<std::string>{"a7", "b7", "b8"}));
    EXPECT_EQ(two.seen, (std::vector<std::string>{"a7", "a8"}));
}

TEST(SafeAreaEvent, GoneTargetIsSkipped) {
    using Ev = SafeAreaDetection::SafeAreaChanged;
    Ev ev;
    Listener kept;
    {
        Listener gone;
        ev += Ev::bind<&Listener::a>(&gone);
        ev += Ev::bind<&Listener::a>(&kept);
    }
    ev.invoke({0, 0, 3, 1});
    EXPECT_EQ(kept.seen, (std::vector<std::string>{"a3"}));
}

// A detector and one fitted panel; a screen without size keeps the panel's last fit (no NaN anchors).
TEST(SafeAreaPanelFit, FollowsChangesAndSurvivesAZeroSizedScreen) {
    registerScene("safe-area-test", [](Scene& s) {
        s.createEntity("Detector")->addComponent<SafeAreaDetection>();
        s.createEntity("Panel")->addComponent<SafeAreaPanel>();
    });
    Engine e;
    e.screen.width = 1000;
    e.screen.height = 2000;
    e.screen.safeArea = {0, 100, 1000, 1800};
    e.loadSceneNow("safe-area-test");
    Entity* panel = e.scene()->find("Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->rect.anchorMin, (Vec2{0, 0.05f}));
    EXPECT_EQ(panel->rect.anchorMax, (Vec2{1, 0.95f}));

    e.screen.width = 0;
    e.screen.height = 0;
    e.screen.safeArea = {0, 0, 0, 0};
    e.frame(1.0f / 60);
    EXPECT_EQ(panel->rect.anchorMin, (Vec2{0, 0.05f}));
    EXPECT_EQ(panel->rect.anchorMax, (Vec2{1, 0.95f}));

    e.screen.width = 1000;
    e.screen.height = 2000;
    e.screen.safeArea = {100, 0, 800, 2000};
    e.frame(1.0f / 60);
    EXPECT_EQ(panel->rect.anchorMin, (Vec2{0.1f, 0}));
    EXPECT_EQ(panel->rect.anchorMax, (Vec2{0.9f, 1}));
    EXPECT_EQ(SafeAreaDetection::OnSafeAreaChanged.subscriberCount(), 1u);
    e.loadSceneNow("safe-area-test");  // the old panel unsubscribed on its way out
    EXPECT_EQ(SafeAreaDetection::OnSafeAreaChanged.subscriberCount(), 1u);
}

// Collects a component's reference fields: name and target.
class References : public Describer {
  public:
    void onField(const FieldRef& f) override {
        if (auto* r = std::get_if<ReferenceField>(&f.ptr)) refs.push_back({f.name, r->handle->object()});
    }
    std::vector<std::pair<std::string, Object*>> refs;
};

Entity* entityOf(Object* o) {
    if (auto* e = dynamic_cast<Entity*>(o)) return e;
    if (auto* c = dynamic_cast<Component*>(o)) return &c->entity();
    return nullptr;
}

// Every scene reference of the front end's components is set, to an entity named like the field.
// The shared statics start fresh for each scene test and are left fresh behind it.
// A session of its own with the main menu loaded.
class MainMenuScene : public ::testing::Test {
  protected:
    void SetUp() override {
        GameData::reset();
        std::string error;
        SessionOptions options;
        options.quietLog = true;
        session = std::make_unique<Session>();
        ASSERT_TRUE(session->open(options, error)) << error;
        session->engine().loadSceneNow("mainmenu");
    }
    void TearDown() override {
        session.reset();  // closed before the game's state is reset, as at the end of a game
        GameData::reset();
    }
    std::unique_ptr<Session> session;
};

TEST_F(MainMenuScene, EveryReferenceIsWiredToItsNamesake) {
    Engine& e = session->engine();
    e.frame(1.0f / 60);
    const char* checked[] = {"MenuUIManager",     "GarageUIManager", "StatsUIManager",
                             "SettingsUIManager", "AdManager",       "AudioManager"};
    int total = 0;
    for (const char* type : checked) {
        Entity* owner = e.scene()->find(type);
        ASSERT_NE(owner, nullptr) << type;
        Component* c = owner->findComponent(type);
        ASSERT_NE(c, nullptr) << type;
        References r;
        c->describe(r);
        for (auto& [name, target] : r.refs) {
            SCOPED_TRACE(std::string(type) + "." + name);
            if (name == "gameMusic") continue;  // the scene's music entity, named as every scene names it
            const bool garage = std::string(type) == "GarageUIManager";
            if (name == "activeCarRenderer" && garage) {
                EXPECT_EQ(target, nullptr);  // looked up by InitGarage, not before
                continue;
            }
            Entity* t = entityOf(target);
            ASSERT_NE(t, nullptr);
            const std::string expected = name == "activeCarRenderer" ? "activeCarImage" : name;
            EXPECT_EQ(t->name, expected);
            ++total;
        }
    }
    EXPECT_EQ(total, 13 + 3 + 88 + 19 + 6 + 1 + 18);  // gameMusic and the garage's renderer aside
}

// The garage's per-car fields follow the catalogue: the panel of row i is named like kCars[i].panel.
TEST_F(MainMenuScene, GarageRowsFollowTheCatalogue) {
    Engine& e = session->engine();
    auto* g = e.findComponent<GarageUIManager>();
    ASSERT_NE(g, nullptr);
    Entity* content = g->MainScrollRect->content.get();
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->children().size(), kCars.size());
    for (size_t i = 0; i < kCars.size(); ++i) {
        SCOPED_TRACE(kCars[i].name);
        const auto& f = GarageUIManager::kFields[i];
        EXPECT_EQ(content->children()[i], (g->*f.panel).get());
        EXPECT_EQ((g->*f.panel)->name, kCars[i].panel);
        EXPECT_EQ((g->*f.equipButton)->entity().name, kCars[i].equipButton);
        EXPECT_EQ((g->*f.equipButton)->entity().activeSelf(), i == 0);
        if (i == 0) continue;
        EXPECT_EQ((g->*f.slider)->minValue, 0.0f);
        EXPECT_EQ((g->*f.slider)->maxValue, static_cast<float>(kCars[i].threshold));
    }
}

// The garage opens on the car in use, centred in the row like every card the row comes to rest on; the
// first and the last card can be centred too.
TEST_F(MainMenuScene, GarageOpensCentredOnTheCarInUse) {
    Engine& e = session->engine();
    auto* g = e.findComponent<GarageUIManager>();
    ASSERT_NE(g, nullptr);
    Entity* view = &g->MainScrollRect->entity();
    auto* menu = e.findComponent<MenuUIManager>();
    ASSERT_NE(menu, nullptr);
    menu->GaragePanel->setActive(true);
    auto centreX = [](const Entity& x) {
        const Rect r = uiRect(x);
        return r.x + r.width * 0.5f;
    };
    for (int index : {1, 9, 18}) {
        SCOPED_TRACE(index);
        e.store.setInt(keys::playercarpref, index);
        // What the garage's button does as it opens it.
        g->SetActiveCarOnTop();
        g->ResetScrollViewPos();
        for (int i = 0; i < 2; ++i) e.frame(1.0f / 60);
        const Entity* panel = (g->*GarageUIManager::kFields[static_cast<size_t>(index - 1)].panel).get();
        ASSERT_NE(panel, nullptr);
        EXPECT_NEAR(centreX(*panel), centreX(*view), 0.5f);
    }
    // The far end of the row: the last card in the middle too.
    g->MainScrollRect->horizontalNormalizedPosition = 1;
    for (int i = 0; i < 2; ++i) e.frame(1.0f / 60);
    Entity* content = g->MainScrollRect->content.get();
    ASSERT_NE(content, nullptr);
    EXPECT_NEAR(centreX(*content->children().back()), centreX(*view), 0.5f);
}

}  // namespace
}  // namespace vel
