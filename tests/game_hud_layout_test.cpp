// The run's HUD laid over the road: what must not cover what. Geometry of the real scene "game".
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/entity.h"
#include "game/player_control.h"
#include "game_scene_test.h"
#include "services/scene/render.h"
#include "services/scene/ui.h"
#include "services/scene/ui_pointer.h"

namespace vel {
namespace {

class GameHud : public testing_support::GameSceneTest {
  protected:
    Entity* find(const char* name) { return engine().scene()->find(name); }
    // The canvas rectangle a sprite of the world covers.
    Rect onCanvas(const Entity& e) {
        const Camera* cam = Camera::main();
        const SpriteRenderer* sr = e.getComponent<SpriteRenderer>();
        if (!cam || !sr) return {};
        const float ppu = 1920.0f / (2.0f * cam->orthographicSize);
        const Vec3 c = cam->entity().position;
        const float w = sr->size.x * ppu, h = sr->size.y * ppu;
        const float x = (e.position.x - c.x) * ppu + 540, y = (e.position.y - c.y) * ppu + 960;
        return {x - w / 2, y - h / 2, w, h};
    }
    // The UI's drawing order as it stands: where an entity of that name comes (-1 when not drawn).
    std::function<int(const char*)> drawOrder() {
        struct Order : UiVisitor {
            std::vector<const Entity*> seen;
            bool enter(const UiNode& n) override {
                seen.push_back(n.entity);
                return true;
            }
        } order;
        UiWalker().walk(*engine().scene(), order);
        return [this, seen = std::move(order.seen)](const char* name) {
            const Entity* e = find(name);
            for (size_t i = 0; i < seen.size(); ++i)
                if (seen[i] == e) return static_cast<int>(i);
            return -1;
        };
    }
};

bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_F(GameHud, SteeringButtonsNeverCoverTheCar) {
    // Past the roll-in the car holds its height; it may stand anywhere across the road.
    for (int i = 0; i < 200; ++i) engine().frame(1.0f / 60);
    Entity* car = find("PlayerCar");
    ASSERT_NE(car, nullptr);
    for (float x : {PlayerControl::kRoadLeft, -1.0f, 0.0f, 1.0f, PlayerControl::kRoadRight}) {
        car->position.x = x;
        const Rect body = onCanvas(*car);
        ASSERT_GT(body.width, 0);
        for (const char* b : {"LeftButton", "RightButton"})
            EXPECT_FALSE(overlap(uiRect(*find(b)), body)) << b << " over the car at x = " << x;
    }
}

// Every plate sits behind its readout (drawn before it) and under it (covers its middle), also once
// the HUD has moved its bars to the front of their panels as it does when a pickup is taken.
TEST_F(GameHud, PlatesStayBehindTheirReadouts) {
    const std::vector<std::pair<const char*, const char*>> pairs = {{"ScorePlate", "ScoreText"},
                                                                    {"PickupPlate", "PickupText"},
                                                                    {"PickupTimerPlate", "PickupTimerBar"},
                                                                    {"ShieldPlate", "ShieldTimerBar"},
                                                                    {"ShieldPlate", "ShieldTimerImage"},
                                                                    {"RocketPlate", "rocketImage"},
                                                                    {"RocketPlate", "rocketCountText"}};
    for (const char* moved : {"PickupTimerBar", "ShieldTimerBar", "rocketImage"})
        find(moved)->setAsFirstSibling();
    for (auto& [plate, shown] : pairs) {
        find(plate)->setActive(true);
        find(shown)->setActive(true);
    }
    find("GamePanel")->setActive(true);
    const auto at = drawOrder();
    for (auto& [plate, shown] : pairs) {
        SCOPED_TRACE(std::string(plate) + " / " + shown);
        ASSERT_GE(at(plate), 0);
        ASSERT_GE(at(shown), 0);
        EXPECT_LT(at(plate), at(shown));
        const Rect p = uiRect(*find(plate)), s = uiRect(*find(shown));
        EXPECT_TRUE(p.contains({s.x + s.width / 2, s.y + s.height / 2}));
        // A bar or an icon does not reach far out of its plate (labels are wide boxes: their plates fit
        // the text, which the HUD's own step checks).
        if (find(shown)->getComponent<Text>()) continue;
        EXPECT_LE(p.x, s.x + s.width * 0.25f);
        EXPECT_GE(p.x + p.width, s.x + s.width * 0.75f);
    }
}

// The crash's ring, spark and flash (or glow) play behind the game-over panel that comes up after the
// crash: drawn before the panel and its buttons, so they never cover REPLAY or MAIN MENU.
TEST_F(GameHud, CrashEffectsStayUnderTheGameOverPanel) {
    for (const char* name : {"GameOverPanel", "HitRing", "CrashSpark", "CrashFlash"})
        find(name)->setActive(true);
    const auto at = drawOrder();
    for (const char* effect : {"HitRing", "CrashSpark", "CrashFlash"}) {
        ASSERT_GE(at(effect), 0) << effect;
        for (const char* panel : {"GameOverPanel", "ReplayButton", "GameOverMenuButton"}) {
            ASSERT_GE(at(panel), 0) << panel;
            EXPECT_LT(at(effect), at(panel)) << effect << " over " << panel;
        }
    }
    // The spark is its own picture of shards, not the Totality star.
    const Image* spark = find("CrashSpark")->getComponent<Image>();
    ASSERT_NE(spark, nullptr);
    ASSERT_NE(spark->sprite, nullptr);
    EXPECT_EQ(spark->sprite->name, "spark");
}

// On a screen with cut-outs every control of the HUD and its panels lies inside the safe area, while
// the panels' dimmed backdrops still cover the whole screen, before and after the safe area changes.
TEST_F(GameHud, ControlsKeepToTheSafeAreaAndBackdropsCoverTheScreen) {
    engine().screen.width = 1000;
    engine().screen.height = 2000;
    for (const Rect safe : {Rect{0, 100, 1000, 1800}, Rect{60, 40, 880, 1900}}) {
        SCOPED_TRACE("safe area " + std::to_string(safe.x) + " " + std::to_string(safe.y));
        engine().screen.safeArea = safe;
        frames(1);
        for (const char* panel : {"PausedPanel", "GameOverPanel", "TouchControlsPanel", "GamePanel"})
            find(panel)->setActive(true);
        frames(90);  // the game-over panel has arrived
        const Rect inCanvas{safe.x * 1.08f, safe.y * 0.96f, safe.width * 1.08f, safe.height * 0.96f};
        const Rect whole{0, 0, 1080, 1920};
        int controls = 0;
        for (Entity* e : engine().scene()->entities()) {
            if (!e->activeInHierarchy() || !e->getComponent<Button>()) continue;
            ++controls;
            const Rect r = uiRect(*e);
            EXPECT_TRUE(r.x >= inCanvas.x - 0.01f && r.y >= inCanvas.y - 0.01f &&
                        r.x + r.width <= inCanvas.x + inCanvas.width + 0.01f &&
                        r.y + r.height <= inCanvas.y + inCanvas.height + 0.01f)
                << e->name << " reaches out of the safe area";
        }
        EXPECT_GT(controls, 0);
        for (const char* dim : {"PausedPanelDim", "GameOverPanelDim"}) {
            const Rect r = uiRect(*find(dim));
            EXPECT_NEAR(r.x, whole.x, 0.01f) << dim;
            EXPECT_NEAR(r.y, whole.y, 0.01f) << dim;
            EXPECT_NEAR(r.width, whole.width, 0.01f) << dim;
            EXPECT_NEAR(r.height, whole.height, 0.01f) << dim;
        }
    }
}

TEST_F(GameHud, PlatesTakeNoTouch) {
    // A plate lies under no button, and a touch on one reaches no target of its own.
    UiWalker w;
    for (const char* plate :
         {"ScorePlate", "PickupPlate", "PickupTimerPlate", "ShieldPlate", "RocketPlate"}) {
        Entity* e = find(plate);
        e->setActive(true);
        const Rect r = uiRect(*e);
        EXPECT_EQ(uiRaycast(*engine().scene(), {r.x + r.width / 2, r.y + r.height / 2}, w).target, nullptr)
            << plate;
    }
}

}  // namespace
}  // namespace vel
