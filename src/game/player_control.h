// The player's car: takes the chosen car's sprite, rolls into view, steers by one of three control
// presets inside the road, turns the first unprotected crash into the end of the run and the second
// into the car's explosion, rewards traffic passing close by, and collects pickups.
#pragma once

#include <array>

#include "engine/component.h"
#include "engine/entity.h"
#include "engine/reflect.h"
#include "services/physics/physics.h"
#include "services/scene/render.h"
#include "state/car_sprites.h"

namespace vel {

class GameUIManager;
class ShieldOrb;
class RocketSpawner;

// The player's car. Its sprite for each car of the catalogue is a field of CarSprites.
class PlayerControl : public Behaviour, public CarSprites {
    VEL_COMPONENT(PlayerControl)
  public:
    // The scene's player car (find-or-create; a created one sits on an entity named "PlayerControl").
    static PlayerControl& Instance();

    // The road's edges for the car's centre; the left one is a little tighter.
    static constexpr float kRoadLeft = -2.15f;
    static constexpr float kRoadRight = 2.2f;
    // Sideways displacement per frame for one g of tilt.
    static constexpr float kTiltGain = 0.5f;

    // Steering speed: sideways speed of the buttons (units/s) and gain of the touch drag (1/s).
    float carSpeed = 0;
    // Spawned where the car is wrecked.
    TemplateRef explosion = nullptr;
    // The shield orb and the rocket launcher that ride with the car, and their components.
    Handle<Entity> shieldOrb;
    Handle<Entity> rocketSpawner;
    Handle<ShieldOrb> so;
    Handle<RocketSpawner> rs;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnCollisionEnter2D(Entity& other) override;
    void OnTriggerEnter2D(Entity& other) override;
    void OnTriggerExit2D(Entity& other) override;

    // Actions of the on-screen steering buttons.
    void MoveLeft();
    void MoveRight();
    void SetVelocityZero();

    void describe(Describer& d) override;

  private:
    void CheckCarActiveSprite();
    void drive(Vec2 velocity);
    void AccelerometerMove();
    void MoveWithNewTouchControls();
    void pickupSounds();
    struct PickupKind;
    static const PickupKind kPickupKinds[];
    void takeMultiplier(Entity& pickup, GameUIManager& gui, const PickupKind& k);
    void renewMultiplier(Entity& pickup, GameUIManager& gui, const PickupKind& k);
    void takeShield(Entity& pickup, GameUIManager& gui, const PickupKind& k);
    void renewShield(Entity& pickup, GameUIManager& gui, const PickupKind& k);
    void takeRockets(Entity& pickup, GameUIManager& gui, const PickupKind& k);
    void addRockets(Entity& pickup, GameUIManager& gui, const PickupKind& k);

    static inline Handle<PlayerControl> _instance;
    // The car's position as the per-frame step last wrote it.
    Vec3 position;
    Handle<Rigidbody2D> PlayerRigid2D;
    Handle<SpriteRenderer> PlayerSpriteRenderer;
    // Touch preset: the first touch in the world, and the way from the car to it.
    Vec3 touchPosition;
    Vec3 direction;
    // Intro roll-in: time left, and the climbing speed (units per second).
    float carIntroTime = 2.5f;
    float carFinalPos = 1.35f;
    // 1 until the first qualifying crash.
    int32_t playerAlive = 1;
    // The engine sound must start again the next time the time scale is 1.
    bool doOnce = true;
    // Qualifying crashes so far in this run.
    int32_t carHits = 0;
    // Control preset read before the first frame: 0 tilt, 1 buttons, 2 touch-drag.
    int32_t controlPreset = 0;
};

}  // namespace vel
