// The driving world run headless through the real engine: things a scenario cannot reach directly
// (the sprite-field table) and quick checks of the world's layout.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/entity.h"
#include "game/car_spawner.h"
#include "game/collision_layers.h"
#include "game/game_ui_manager.h"
#include "game/player_control.h"
#include "game/pup_spawner.h"
#include "game/road_move.h"
#include "game/roadside_scroll.h"
#include "game/rocket_spawner.h"
#include "game/tags.h"
#include "game_scene_test.h"
#include "must.h"
#include "services/physics/physics.h"
#include "services/scene/render.h"
#include "state/car_catalogue.h"
#include "state/game_data.h"
#include "state/keys.h"

namespace vel {
namespace {

class GameWorld : public testing_support::GameSceneTest {
  protected:
    Entity* find(const char* name) { return testing_support::must(engine().scene()->find(name), name); }
    template <class T>
    T* get(const char* name) {
        return testing_support::must(find(name)->template getComponent<T>(), name);
    }
};

// Names each sprite field reports, in order.
class SpriteNames : public Describer {
  public:
    void onField(const FieldRef& f) override {
        if (auto* v = std::get_if<const Sprite**>(&f.ptr)) {
            names.emplace_back(f.name);
            fields.insert(*v);
        }
    }
    std::vector<std::string> names;
    std::set<const Sprite**> fields;
};

TEST_F(GameWorld, EighteenSpriteFieldsInCatalogueOrder) {
    PlayerControl* pc = get<PlayerControl>("PlayerCar");
    ASSERT_NE(pc, nullptr);
    SpriteNames d;
    pc->describe(d);
    ASSERT_EQ(d.names.size(), static_cast<size_t>(kCarCount));
    EXPECT_EQ(d.fields.size(), static_cast<size_t>(kCarCount));  // 18 distinct members
    for (int i = 0; i < kCarCount; ++i) {
        EXPECT_EQ(d.names[static_cast<size_t>(i)], kCars[static_cast<size_t>(i)].sprite);
        ASSERT_NE(pc->spriteAt(i), nullptr);
        EXPECT_EQ(pc->spriteAt(i)->name, kCars[static_cast<size_t>(i)].sprite);
    }
}

// Every object of the world, built by the scene or spawned from its templates, has the body type and the
// collision layers of its kind in the game's table.
TEST_F(GameWorld, ObjectsTakeTheirBodiesAndLayersFromTheGameTable) {
    struct Case {
        const char* name;  // an entity of the scene, or a template spawned for the check
        bool spawned;
        const PhysicsKind& kind;
    } cases[] = {
        {"PlayerCar", false, kPlayerCarPhysics},     {"TopBarrier", false, kBarrierPhysics},
        {"BottomBarrier", false, kBarrierPhysics},   {"ScoreDetector", false, kScoreLinePhysics},
        {"shieldOrb", false, kShieldOrbPhysics},     {"rocketSpawner", false, kLauncherPhysics},
        {"traffic_red", true, kTrafficPhysics},      {"police", true, kTrafficPhysics},
        {"ambulance", true, kTrafficPhysics},        {"rocket", true, kRocketPhysics},
        {tags::pick2x.data(), true, kPickupPhysics}, {tags::pickrocket.data(), true, kPickupPhysics},
    };
    Scene& s = *engine().scene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entity* e = c.spawned ? s.instantiate(s.findTemplate(c.name), {0, 0, 0}, 0) : find(c.name);
        ASSERT_NE(e, nullptr);
        const auto* body = e->getComponent<Rigidbody2D>();
        ASSERT_EQ(body != nullptr, c.kind.hasBody);
        if (body) {
            EXPECT_EQ(body->bodyType, c.kind.body);
        }
        std::vector<ColliderLayers> expected{c.kind.collider};
        if (c.kind.area.category) expected.push_back(c.kind.area);
        std::vector<ColliderLayers> got;
        for (const auto& comp : e->components())
            if (const auto* col = dynamic_cast<const Collider2D*>(comp.get()))
                got.push_back({col->category, col->mask, col->isTrigger});
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].category, expected[i].category) << i;
            EXPECT_EQ(got[i].mask, expected[i].mask) << i;
            EXPECT_EQ(got[i].trigger, expected[i].trigger) << i;
        }
    }
}

TEST_F(GameWorld, IntroLiftsTheCarIntoView) {
    const float startY = find("PlayerCar")->position.y;
    frames(200);
    // 151 frames at 1/60 s run the intro: 151 / 60 × 1.35 units.
    EXPECT_NEAR(find("PlayerCar")->position.y - startY, 151.0f / 60.0f * 1.35f, 1e-3f);
}

TEST_F(GameWorld, SpawnerWithAShortArraySpawnsNothingAndKeepsRunning) {
    auto* cs = get<CarSpawner>("CarSpawner");
    cs->cars.resize(3);  // draws of 3..21 fall past the end
    cs->gameStarted = 0;
    int spawnedFrames = 0;
    for (int i = 0; i < 600; ++i) {
        const size_t before = engine().scene()->entities().size();
        frames(1);
        if (cs->carNum >= 3) {
            EXPECT_LE(cs->timer, 0.0f);  // stays expired: the next frame draws again
        }
        if (engine().scene()->entities().size() > before) ++spawnedFrames;
    }
    EXPECT_GT(spawnedFrames, 0);  // draws of 1 and 2 still spawn
}

// Every spawn over a long stretch: traffic at x in [-2, 2] from entries 1..21 only, pickups at x in
// [-2, 2] from all four entries.
TEST_F(GameWorld, SpawnRanges) {
    auto* cs = get<CarSpawner>("CarSpawner");
    auto* ps = get<PUpSpawner>("PUpSpawner");
    ps->maxSpawnChance = 2;  // a pickup in every frame the gates allow
    cs->gameStarted = 0;
    std::set<std::pair<uint32_t, uint32_t>> seen;  // slot and generation: addresses get reused
    std::set<int32_t> carNums, pickupIds;
    int traffic = 0, pickups = 0;
    for (int i = 0; i < 60 * 120; ++i) {
        frames(1);
        // No crash ends the run: the gates stay open.
        GameUIManager::Instance().pickupShieldActive = true;
        for (const Entity* e : engine().scene()->entities()) {
            if (!seen.insert({e->objectSlot(), e->objectGeneration()}).second) continue;
            const bool car = tags::isTraffic(e->tag);
            const bool pickup = e->tag.rfind("pick", 0) == 0;
            if (!car && !pickup) continue;
            // Spawned this frame and moved once since.
            EXPECT_GE(e->position.x, -2.0f) << e->tag;
            EXPECT_LE(e->position.x, 2.0f) << e->tag;
            if (car) ++traffic, carNums.insert(cs->carNum);
            if (pickup) ++pickups, pickupIds.insert(ps->pickupid);
        }
    }
    EXPECT_GT(traffic, 200);
    EXPECT_GT(pickups, 200);
    EXPECT_EQ(*carNums.begin(), 1);
    EXPECT_EQ(*carNums.rbegin(), 21);
    EXPECT_EQ(carNums.size(), 21u);
    EXPECT_EQ(pickupIds, (std::set<int32_t>{0, 1, 2, 3}));
}

// The lamps and trees along both edges pass a little faster than the road surface, stop where the crash
// stops the road, and are drawn under everything that drives or drifts on it.
TEST_F(GameWorld, RoadsideKeepsPaceWithTheRoadAndStaysUnderTraffic) {
    const SpriteRenderer* road = get<SpriteRenderer>("Road");
    const char* sides[] = {"RoadsideLeft", "RoadsideRight"};
    auto expectPace = [&](const char* when) {
        for (const char* side : sides) {
            SCOPED_TRACE(std::string(side) + " " + when);
            const float k = get<RoadsideScroll>(side)->parallax;
            EXPECT_GT(k, 1.0f);
            EXPECT_NEAR(get<SpriteRenderer>(side)->textureOffset.y, road->textureOffset.y * k, 1e-5f);
            EXPECT_EQ(get<SpriteRenderer>(side)->textureOffset.x, 0.0f);
        }
    };
    frames(90);
    ASSERT_GT(road->textureOffset.y, 0.0f);
    expectPace("while the road scrolls");
    const float before = get<SpriteRenderer>("RoadsideLeft")->textureOffset.y;
    GameData::isPlayerAlive = false;  // the crash stops the road
    frames(60);
    EXPECT_EQ(get<SpriteRenderer>("RoadsideLeft")->textureOffset.y, before);
    expectPace("after the crash");
    GameData::isPlayerAlive = true;

    Scene& s = *engine().scene();
    for (const char* name : {"traffic_red", "police", "ambulance", "rocket", "pick2x", "pickshield"}) {
        SCOPED_TRACE(name);
        Entity* e = s.instantiate(s.findTemplate(name), {0, 0, 0}, 0);
        ASSERT_NE(e, nullptr);
        for (const char* side : sides) {
            EXPECT_LT(get<SpriteRenderer>(side)->sortingOrder,
                      e->getComponent<SpriteRenderer>()->sortingOrder);
        }
    }
    EXPECT_LT(road->sortingOrder, get<SpriteRenderer>("RoadsideLeft")->sortingOrder);
}

}  // namespace
}  // namespace vel
