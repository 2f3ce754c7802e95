// The driving world of the scene "game": road, player car with its shield orb and rocket launcher,
// traffic and pickup spawners with their templates, despawn barriers, score line and camera.
//
// Layout (world units = metres, y up; the camera sits at y = 0 and shows x −3..3, y −5.33..5.33):
//   traffic and pickups enter at y = 8 and travel down; the car drives at y ≈ −3 once the intro has
//   lifted it 3.4 units from below the view; the score line sits just behind it at y = −5; after the
//   crash traffic comes back up from y = −10. Barriers above (y = 12) and below (y = −14) remove what
//   leaves.
//
// Body types and collision layers of every object come from game/collision_layers.h.
#include <array>
#include <string>
#include <tuple>

#include "engine/entity.h"
#include "game/camera_controller.h"
#include "game/car_spawner.h"
#include "game/collision_layers.h"
#include "game/enemy_car.h"
#include "game/explosion_behavior.h"
#include "game/game_object_destroy.h"
#include "game/pickup_speed.h"
#include "game/player_control.h"
#include "game/pup_spawner.h"
#include "game/road_move.h"
#include "game/roadside_scroll.h"
#include "game/rocket_behavior.h"
#include "game/rocket_spawner.h"
#include "game/score_trigger.h"
#include "game/shield_orb.h"
#include "game/tags.h"
#include "scenes/common.h"
#include "services/physics/physics.h"
#include "services/scene/render.h"
#include "services/scene/ui.h"

namespace vel {
namespace {

// Draw order of world sprites.
constexpr int kRoadOrder = 0;
constexpr int kRoadsideOrder = 1;  // over the verge, under everything on the road
constexpr int kPickupOrder = 2;
constexpr int kTrafficOrder = 3;
constexpr int kPlayerOrder = 4;
constexpr int kFxOrder = 6;

constexpr float kSpawnY = 8;         // traffic and pickups enter here, just above the view
constexpr float kCarStartY = -6.4f;  // below the view; the intro lifts the car to about −3
constexpr float kScoreLineY = -5;    // just behind the car, where a car counts as passed
constexpr float kTopBarrierY = 12;
constexpr float kBottomBarrierY = -14;  // below the spawner's post-crash height (−10)
constexpr Vec2 kCarSize{0.9f, 1.8f};
// Solid colliders sit a few percent inside the painted bodies of the sprites (wheels and mirrors stick
// out a little further), so two cars crash only where their paint meets. The physics skin (kBoxSkin)
// makes each box touch 0.01 outside its size; these sizes allow for it. The player's box fits inside
// every one of the 18 cars.
constexpr Vec2 kCarCollider{0.62f, 1.48f};
constexpr Vec2 kTrafficCollider{0.62f, 1.58f};

SpriteRenderer* addSprite(Entity& e, const char* name, Vec2 size, int order) {
    auto* r = e.addComponent<SpriteRenderer>();
    r->sprite = sprite(name);
    r->size = size;
    r->sortingOrder = order;
    return r;
}

// The body of a kind of object (game/collision_layers.h), or null when it has none of its own.
Rigidbody2D* addBody(Entity& e, const PhysicsKind& kind) {
    if (!kind.hasBody) return nullptr;
    auto* b = e.addComponent<Rigidbody2D>();
    b->bodyType = kind.body;
    b->gravityScale = 0;
    return b;
}

// Gives a collider the layers of one collider of a kind of object.
template <class C>
C* setLayers(C* c, const ColliderLayers& l) {
    c->category = l.category;
    c->mask = l.mask;
    c->isTrigger = l.trigger;
    return c;
}

BoxCollider2D* addBox(Entity& e, Vec2 size, const ColliderLayers& l, Vec2 offset = {0, 0}) {
    auto* c = e.addComponent<BoxCollider2D>();
    c->size = size;
    c->offset = offset;
    return setLayers(c, l);
}

// An explosion: eight frames played once, then the entity goes.
TemplateRef explosionTemplate(Scene& s, const char* name, float size, float seconds) {
    return s.addTemplate(name, [size, seconds](Scene& sc) {
        Entity* e = sc.createEntity("Explosion");
        e->tag = "explosion";  // takes part in no contact; the tag lets tools count them
        addSprite(*e, "explosion_0", {size, size}, kFxOrder);
        auto* anim = e->addComponent<Animator>();
        for (int i = 0; i < 8; ++i) anim->frames.push_back(sprite("explosion_" + std::to_string(i)));
        anim->length = seconds;
        auto* fx = e->addComponent<ExplosionBehavior>();
        fx->boomAnimator = anim;
        return e;
    });
}

// A traffic car, drawn nose down, driving down its own −y axis.
struct TrafficKind {
    const char* templateName;
    const char* spriteName;
    std::string_view tag;
    Vec2 size;      // the sprite
    Vec2 collider;  // the solid box, inside the painted body
};

constexpr std::array<TrafficKind, 9> kTrafficKinds{{
    {"traffic_red", "traffic_red", tags::enemycar, kCarSize, kTrafficCollider},
    {"traffic_yellow", "traffic_yellow", tags::enemycar, kCarSize, kTrafficCollider},
    {"traffic_green", "traffic_green", tags::enemycar, kCarSize, kTrafficCollider},
    {"traffic_white", "traffic_white", tags::enemycar, kCarSize, kTrafficCollider},
    {"traffic_purple", "traffic_purple", tags::enemycar, kCarSize, kTrafficCollider},
    {"traffic_orange", "traffic_orange", tags::enemycar, kCarSize, kTrafficCollider},
    {"traffic_cyan", "traffic_cyan", tags::enemycar, kCarSize, kTrafficCollider},
    {"police", "police", tags::police, {0.95f, 1.9f}, {0.66f, 1.7f}},
    {"ambulance", "ambulance", tags::ambulance, {1.0f, 2.1f}, {0.71f, 1.86f}},
}};

// Which kind sits at each of the spawner's 22 places: 15 ordinary cars, 3 police cars, 3 ambulances
// among places 1..21. Place 0 is never drawn.
constexpr std::array<int, 22> kSpawnTable{0, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 8, 2, 3, 7, 4, 5, 8, 6, 3, 7, 8};

TemplateRef trafficTemplate(Scene& s, const TrafficKind& kind, TemplateRef explosion) {
    return s.addTemplate(kind.templateName, [kind, explosion](Scene& sc) {
        Entity* e = sc.createEntity(kind.templateName);
        e->tag = std::string(kind.tag);
        addSprite(*e, kind.spriteName, kind.size, kTrafficOrder);
        Rigidbody2D* body = addBody(*e, kTrafficPhysics);
        body->freezeRotation = true;
        body->linearDamping = 4;
        addBox(*e, kind.collider, kTrafficPhysics.collider);
        auto* car = e->addComponent<EnemyCar>();
        car->explosion = explosion;
        return e;
    });
}

// A pickup drifting down the road; it touches only the car's trigger area and the barriers.
TemplateRef pickupTemplate(Scene& s, std::string_view tag) {
    const std::string name(tag);
    return s.addTemplate(name, [name](Scene& sc) {
        Entity* e = sc.createEntity(name);
        e->tag = name;
        addSprite(*e, name.c_str(), {0.9f, 0.9f}, kPickupOrder);
        Rigidbody2D* body = addBody(*e, kPickupPhysics);
        body->freezeRotation = true;
        body->mass = 0.2f;
        setLayers(e->addComponent<CircleCollider2D>(), kPickupPhysics.collider)->radius = 0.45f;
        // The spawner is unrotated, so pickups travel down their own −y axis.
        e->addComponent<PickupSpeed>()->speed = -4;
        return e;
    });
}

TemplateRef rocketTemplate(Scene& s, TemplateRef explosion) {
    return s.addTemplate("rocket", [explosion](Scene& sc) {
        Entity* e = sc.createEntity("Rocket");
        e->tag = std::string(tags::rocket);
        addSprite(*e, "rocket", {0.3f, 0.9f}, kTrafficOrder);
        Rigidbody2D* body = addBody(*e, kRocketPhysics);
        body->freezeRotation = true;
        body->mass = 0.2f;
        addBox(*e, {0.28f, 0.88f}, kRocketPhysics.collider);
        e->addComponent<RocketBehavior>()->explosion = explosion;
        return e;
    });
}

void barrier(Scene& s, const char* name, float y) {
    Entity* e = s.createEntity(name);
    e->position = {0, y, 0};
    addBody(*e, kBarrierPhysics);  // none: a static body of its own
    addBox(*e, {24, 2}, kBarrierPhysics.collider);
    e->addComponent<GameObjectDestroy>();
}

}  // namespace

void buildGameWorld(Scene& s) {
    const TemplateRef explosion = explosionTemplate(s, "explosion", 2.2f, 0.6f);
    const TemplateRef bigExplosion = explosionTemplate(s, "explosion_big", 3.4f, 0.9f);

    // The road: one copy of its texture is 8 × 8 units, drawn from a tile of 8 × 2 units (asphalt to
    // |x| = 2.5, kerbs to 2.64, the verge beyond). It scrolls at 1.75 units per second, the speed at
    // which explosions drift with it.
    Entity* road = s.createEntity("Road");
    SpriteRenderer* roadSprite = addSprite(*road, "road", {8, 16}, kRoadOrder);
    roadSprite->sprite = tiledSprite("road", {1, 4});
    roadSprite->textureTiling = {1, 2};
    auto* roadMove = road->addComponent<RoadMove>();
    roadMove->scrollingSpeed = 1.75f / 8.0f;

    // Lamps and trees along both edges, 1.5 units wide from |x| = 2.45 outwards (a portrait screen shows
    // the first half unit), under everything on the road. Taller than the road is flat, they pass a
    // little faster.
    for (const auto& [name, art, x] : {std::tuple{"RoadsideLeft", "roadside_left", -3.2f},
                                       std::tuple{"RoadsideRight", "roadside_right", 3.2f}}) {
        Entity* side = s.createEntity(name);
        side->position = {x, 0, 0};
        SpriteRenderer* r = addSprite(*side, art, {1.5f, 16}, kRoadsideOrder);
        r->sprite = tiledSprite(art, {1, 2});
        r->textureTiling = {1, 2};
        auto* scroll = side->addComponent<RoadsideScroll>();
        scroll->road = roadMove;
        scroll->parallax = 1.15f;
    }

    barrier(s, "TopBarrier", kTopBarrierY);
    barrier(s, "BottomBarrier", kBottomBarrierY);

    // The score line: traffic crosses it right after passing the car's trigger area.
    Entity* line = s.createEntity("ScoreDetector");
    line->position = {0, kScoreLineY, 0};
    // Deep enough that no car jumps over it in one frame, even at 120 units per second.
    addBody(*line, kScoreLinePhysics);
    addBox(*line, {12, 1}, kScoreLinePhysics.collider);
    line->addComponent<ScoreTrigger>();

    // The player car.
    Entity* car = s.createEntity("PlayerCar");
    car->tag = std::string(tags::playercar);
    car->position = {0, kCarStartY, 0};
    addSprite(*car, "stockCarSprite", kCarSize, kPlayerOrder);
    Rigidbody2D* carBody = addBody(*car, kPlayerCarPhysics);
    carBody->freezeRotation = true;
    carBody->freezePositionY = true;
    addBox(*car, kCarCollider, kPlayerCarPhysics.collider);
    // Pickups are collected here; traffic leaving it earns the close-pass bonus.
    addBox(*car, {2.4f, 2.6f}, kPlayerCarPhysics.area);
    auto* pc = car->addComponent<PlayerControl>();
    // The arrows move the car at 9 units per second: across the road in about half a second, as the
    // keys' full tilt (10.5 units per second after a short ramp) and a finger put on the far kerb do.
    pc->carSpeed = 9;
    pc->explosion = bigExplosion;
    pc->assignDefaultSprites();

    // The shield orb, hidden until a shield pickup.
    Entity* orb = s.createEntity("shieldOrb");
    orb->position = {0, kCarStartY, 0};
    addSprite(*orb, "shieldOrb", {2.6f, 2.6f}, kFxOrder);
    addBody(*orb, kShieldOrbPhysics);
    setLayers(orb->addComponent<CircleCollider2D>(), kShieldOrbPhysics.collider)->radius = 1.25f;
    auto* so = orb->addComponent<ShieldOrb>();
    so->explosion = explosion;
    orb->setActive(false);

    // The rocket launcher, hidden until a rocket pickup; its detection area reaches from the car's
    // nose to the top of the view.
    Entity* launcher = s.createEntity("rocketSpawner");
    launcher->position = {0, kCarStartY, 0};
    addBody(*launcher, kLauncherPhysics);
    addBox(*launcher, {1.3f, 7}, kLauncherPhysics.collider, {0, 4.5f});
    auto* rs = launcher->addComponent<RocketSpawner>();
    rs->bullets.push_back(rocketTemplate(s, explosion));
    launcher->setActive(false);

    pc->shieldOrb = orb;
    pc->rocketSpawner = launcher;
    pc->so = so;
    pc->rs = rs;

    // Traffic.
    std::array<TemplateRef, kTrafficKinds.size()> kinds{};
    for (size_t i = 0; i < kTrafficKinds.size(); ++i)
        kinds[i] = trafficTemplate(s, kTrafficKinds[i], explosion);
    s.aliasTemplate("enemycar", kinds[0]);
    Entity* spawner = s.createEntity("CarSpawner");
    spawner->position = {0, kSpawnY, 0};
    auto* cs = spawner->addComponent<CarSpawner>();
    for (int k : kSpawnTable) cs->cars.push_back(kinds[static_cast<size_t>(k)]);

    // Pickups.
    Entity* pups = s.createEntity("PUpSpawner");
    pups->position = {0, kSpawnY, 0};
    auto* ps = pups->addComponent<PUpSpawner>();
    for (std::string_view tag : {tags::pick2x, tags::pick3x, tags::pickshield, tags::pickrocket})
        ps->pickups.push_back(pickupTemplate(s, tag));

    // The camera. Its controller is left without a car to follow: following the car sideways would
    // carry the touch preset's finger along with it (the car would chase a point that keeps moving
    // away), and following it up would hide the roll-in. The camera holds the road in view, 3 units
    // above where the car settles.
    Entity* cam = s.createEntity("Main Camera");
    cam->position = {0, 0, -10};
    auto* camera = cam->addComponent<Camera>();
    camera->orthographicSize = 5.333f;
    camera->background = {0.16f, 0.33f, 0.14f, 1};  // the verge beyond the road's edges
    auto* follow = cam->addComponent<CameraController>();
    follow->offset = {0, 3, -10};
}

void linkGameWorld(Scene& s) {
    // The launcher's HUD pieces are part of the HUD, built after the world.
    if (auto* rs =
            s.find("rocketSpawner") ? s.find("rocketSpawner")->getComponent<RocketSpawner>() : nullptr) {
        if (Entity* t = s.find("rocketCountText")) rs->rocketCountText = t->getComponent<Text>();
        if (Entity* i = s.find("rocketImage")) rs->rocketImage = i->getComponent<Image>();
    }
}

}  // namespace vel
