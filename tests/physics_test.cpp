// Physics: bodies, fixed steps on scaled time, transform exchange, frozen axes and contact events.
#include "services/physics/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/entity.h"
#include "game/collision_layers.h"
#include "must.h"
#include "runtime/engine.h"

namespace vel {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Writes down every contact callback it gets, and may act on it.
class Recorder : public Behaviour {
    VEL_COMPONENT(Recorder)
  public:
    std::vector<std::string> log;
    std::function<void(Recorder&, Entity&)> onCollision;

    void OnCollisionEnter2D(Entity& other) override {
        log.push_back("collide:" + other.name);
        if (onCollision) onCollision(*this, other);
    }
    void OnTriggerEnter2D(Entity& other) override { log.push_back("enter:" + other.name); }
    void OnTriggerExit2D(Entity& other) override { log.push_back("exit:" + other.name); }
};

using Log = std::vector<std::string>;

class PhysicsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerScene("physics_test_empty", [](Scene&) {});
        engine.loadSceneNow("physics_test_empty");
    }

    // An entity with a recorder, a box collider and (unless `type` is null) a body.
    Entity* box(const std::string& name, Vec2 pos, const BodyType* type, Vec2 size = {1, 1},
                bool trigger = false) {
        Entity* e = engine.createEntity(name);
        e->position = {pos.x, pos.y, 0};
        e->addComponent<Recorder>();
        if (type) e->addComponent<Rigidbody2D>()->bodyType = *type;
        auto* c = e->addComponent<BoxCollider2D>();
        c->size = size;  // set after adding: read when the body is built
        c->isTrigger = trigger;
        return e;
    }
    static Log& log(Entity* e) { return get<Recorder>(e)->log; }
    template <class T>
    static T* get(Entity* e) {
        return testing_support::must(e->getComponent<T>(), e->name.c_str());
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }

    Engine engine;
    const BodyType dyn = BodyType::Dynamic;
    const BodyType kin = BodyType::Kinematic;
};

TEST_F(PhysicsTest, FallingBodyHitsStaticBarrierBothSidesTold) {
    // The same outcome whichever component comes first.
    for (bool colliderFirst : {false, true}) {
        SCOPED_TRACE(colliderFirst ? "collider before body" : "body before collider");
        Entity* barrier = box("barrier", {0, 0}, nullptr, {10, 1});
        get<BoxCollider2D>(barrier)->restitution = 0;  // no bounce: one contact
        Entity* faller = engine.createEntity("faller");
        faller->position = {0, 3, 0};
        faller->addComponent<Recorder>();
        if (colliderFirst) faller->addComponent<BoxCollider2D>()->restitution = 0;
        auto* rb = faller->addComponent<Rigidbody2D>();
        rb->gravityScale = 1;
        if (!colliderFirst) faller->addComponent<BoxCollider2D>()->restitution = 0;

        frames(120);
        EXPECT_EQ(log(barrier), Log{"collide:faller"});
        EXPECT_EQ(log(faller), Log{"collide:barrier"});
        // Resting on top of the barrier (half heights 0.5 + 0.5), its entity moved by physics.
        EXPECT_NEAR(faller->position.y, 1.0f, 0.05f);
        EXPECT_EQ(engine.physics.bodyCount(), 2u);

        engine.destroy(barrier);
        engine.destroy(faller);
        frames(1);
        EXPECT_EQ(engine.physics.bodyCount(), 0u);
    }
}

TEST_F(PhysicsTest, BodyAddedLaterTakesOverTheColliderFromItsStaticBody) {
    Entity* crate = box("crate", {0, 5}, nullptr);
    frames(1);
    EXPECT_EQ(engine.physics.bodyCount(), 1u);  // a static body of its own
    auto* rb = crate->addComponent<Rigidbody2D>();
    rb->gravityScale = 1;
    frames(30);
    EXPECT_EQ(engine.physics.bodyCount(), 1u);  // the static one is gone
    EXPECT_TRUE(get<BoxCollider2D>(crate)->simulated());
    EXPECT_LT(crate->position.y, 4.9f);
    EXPECT_LT(rb->velocity().y, -1.0f);
}

TEST_F(PhysicsTest, TriggerReportsEnterThenExitToBothSidesAsCodeMovesThrough) {
    Entity* area = box("area", {0, 0}, nullptr, {1, 1}, true);
    Entity* mover = box("mover", {-3, 0}, &dyn);
    for (int i = 0; i < 60; ++i) {
        mover->translate({0.1f, 0, 0});
        engine.frame(kFrame);
    }
    EXPECT_EQ(log(area), (Log{"enter:mover", "exit:mover"}));
    EXPECT_EQ(log(mover), (Log{"enter:area", "exit:area"}));
    // A trigger never pushes: the mover went exactly where code put it.
    EXPECT_NEAR(mover->position.x, 3.0f, 1e-4f);
    EXPECT_EQ(mover->position.y, 0.0f);
}

TEST_F(PhysicsTest, FrozenAxisHoldsExactlyUnderPushUntilReleased) {
    struct Case {
        const char* name;
        bool freezeX;
        Vec2 pusherStart;
        Vec2 push;
    };
    const Case cases[] = {
        {"x frozen, pushed sideways", true, {-2, 0}, {6, 0}},
        {"y frozen, pushed from below", false, {0, -2}, {0, 6}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Entity* target = box("target", {0, 0}, &dyn);
        auto* trb = get<Rigidbody2D>(target);
        trb->freezePositionX = k.freezeX;
        trb->freezePositionY = !k.freezeX;
        trb->freezeRotation = true;
        Entity* pusher = box("pusher", k.pusherStart, &dyn);
        auto* prb = get<Rigidbody2D>(pusher);
        prb->setVelocity(k.push);
        prb->mass = 5;

        frames(60);
        EXPECT_EQ(log(target), Log{"collide:pusher"});
        const float held = k.freezeX ? target->position.x : target->position.y;
        EXPECT_EQ(held, 0.0f);
        EXPECT_EQ(target->rotation, 0.0f);
        EXPECT_EQ(k.freezeX ? trb->velocity().x : trb->velocity().y, 0.0f);

        trb->releaseConstraints();
        prb->setVelocity(k.push);
        frames(30);
        const float freed = k.freezeX ? target->position.x : target->position.y;
        EXPECT_GT(freed, 0.05f);

        engine.destroy(target);
        engine.destroy(pusher);
        frames(1);
    }
}

TEST_F(PhysicsTest, NoStepAtTimeScaleZeroAndExcessTimeIsDropped) {
    Entity* faller = box("faller", {0, 10}, &dyn);
    get<Rigidbody2D>(faller)->gravityScale = 1;
    frames(1);
    const uint64_t s0 = engine.physics.steps();
    EXPECT_EQ(s0, 2u);  // 1/60 s at 1/120 s per step
    const float y0 = faller->position.y;

    engine.time.timeScale = 0;
    frames(30);
    EXPECT_EQ(engine.physics.steps(), s0);
    EXPECT_EQ(faller->position.y, y0);

    engine.time.timeScale = 1;
    frames(1);
    EXPECT_EQ(engine.physics.steps(), s0 + 2);
    EXPECT_LT(faller->position.y, y0);

    // A long frame takes at most maxSubsteps steps; the rest is not owed to later frames.
    engine.frame(1.0f);
    EXPECT_EQ(engine.physics.steps(), s0 + 2 + 8);
    frames(1);
    EXPECT_EQ(engine.physics.steps(), s0 + 2 + 8 + 2);

    // Half speed: one step per frame.
    engine.time.timeScale = 0.5f;
    frames(4);
    EXPECT_EQ(engine.physics.steps(), s0 + 12 + 4);
}

TEST_F(PhysicsTest, CodeMovedEntityTeleportsItsBodyKeepingVelocity) {
    Entity* e = box("mover", {0, 0}, &dyn);
    auto* rb = get<Rigidbody2D>(e);
    rb->setVelocity({1, 0});
    frames(1);
    EXPECT_NEAR(e->position.x, kFrame, 1e-5f);

    e->position = {10, 5, 0};
    e->rotation = 90;
    frames(1);
    EXPECT_NEAR(e->position.x, 10 + kFrame, 1e-5f);
    EXPECT_EQ(e->position.y, 5.0f);
    EXPECT_EQ(e->rotation, 90.0f);  // an angle physics did not change is kept exactly
    EXPECT_EQ(rb->velocity().x, 1.0f);

    // A teleport into a trigger area is an entry.
    Entity* area = box("area", {20, 5}, nullptr, {2, 2}, true);
    frames(1);
    e->position = {20, 5, 0};
    frames(1);
    EXPECT_EQ(log(area), Log{"enter:mover"});
}

TEST_F(PhysicsTest, StaticAndKinematicBodiesFollowTheirEntities) {
    Entity* area = box("area", {0, 0}, &kin, {1, 1}, true);
    Entity* parked = box("parked", {5, 0}, &dyn);
    frames(1);
    EXPECT_TRUE(log(area).empty());
    area->position = {5, 0, 0};  // a kinematic trigger moved by code onto a dynamic body
    frames(1);
    EXPECT_EQ(log(area), Log{"enter:parked"});
    EXPECT_EQ(log(parked), Log{"enter:area"});
    EXPECT_EQ(area->position.x, 5.0f);
}

TEST_F(PhysicsTest, DestroyingDuringDispatchIsSafeAndLaterEventsStillArrive) {
    // Two bodies overlap a static block from the first step: two contacts begin in the same step.
    Entity* block = box("block", {0, 0}, nullptr);
    box("left", {-0.9f, 0}, &dyn);
    box("right", {0.9f, 0}, &dyn);
    Log seen;  // the block's own log goes with it
    get<Recorder>(block)->onCollision = [&](Recorder& self, Entity& other) {
        seen.push_back(other.name);
        engine.destroy(&self.entity());  // deferred: the block still hears the second contact
        engine.destroy(&other);
    };
    frames(1);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (Log{"left", "right"}));
    EXPECT_EQ(engine.scene()->find("block"), nullptr);
    EXPECT_EQ(engine.scene()->find("left"), nullptr);
    EXPECT_EQ(engine.scene()->find("right"), nullptr);
    EXPECT_EQ(engine.physics.bodyCount(), 0u);
    frames(2);  // nothing left over refers to the dead entities
}

TEST_F(PhysicsTest, HidingDuringDispatchStopsLaterEventsToTheHiddenEntity) {
    Entity* block = box("block", {0, 0}, nullptr);
    Entity* left = box("left", {-0.9f, 0}, &dyn);
    Entity* right = box("right", {0.9f, 0}, &dyn);
    Entity* hidden = nullptr;
    get<Recorder>(block)->onCollision = [&](Recorder&, Entity& other) {
        if (hidden) return;
        hidden = &other == left ? right : left;  // the one whose contact has not been delivered yet
        hidden->setActive(false);
    };
    frames(1);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(log(block).size(), 2u);  // the block is still shown and hears both
    EXPECT_TRUE(log(hidden).empty());
    EXPECT_EQ(log(hidden == left ? right : left), Log{"collide:block"});
}

TEST_F(PhysicsTest, HiddenEntityLeavesTheSimulationAndComesBackWhereItIsNow) {
    Entity* barrier = box("barrier", {0, 0}, nullptr, {4, 1});
    Entity* car = box("car", {0, 0.5f}, &dyn);  // overlapping the barrier
    car->setActive(false);
    frames(10);
    EXPECT_EQ(engine.physics.bodyCount(), 1u);
    EXPECT_TRUE(log(barrier).empty());
    EXPECT_TRUE(log(car).empty());
    EXPECT_EQ(car->position.y, 0.5f);  // nothing pushed it

    car->position = {10, 0, 0};  // moved while hidden, then shown away from the barrier
    car->setActive(true);
    frames(2);
    EXPECT_TRUE(log(barrier).empty());
    EXPECT_EQ(car->position.x, 10.0f);
    EXPECT_EQ(engine.physics.bodyCount(), 2u);

    car->position = {0, 0.5f, 0};
    frames(1);
    EXPECT_EQ(log(barrier), Log{"collide:car"});
}

TEST_F(PhysicsTest, ColliderRemovedInsideTriggerAreaReportsLeaving) {
    struct Case {
        const char* name;
        bool destroy;  // destroy instead of hide
        bool exitOnRemove;
        Log expected;
    };
    const Case cases[] = {
        {"hidden", false, true, {"enter:car", "exit:car"}},
        {"destroyed", true, true, {"enter:car", "exit:car"}},
        {"hidden, reporting off", false, false, {"enter:car"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        engine.physics.triggerExitOnRemove = k.exitOnRemove;
        Entity* area = box("area", {0, 0}, nullptr, {3, 3}, true);
        Entity* car = box("car", {0, 0}, &dyn);
        frames(1);
        if (k.destroy) {
            engine.destroy(car);
            frames(1);  // the car goes at the end of this frame
        } else {
            car->setActive(false);  // told at once
        }
        EXPECT_EQ(log(area), k.expected);
        engine.destroy(area);
        if (!k.destroy) engine.destroy(car);
        frames(1);
    }
}

int gExitCalls = 0;
// Counts trigger exits across entities that a scene load removes.
class ExitCounter : public Behaviour {
    VEL_COMPONENT(ExitCounter)
  public:
    void OnTriggerExit2D(Entity&) override { ++gExitCalls; }
};

TEST_F(PhysicsTest, SceneUnloadReportsNothing) {
    gExitCalls = 0;
    box("area", {0, 0}, nullptr, {3, 3}, true)->addComponent<ExitCounter>();
    box("car", {0, 0}, &dyn)->addComponent<ExitCounter>();
    frames(1);
    EXPECT_EQ(engine.physics.bodyCount(), 2u);
    engine.loadSceneNow("physics_test_empty");
    EXPECT_EQ(gExitCalls, 0);
    EXPECT_EQ(engine.physics.bodyCount(), 0u);
}

TEST_F(PhysicsTest, ChildColliderJoinsAncestorBodyAndBothEntitiesAreTold) {
    Entity* car = engine.createEntity("car");
    car->position = {0, 5, 0};
    car->addComponent<Recorder>();
    auto* rb = car->addComponent<Rigidbody2D>();
    rb->gravityScale = 1;
    Entity* bumper = engine.scene()->createEntity("bumper", car);
    bumper->position = {0, 4, 0};  // one unit below the car's origin
    bumper->addComponent<Recorder>();
    bumper->addComponent<BoxCollider2D>()->restitution = 0;
    Entity* floor = box("floor", {0, 0}, nullptr, {10, 1});
    get<BoxCollider2D>(floor)->restitution = 0;
    frames(120);
    EXPECT_EQ(engine.physics.bodyCount(), 2u);  // no static body of its own for the bumper
    EXPECT_EQ(log(car), Log{"collide:floor"});
    EXPECT_EQ(log(bumper), Log{"collide:floor"});
    EXPECT_EQ(log(floor), Log{"collide:bumper"});
    EXPECT_NEAR(car->position.y, 2.0f, 0.05f);  // the bumper rests on the floor
}

// The game's table of body types and collision layers, checked pair by pair against what must meet.
TEST_F(PhysicsTest, GameLayerTableMeetsExactlyThePairsTheGameNeeds) {
    using Kind = PhysicsKind;
    const Kind& player = kPlayerCarPhysics;
    const Kind& traffic = kTrafficPhysics;
    const Kind& shield = kShieldOrbPhysics;
    const Kind& rocket = kRocketPhysics;
    const Kind& pickup = kPickupPhysics;
    const Kind& barrier = kBarrierPhysics;
    const Kind& scoreLine = kScoreLinePhysics;
    const Kind& launcher = kLauncherPhysics;

    auto make = [&](const Kind& k, const std::string& name) {
        Entity* e = engine.createEntity(name);
        e->tag = k.name;
        e->addComponent<Recorder>();
        if (k.hasBody) e->addComponent<Rigidbody2D>()->bodyType = k.body;
        auto* c = e->addComponent<BoxCollider2D>();
        c->category = k.collider.category;
        c->mask = k.collider.mask;
        c->isTrigger = k.collider.trigger;
        if (k.area.category) {
            auto* a = e->addComponent<BoxCollider2D>();
            a->size = {2, 2};
            a->category = k.area.category;
            a->mask = k.area.mask;
            a->isTrigger = k.area.trigger;
        }
        return e;
    };
    struct Pair {
        const Kind& a;
        const Kind& b;
        int collisions;  // solid contacts A hears of
        int triggers;    // trigger entries A hears of
    };
    const Pair pairs[] = {
        {player, traffic, 1, 1},   {player, pickup, 0, 1},   {player, rocket, 0, 0},
        {player, shield, 0, 0},    {player, barrier, 1, 0},  {player, scoreLine, 0, 0},
        {player, launcher, 0, 0},  {traffic, traffic, 1, 0}, {traffic, shield, 1, 0},
        {traffic, rocket, 1, 0},   {traffic, barrier, 1, 0}, {traffic, scoreLine, 0, 1},
        {traffic, launcher, 0, 1}, {traffic, pickup, 0, 0},  {pickup, barrier, 1, 0},
        {pickup, rocket, 0, 0},    {pickup, shield, 0, 0},   {pickup, scoreLine, 0, 0},
        {pickup, launcher, 0, 0},  {rocket, barrier, 1, 0},  {rocket, shield, 0, 0},
        {rocket, launcher, 0, 0},  {shield, barrier, 0, 0},  {launcher, scoreLine, 0, 0},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.a.name) + " with " + p.b.name);
        Entity* a = make(p.a, "A");
        Entity* b = make(p.b, "B");
        frames(1);
        int collisions = 0, triggers = 0;
        for (const std::string& s : log(a)) {
            collisions += s == "collide:B";
            triggers += s == "enter:B";
        }
        EXPECT_EQ(collisions, p.collisions);
        EXPECT_EQ(triggers, p.triggers);
        engine.destroy(a);
        engine.destroy(b);
        frames(1);
    }
}

TEST_F(PhysicsTest, BadShapeAndPositionValuesDoNotStopTheWorld) {
    Entity* flat = box("flat", {0, 10}, &dyn, {0, -2});
    Entity* lost = box("lost", {0, 0}, &dyn);
    lost->position.x = std::numeric_limits<float>::quiet_NaN();
    Entity* dot = engine.createEntity("dot");
    dot->position = {10, 0, 0};
    auto* circle = dot->addComponent<CircleCollider2D>();
    circle->radius = 0;
    frames(3);
    EXPECT_TRUE(get<BoxCollider2D>(flat)->simulated());
    EXPECT_TRUE(circle->simulated());
    lost->position.x = 1;
    frames(1);
    EXPECT_NEAR(lost->position.x, 1.0f, 1e-5f);
}

}  // namespace
}  // namespace vel
