/*
 * Runs the player's car: Update applies the active preset's input, lets the intro climb override
 * it, then clamps the car to the road and keeps the result in position, where the next intro frame
 * starts. Contacts arrive separately: colliding with traffic ends the run, while triggers reward
 * close traffic and pass pickups through the kPickupKinds table. The end of the run is recorded in
 * playerAlive, GameData::isPlayerAlive and the playeralive pref; different code reads each, so
 * they must change together. Start must come before Update, since it fetches the body, renderer
 * and preset.
 */
#include "game/player_control.h"

#include <algorithm>

#include "engine/engine.h"
#include "game/game_ui_manager.h"
#include "game/rocket_spawner.h"
#include "game/shield_orb.h"
#include "game/tags.h"
#include "state/audio_manager.h"
#include "state/game_data.h"
#include "state/keys.h"
#include "state/prefs.h"
#include "state/singleton.h"

namespace vel {
namespace {
constexpr Color32 kShieldBarColor{0, 240, 255, 244};
}  // namespace

// Once the second crash has destroyed the car, a call can create a bare one without body or
// renderer, so the steering and sprite code checks those handles for null.
PlayerControl& PlayerControl::Instance() {
    return findOrCreateInstance(_instance, "PlayerControl");
}

// The GameData flag is static and outlives the scene; without this reset the previous run's crash
// would leave it false, with the road still and no pickups.
void PlayerControl::Awake() {
    doOnce = true;
    GameData::isPlayerAlive = true;
}

// Clearing gamestarted holds back the pickup spawner, which draws only while it is 1. The renderer
// handle must be fetched before CheckCarActiveSprite, which writes through it.
void PlayerControl::Start() {
    prefSet(keys::gamestarted, 0);
    PlayerRigid2D = entity().getComponent<Rigidbody2D>();
    PlayerSpriteRenderer = entity().getComponent<SpriteRenderer>();
    if (SpriteRenderer* r = PlayerSpriteRenderer.get()) r->receiveShadows = true;  // a stand-in car has none
    CheckCarActiveSprite();
    // Read once, so steering keeps this preset for the whole run; a crash writes the same value
    // back to the prefs.
    controlPreset = prefGet(keys::controlpreset, defaults::controlpreset);
    prefSet(keys::playeralive, 1);
    AudioManager::Instance().carSound->play();
    // The first intro frame climbs from this value, so it has to be set before Update runs.
    position = entity().position;
}

void PlayerControl::Update() {
    Engine& eng = engine();
    const float dt = eng.time.deltaTime;
    AccelerometerMove();
    MoveWithNewTouchControls();

    // Intro roll-in: the climb replaces whatever moved the car since the last frame.
    if (carIntroTime >= 0) {
        // The time is tested before it is reduced, so the frame that crosses zero still climbs. In
        // total the car rises about 2.5 s * 1.35 = 3.4 units. Using the stored position.x also
        // discards any sideways input during the intro.
        carIntroTime -= dt;
        entity().position = {position.x, position.y + carFinalPos * dt, 0};
    }

    AudioSource& carSound = *AudioManager::Instance().carSound;
    // Any time scale other than 1, slow motion as well as pause, silences the engine; doOnce then
    // lets play() run once on return instead of restarting the sound every frame.
    if (eng.time.timeScale != 1.0f) {
        carSound.stop();
        doOnce = true;
    } else if (doOnce) {
        carSound.play();
        doOnce = false;
    }

    // After the crash this line sets the time scale every frame, so a value written elsewhere
    // lasts only until the next Update: 0 while an ad is showing, otherwise 1.
    if (prefGet(keys::playeralive) == 0) eng.time.timeScale = eng.ads()->isShowing() ? 0.0f : 1.0f;

    // Read back from the entity because input, physics or the intro may have moved it. Only x is
    // limited: 3.0 becomes 2.2 and -3.0 becomes -2.15.
    position = entity().position;
    position.x = std::clamp(position.x, kRoadLeft, kRoadRight);
    entity().position = position;

    if (prefGet(keys::playeralive) == 0)
        if (Rigidbody2D* body = PlayerRigid2D.get()) body->releaseConstraints();
}

// A negative slot means no sprite for the stored car index; the renderer then keeps the sprite it
// has.
void PlayerControl::CheckCarActiveSprite() {
    const int slot = carSlotForIndex(prefGet(keys::playercarpref));
    if (SpriteRenderer* r = PlayerSpriteRenderer.get(); r && slot >= 0) r->sprite = spriteAt(slot);
}

void PlayerControl::AccelerometerMove() {
    if (controlPreset != 0) return;
    const Vec3 tilt = engine().input.acceleration();
    // Per frame, not per second: the same tilt moves the car farther at a higher frame rate.
    if (playerAlive == 1 && engine().time.timeScale == 1.0f) entity().translate({kTiltGain * tilt.x, 0, 0});
}

// Drags the car towards the first finger with a speed proportional to the distance: with carSpeed
// 4, a touch 1.5 units to the right gives 6 units/s. The velocity is set anew each frame, so the
// car slows as it closes in.
void PlayerControl::MoveWithNewTouchControls() {
    const Input& input = engine().input;
    if (controlPreset != 2 || input.touchCount() < 1) return;
    const Camera* cam = Camera::main();
    if (!cam) return;  // nothing to convert the touch with
    const Touch touch = input.getTouch(0);
    const Vec3 world = cam->screenToWorldPoint({touch.position.x, touch.position.y, 0});
    touchPosition = {world.x, world.y, 0};
    direction = touchPosition - entity().position;
    drive({direction.x * carSpeed, direction.y * carSpeed});
    // Must follow the drive above, or the car would keep its last drag velocity after the finger
    // lifts.
    if (touch.phase == TouchPhase::Ended) drive({0, 0});
}

void PlayerControl::drive(Vec2 velocity) {
    if (Rigidbody2D* body = PlayerRigid2D.get()) body->setVelocity(velocity);  // a stand-in car has none
}

void PlayerControl::MoveLeft() {
    drive({-carSpeed, 0});
}
void PlayerControl::MoveRight() {
    drive({carSpeed, 0});
}
void PlayerControl::SetVelocityZero() {
    drive({0, 0});
}

// The first unshielded hit ends the run and plays the boom; the second, possible because the wreck
// stays in the scene, spawns the explosion and removes car and launcher. Each of these hits adds
// to the crash statistic.
void PlayerControl::OnCollisionEnter2D(Entity& other) {
    if (!tags::isTraffic(other.tag)) return;
    GameUIManager& gui = GameUIManager::Instance();
    if (gui.pickupShieldActive) return;  // the shield orb deals with traffic then

    gui.GameOverActivated();
    const int32_t before = carHits;
    carHits = satAdd(carHits, 1);
    AudioManager& audio = AudioManager::Instance();
    if (before == 0) audio.deathBoom->play();
    if (carHits == 2) {
        const Vec2 at = PlayerRigid2D->position();
        if (Scene* s = engine().scene()) s->instantiate(explosion, {at.x, at.y, 0}, entity().rotation);
        engine().destroy(rocketSpawner.get());
        // Destruction waits until the end of the frame, so the lines below can still use this
        // object's members.
        engine().destroy(&entity());
    }
    playerAlive = 0;
    GameData::isPlayerAlive = false;
    audio.carSound->stop();
    // Buttons and touch drag multiply by carSpeed, so zero makes them stop the car; tilt doesn't
    // use it and is blocked by playerAlive instead.
    carSpeed = 0;
    prefSet(keys::controlpreset, controlPreset);
    prefSet(keys::playeralive, playerAlive);
    prefAdd(keys::stats_car_crashes, 1);
}

void PlayerControl::OnTriggerExit2D(Entity& other) {
    // Traffic turning back after the crash still leaves the area; the run is over by then.
    if (playerAlive == 1 && tags::isTraffic(other.tag))
        prefAdd(keys::ingamescore, GameData::defaultScoreIncrease);
}

// Picks the sound from the flags at the moment of the call; with neither multiplier up it plays
// nothing.
void PlayerControl::pickupSounds() {
    const GameUIManager& gui = GameUIManager::Instance();
    AudioManager& audio = AudioManager::Instance();
    if (gui.pickup2XActive && gui.pickup3XActive)
        audio.x5pickSound->play();
    else if (gui.pickup2XActive)
        audio.x2pickSound->play();
    else if (gui.pickup3XActive)
        audio.x3pickSound->play();
}

// The pickups, two steps per kind in a fixed order: `take` raises the kind's flag, `again` runs while
// the flag is up, so both run for every pickup and each counts it in the statistics. The pickup is
// destroyed at the end of the frame and keeps its tag until then.
struct PlayerControl::PickupKind {
    std::string_view tag;
    // Pointer to the manager's flag for this kind, which lets 2X and 3X share one pair of methods.
    bool GameUIManager::*active;
    const char* statistic;
    void (PlayerControl::*take)(Entity&, GameUIManager&, const PickupKind&);
    void (PlayerControl::*again)(Entity&, GameUIManager&, const PickupKind&);
};

const PlayerControl::PickupKind PlayerControl::kPickupKinds[] = {
    {tags::pick2x, &GameUIManager::pickup2XActive, keys::stats_x2_get, &PlayerControl::takeMultiplier,
     &PlayerControl::renewMultiplier},
    {tags::pick3x, &GameUIManager::pickup3XActive, keys::stats_x3_get, &PlayerControl::takeMultiplier,
     &PlayerControl::renewMultiplier},
    {tags::pickshield, &GameUIManager::pickupShieldActive, keys::stats_shield_get, &PlayerControl::takeShield,
     &PlayerControl::renewShield},
    {tags::pickrocket, &GameUIManager::pickupRocketActive, keys::stats_rocket_get,
     &PlayerControl::takeRockets, &PlayerControl::addRockets},
};

void PlayerControl::OnTriggerEnter2D(Entity& other) {
    // Both managers are looked up for every contact, pickup or not (a lookup finds or creates).
    GameUIManager& gui = GameUIManager::Instance();
    AudioManager::Instance();
    for (const PickupKind& k : kPickupKinds) {
        if (other.tag != k.tag) continue;
        (this->*k.take)(other, gui, k);
        // Read after `take`, which has just raised the flag, so `again` follows in the same
        // contact. Reading it earlier would skip `again` for a first pickup, and with it the five
        // added rockets.
        if (gui.*k.active) (this->*k.again)(other, gui, k);
    }
}

// A first 2X is silent here and sounds in renewMultiplier; a 3X taken while 2X is up plays the x2
// sound here and the x5 sound there.
void PlayerControl::takeMultiplier(Entity& pickup, GameUIManager& gui, const PickupKind& k) {
    pickupSounds();  // by the flags as they were: the kind's own is raised after
    gui.*k.active = true;
    gui.PickupTimerBar->setFillAmount(1);
    gui.pickupTimer = 0;
    engine().destroy(&pickup);
    prefAdd(k.statistic, 1);
}

void PlayerControl::renewMultiplier(Entity& pickup, GameUIManager& gui, const PickupKind& k) {
    pickupSounds();
    gui.PickupTimerBar->setFillAmount(1);
    // Both multipliers use this one timer and bar, so picking up either kind resets them for both.
    gui.pickupTimer = 0;
    engine().destroy(&pickup);
    prefAdd(k.statistic, 1);
}

void PlayerControl::takeShield(Entity& pickup, GameUIManager& gui, const PickupKind& k) {
    gui.pickupShieldActive = true;
    AudioManager::Instance().shieldup->play();
    Entity& bar = gui.ShieldTimerBar->entity();
    bar.setAsFirstSibling();
    gui.ShieldTimerBar->color = Color(kShieldBarColor);
    // Switched off and on again so that the bar is enabled afresh even if it was already showing.
    bar.setActive(false);
    bar.setActive(true);
    gui.ShieldTimerBar->setFillAmount(1);
    engine().destroy(&pickup);
    if (prefGet(keys::playeralive) == 1) shieldOrb->setActive(true);
    prefAdd(k.statistic, 1);
}

void PlayerControl::renewShield(Entity& pickup, GameUIManager&, const PickupKind& k) {
    AudioManager::Instance().shieldup->play();
    // Restarts the orb's time, so a second shield renews the protection rather than adding to it.
    so->shieldTime = 0;
    engine().destroy(&pickup);
    if (prefGet(keys::playeralive) == 1) shieldOrb->setActive(true);
    prefAdd(k.statistic, 1);
}

// Only wakes the launcher and raises the flag; the rockets themselves are added in addRockets, so
// a pickup with 3 left gives 8, not 13.
void PlayerControl::takeRockets(Entity& pickup, GameUIManager& gui, const PickupKind& k) {
    AudioManager::Instance().misslePick->play();
    rocketSpawner->setActive(true);
    gui.pickupRocketActive = true;
    prefAdd(k.statistic, 1);
    engine().destroy(&pickup);
}

void PlayerControl::addRockets(Entity& pickup, GameUIManager&, const PickupKind& k) {
    AudioManager::Instance().misslePick->play();
    rs->rocketCount += 5;
    prefAdd(k.statistic, 1);
    engine().destroy(&pickup);
}

void PlayerControl::describe(Describer& d) {
    d.field("carSpeed", carSpeed);
    d.field("explosion", explosion);
    d.field("shieldOrb", shieldOrb);
    d.field("rocketSpawner", rocketSpawner);
    d.field("so", so);
    d.field("rs", rs);
    d.field("position", position);
    d.field("PlayerRigid2D", PlayerRigid2D);
    d.field("PlayerSpriteRenderer", PlayerSpriteRenderer);
    d.field("touchPosition", touchPosition);
    d.field("direction", direction);
    describeSprites(d);
    d.field("carIntroTime", carIntroTime);
    d.field("carFinalPos", carFinalPos);
    d.field("playerAlive", playerAlive);
    d.field("doOnce", doOnce);
    d.field("carHits", carHits);
    d.field("controlPreset", controlPreset);
    d.action("MoveLeft", [this] { MoveLeft(); });
    d.action("MoveRight", [this] { MoveRight(); });
    d.action("SetVelocityZero", [this] { SetVelocityZero(); });
}

}  // namespace vel
