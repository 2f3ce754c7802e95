// Physics costs: a busy road (30 traffic boxes moved by code, a constrained player car with a trigger
// area, a score line and a detection area) stepped through PhysicsWorld::simulate, against the same
// world driven straight through Box2D with the same per-frame work (teleports, two steps, frozen axes,
// write-back, event buffering and dispatch). Heap allocations per frame are counted for both: ours
// through operator new, Box2D's through its allocation hook.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "alloc_counter.h"
#include "engine/entity.h"
#include "game/collision_layers.h"
#include "runtime/engine.h"
#include "services/physics/physics.h"

namespace {
std::atomic<size_t> gBox2DAllocs{0};
}  // namespace

// Box2D allocates through these (from its shared library, through the symbol table), so defining them
// here counts its block and stack allocator growth too.
void* b2Alloc_Default(int32 size) {
    // Relaxed order is enough: the count guards no other data, and the benchmarks only use the
    // difference between two readings.
    gBox2DAllocs.fetch_add(1, std::memory_order_relaxed);
    // Plain malloc bypasses the replaced operator new, so a block Box2D asks for here counts in
    // gBox2DAllocs and not in gNewCalls as well. b2Free_Default has to stay its match, with free.
    return std::malloc(static_cast<size_t>(size));
}
void b2Free_Default(void* mem) {
    std::free(mem);
}

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kLanes = 5;
constexpr int kRows = 6;
constexpr int kCars = kLanes * kRows;
constexpr float kTop = 12.0f;
constexpr float kBottom = -10.0f;
constexpr float kPlayerY = -6.0f;
// Ten seconds of game time. Even the slowest lane, at 6 units a second, has 60 units to drive in
// that time against a road of 22, so cars have wrapped and buffers have grown before anything is
// counted.
constexpr int kWarmupFrames = 600;

// The game's own layers, so that the busy road filters its contacts as the game does.
using namespace vel::layer;
constexpr uint16_t kTrafficMask = vel::kTrafficPhysics.collider.mask;
constexpr uint16_t kPlayerMask = vel::kPlayerCarPhysics.collider.mask;
constexpr uint16_t kPlayerAreaMask = vel::kPlayerCarPhysics.area.mask;

// Lanes 0 to 4 lie at x = -2 to 2, one unit apart, so cars 0.8 wide leave a gap of 0.2 between
// lanes. Lane 2, at x = 0, is the player's.
float laneX(int lane) {
    return -2.0f + static_cast<float>(lane);
}
float laneSpeed(int lane) {
    return 6.0f + static_cast<float>(lane);
}
// Rows are 22 / 6, about 3.67 units, apart: row 0 starts at 12 and row 5 at about -6.33, still
// above kBottom, so no car starts past the wrap line.
float rowY(int row) {
    return kTop - static_cast<float>(row) * (kTop - kBottom) / kRows;
}

// Shared by both benchmarks, so each one zeroes it after its own warm-up.
size_t gEvents = 0;

// Counts every contact callback, as a game component would react to them.
class EventCounter : public vel::Behaviour {
    VEL_COMPONENT(EventCounter)
  public:
    // Ends are counted for triggers only, there being no override for the end of a solid
    // collision. RawListener makes the same choice, which keeps the two events_per_frame figures
    // comparable.
    void OnCollisionEnter2D(vel::Entity&) override { ++gEvents; }
    void OnTriggerEnter2D(vel::Entity&) override { ++gEvents; }
    void OnTriggerExit2D(vel::Entity&) override { ++gEvents; }
};

// May be called more than once for an entity: the player gets a solid box and a larger trigger
// area this way. The size is the full width and height.
vel::BoxCollider2D* addBox(vel::Entity* e, vel::Vec2 size, uint16_t category, uint16_t mask, bool trigger) {
    auto* c = e->addComponent<vel::BoxCollider2D>();
    c->size = size;
    c->category = category;
    c->mask = mask;
    c->isTrigger = trigger;
    return c;
}

// Cars are created lane by lane, and BM_EngineSimulate recovers a car's lane from its index, so
// the nesting of these loops matters. Sizes, positions, damping and filters are repeated in
// RawWorld's constructor; a change to one has to be made in the other, or the benchmarks no longer
// compare the same road.
void buildRoad(vel::Scene& s) {
    for (int lane = 0; lane < kLanes; ++lane) {
        for (int row = 0; row < kRows; ++row) {
            vel::Entity* car = s.createEntity("car");
            car->tag = "enemycar";
            car->position = {laneX(lane), rowY(row), 0};
            car->addComponent<EventCounter>();
            auto* rb = car->addComponent<vel::Rigidbody2D>();
            rb->linearDamping = 3;
            rb->angularDamping = 3;
            addBox(car, {0.8f, 1.6f}, kTraffic, kTrafficMask, false);
        }
    }
    vel::Entity* player = s.createEntity("player");
    player->position = {laneX(2), kPlayerY, 0};
    player->addComponent<EventCounter>();
    auto* rb = player->addComponent<vel::Rigidbody2D>();
    // RawWorld::frame does this freeze by hand after each step.
    rb->freezePositionY = true;
    rb->freezeRotation = true;
    addBox(player, {0.8f, 1.6f}, kPlayer, kPlayerMask, false);
    // Reaches 1.2 to each side, past the near edges of the cars in lanes 1 and 3 (0.6 away), so
    // passing traffic triggers it without touching the solid box.
    addBox(player, {2.4f, 2.4f}, kTriggerArea, kPlayerAreaMask, true);

    vel::Entity* launcher = s.createEntity("launcher");
    launcher->position = {laneX(2), kPlayerY + 3, 0};
    launcher->addComponent<EventCounter>();
    launcher->addComponent<vel::Rigidbody2D>()->bodyType = vel::BodyType::Kinematic;
    // Spans x from -2.5 to 2.5 and so covers all five lanes; the outermost cars end at 2.4.
    addBox(launcher, {5, 4}, kTriggerArea, kTraffic, true);

    vel::Entity* line = s.createEntity("scoreline");
    line->position = {0, kPlayerY - 2, 0};
    line->addComponent<EventCounter>();
    // Has no Rigidbody2D; its counterpart in RawWorld is a static body.
    addBox(line, {6, 0.2f}, kTriggerArea, kTraffic, true);
}

// ---- through the engine ----

void BM_EngineSimulate(benchmark::State& state) {
    vel::registerScene("bench_physics", buildRoad);
    vel::Engine engine;
    engine.loadSceneNow("bench_physics");
    std::vector<vel::Entity*> cars;
    vel::Entity* player = nullptr;
    vel::Entity* launcher = nullptr;
    for (vel::Entity* e : engine.scene()->entities()) {
        if (e->tag == "enemycar") cars.push_back(e);
        if (e->name == "player") player = e;
        if (e->name == "launcher") launcher = e;
    }
    // The game's per-frame moves: traffic drives down, wraps to the top; the car is clamped to its lane.
    auto frame = [&] {
        // Dividing the index by kRows gives the lane, for example car 13 is in lane 13 / 6 = 2.
        // This needs the cars in the order buildRoad created them.
        for (size_t i = 0; i < cars.size(); ++i) {
            vel::Entity* car = cars[i];
            car->translate({0, -laneSpeed(static_cast<int>(i) / kRows) * kFrame, 0});
            if (car->position.y < kBottom) {
                car->position = {laneX(static_cast<int>(i) / kRows), kTop, 0};
                // A collision may have turned the car. As translate follows the car's own axes, a
                // leftover angle would send it off its lane on the next trip.
                car->rotation = 0;
                car->getComponent<vel::Rigidbody2D>()->setVelocity({0, 0});
            }
        }
        player->position.x = laneX(2);
        launcher->position = {player->position.x, kPlayerY + 3, 0};
        engine.physics.simulate(kFrame);
    };
    for (int i = 0; i < kWarmupFrames; ++i) frame();

    // Warm-up callbacks have been counted too. The other counters are never reset, so their values
    // are noted here and subtracted at the end.
    gEvents = 0;
    const size_t news0 = gNewCalls.load(), b2allocs0 = gBox2DAllocs.load();
    const uint64_t steps0 = engine.physics.steps();
    for (auto _ : state) frame();
    const double frames = static_cast<double>(state.iterations());
    state.counters["new_per_frame"] = static_cast<double>(gNewCalls.load() - news0) / frames;
    state.counters["b2alloc_per_frame"] = static_cast<double>(gBox2DAllocs.load() - b2allocs0) / frames;
    state.counters["events_per_frame"] = static_cast<double>(gEvents) / frames;
    state.counters["steps_per_frame"] = static_cast<double>(engine.physics.steps() - steps0) / frames;
}
BENCHMARK(BM_EngineSimulate);

// ---- straight through Box2D ----

struct RawEvent {
    b2Fixture* a;
    b2Fixture* b;
    // 0 for the start of any contact, 1 for the end of a sensor's overlap.
    uint8_t kind;
};

// The same bookkeeping our world does: buffer during the step, deliver afterwards.
class RawListener : public b2ContactListener {
  public:
    std::vector<RawEvent> events;
    void BeginContact(b2Contact* c) override { events.push_back({c->GetFixtureA(), c->GetFixtureB(), 0}); }
    void EndContact(b2Contact* c) override {
        if (c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor())
            events.push_back({c->GetFixtureA(), c->GetFixtureB(), 1});
    }
};

// What receives an event on each side (a stand-in for the components of an entity).
struct RawReceiver {
    virtual ~RawReceiver() = default;
    virtual void onEvent(uint8_t /*kind*/) { ++gEvents; }
};

// The same road as buildRoad, made of bare Box2D bodies. The constructor builds it, and frame()
// then plays one frame: move the traffic, step twice, copy the positions out, deliver the buffered
// events.
struct RawWorld {
    // Gravity has no effect on this road: the dynamic bodies all get a gravity scale of 0, and
    // Box2D applies none to kinematic or static ones.
    b2World world{b2Vec2(0, -9.81f)};
    RawListener listener;
    std::vector<b2Body*> cars;
    b2Body* player = nullptr;
    b2Body* launcher = nullptr;
    std::array<b2Vec2, kCars + 2> written{};  // positions written back to "entities"
    std::vector<std::unique_ptr<RawReceiver>> receivers;

    b2Body* body(b2BodyType type, b2Vec2 pos) {
        b2BodyDef def;
        def.type = type;
        def.position = pos;
        // Held by pointer because the body keeps the receiver's address: the vector may reallocate
        // as bodies are added, but the receivers themselves stay where they are.
        receivers.push_back(std::make_unique<RawReceiver>());
        def.userData.pointer = reinterpret_cast<uintptr_t>(receivers.back().get());
        return world.CreateBody(&def);
    }
    static void box(b2Body* b, b2Vec2 size, uint16_t category, uint16_t mask, bool sensor) {
        b2PolygonShape shape;
        // SetAsBox takes half extents, so a 0.8 by 1.6 car passes 0.4 and 0.8. The shape may live
        // on the stack because CreateFixture clones it.
        shape.SetAsBox(size.x / 2, size.y / 2);
        b2FixtureDef def;
        def.shape = &shape;
        def.isSensor = sensor;
        // Sensors weigh nothing, so the player's large trigger area adds neither mass nor inertia.
        def.density = sensor ? 0.0f : 1.0f;
        def.friction = 0.2f;
        def.restitution = 0.1f;
        def.filter.categoryBits = category;
        def.filter.maskBits = mask;
        b->CreateFixture(&def);
    }
    // Call it after the body's solid box is added: adding a fixture with density recomputes the
    // mass, and the division needs a mass above zero. A car starts at 0.8 * 1.6 = 1.28, so setting
    // 1 scales its inertia by 1 / 1.28, about 0.78.
    static void mass(b2Body* b, float m) {
        b2MassData md;
        b->GetMassData(&md);
        md.I *= m / md.mass;
        md.mass = m;
        b->SetMassData(&md);
    }

    RawWorld() {
        // A sleeping body drops out of the solver, which would make the steps cheaper than those
        // of a road in motion.
        world.SetAllowSleeping(false);
        world.SetContactListener(&listener);
        // Room for a frame's events up front; clear() keeps the capacity, so buffering does not
        // normally allocate while frames are measured.
        listener.events.reserve(256);
        for (int lane = 0; lane < kLanes; ++lane) {
            for (int row = 0; row < kRows; ++row) {
                b2Body* b = body(b2_dynamicBody, b2Vec2(laneX(lane), rowY(row)));
                b->SetGravityScale(0);
                b->SetLinearDamping(3);
                b->SetAngularDamping(3);
                box(b, b2Vec2(0.8f, 1.6f), kTraffic, kTrafficMask, false);
                mass(b, 1);
                cars.push_back(b);
            }
        }
        player = body(b2_dynamicBody, b2Vec2(laneX(2), kPlayerY));
        player->SetGravityScale(0);
        player->SetFixedRotation(true);
        box(player, b2Vec2(0.8f, 1.6f), kPlayer, kPlayerMask, false);
        box(player, b2Vec2(2.4f, 2.4f), kTriggerArea, kPlayerAreaMask, true);
        mass(player, 1);
        launcher = body(b2_kinematicBody, b2Vec2(laneX(2), kPlayerY + 3));
        box(launcher, b2Vec2(5, 4), kTriggerArea, kTraffic, true);
        b2Body* line = body(b2_staticBody, b2Vec2(0, kPlayerY - 2));
        box(line, b2Vec2(6, 0.2f), kTriggerArea, kTraffic, true);
    }

    // Undoes the cast in body(), through which every body of this world is made, so the pointer is
    // always set.
    static RawReceiver* receiver(b2Fixture* f) {
        return reinterpret_cast<RawReceiver*>(f->GetBody()->GetUserData().pointer);
    }

    void frame() {
        for (size_t i = 0; i < cars.size(); ++i) {
            b2Body* b = cars[i];
            const int lane = static_cast<int>(i) / kRows;
            // The body's own axes, as translate does.
            b2Vec2 p = b->GetPosition() + b2Mul(b2Rot(b->GetAngle()), b2Vec2(0, -laneSpeed(lane) * kFrame));
            // Lane 0 moves 0.1 a frame: from -9.95 it would reach -10.05, so it goes back to 12
            // with its angle and speed cleared. The position is worked out first so that each car
            // is teleported once a frame.
            if (p.y < kBottom) {
                b->SetTransform(b2Vec2(laneX(lane), kTop), 0);
                b->SetLinearVelocity(b2Vec2(0, 0));
            } else {
                b->SetTransform(p, b->GetAngle());
            }
        }
        // The engine teleports only what code moved; the launcher stays put in this scene.
        if (player->GetPosition().x != laneX(2))
            player->SetTransform(b2Vec2(laneX(2), kPlayerY), player->GetAngle());
        // Two steps of 1/120 second make up one frame of 1/60.
        for (int s = 0; s < 2; ++s) {
            world.Step(1.0f / 120.0f, 8, 3);
            // A hit can push the player along y. The speed is removed after each step, not once a
            // frame, or the second step would carry it on; the position is put back only if it
            // moved, sparing a needless teleport.
            b2Vec2 v = player->GetLinearVelocity();
            v.y = 0;
            player->SetLinearVelocity(v);
            b2Vec2 p = player->GetPosition();
            if (p.y != kPlayerY) player->SetTransform(b2Vec2(p.x, kPlayerY), player->GetAngle());
        }
        for (size_t i = 0; i < cars.size(); ++i) written[i] = cars[i]->GetPosition();
        // The cars fill slots 0 to 29, the player takes 30 and the launcher 31.
        written[kCars] = player->GetPosition();
        written[kCars + 1] = launcher->GetPosition();
        // Both sides are told, so each event adds 2 to gEvents: a car crossing the score line adds
        // 4, two as it enters and two as it leaves.
        for (const RawEvent& e : listener.events) {
            receiver(e.a)->onEvent(e.kind);
            receiver(e.b)->onEvent(e.kind);
        }
        listener.events.clear();
        // Nothing reads the written positions, so without this the compiler could drop the copying
        // and its cost.
        benchmark::DoNotOptimize(written);
    }
};

void BM_RawBox2D(benchmark::State& state) {
    RawWorld w;
    for (int i = 0; i < kWarmupFrames; ++i) w.frame();
    gEvents = 0;
    const size_t news0 = gNewCalls.load(), b2allocs0 = gBox2DAllocs.load();
    for (auto _ : state) w.frame();
    const double frames = static_cast<double>(state.iterations());
    state.counters["new_per_frame"] = static_cast<double>(gNewCalls.load() - news0) / frames;
    state.counters["b2alloc_per_frame"] = static_cast<double>(gBox2DAllocs.load() - b2allocs0) / frames;
    state.counters["events_per_frame"] = static_cast<double>(gEvents) / frames;
    // Fixed by the loop in frame(), whereas the engine's figure is measured.
    state.counters["steps_per_frame"] = 2;
}
BENCHMARK(BM_RawBox2D);

}  // namespace

BENCHMARK_MAIN();
