// The autopilot's driver: what it sees of the road each frame, and the input that steers the car where
// the plan goes (tilt, the arrows or a finger).
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "app/autopilot.h"
#include "engine/entity.h"
#include "game/enemy_car.h"
#include "game/game_ui_manager.h"
#include "game/pickup_speed.h"
#include "game/player_control.h"
#include "game/shield_orb.h"
#include "game/tags.h"
#include "services/physics/physics.h"
#include "services/scene/render.h"
#include "services/scene/ui.h"
#include "state/game_data.h"
#include "state/keys.h"

namespace vel {

namespace {

// The road and the tilt as the player car knows them.
constexpr float kRoadLeft = PlayerControl::kRoadLeft, kRoadRight = PlayerControl::kRoadRight;
constexpr float kTiltGain = PlayerControl::kTiltGain;
constexpr float kLane = AutopilotDriver::kLaneWidth;

// Half extents of an entity's solid collider (or of its sprite when it has none).
Vec2 halfExtent(const Entity& e, bool trigger) {
    for (auto& c : e.components()) {
        if (auto* box = componentCast<BoxCollider2D>(c.get()); box && box->isTrigger == trigger)
            return {box->size.x * 0.5f, box->size.y * 0.5f};
        if (auto* circle = componentCast<CircleCollider2D>(c.get()); circle && circle->isTrigger == trigger)
            return {circle->radius, circle->radius};
    }
    if (auto* r = e.getComponent<SpriteRenderer>()) return {r->size.x * 0.5f, r->size.y * 0.5f};
    return {0.45f, 0.9f};
}

bool isPickup(std::string_view t) {
    return t == tags::pick2x || t == tags::pick3x || t == tags::pickshield || t == tags::pickrocket;
}

}  // namespace

void AutopilotDriver::drive(Engine& e, float dt) {
    Scene* s = e.scene();
    Entity* car = s ? s->find("PlayerCar") : nullptr;
    const bool driving = car && !car->destroyPending() && e.store.getInt(keys::playeralive) == 1 &&
                         e.time.timeScale == 1.0f && !e.ads()->isShowing();
    if (!driving) {
        e.input.setAcceleration({0, 0, 0});
        heldArrow_ = 0;
        if (touching_) {
            Touch t{0, {static_cast<float>(e.screen.width) * 0.5f, 200}, TouchPhase::Ended};
            if (preset_ == 1) t.fingerId = thumb_, t.position = heldAt_;
            e.input.setTouches(&t, 1);
            touching_ = false;
        } else {
            e.input.clearTouches();
        }
        return;
    }

    const float x0 = car->position.x, cy = car->position.y;
    const Vec2 carHalf = halfExtent(*car, false);
    const Vec2 trigHalf = halfExtent(*car, true);

    // What the shield still covers, in seconds.
    float shieldLeft = -1;
    if (const GameUIManager* gui = e.findComponent<GameUIManager>(); gui && gui->pickupShieldActive)
        if (const ShieldOrb* orb = e.findComponent<ShieldOrb>())
            shieldLeft = orb->shieldDuration - orb->shieldTime;

    // A player sees what is on the screen, and reacts a moment later.
    float seenBelow = 1e9f;
    if (const Camera* cam = Camera::main()) seenBelow = cam->entity().position.y + cam->orthographicSize;

    movers_.clear();
    for (const Entity* m : s->entities()) {
        // (The tag first: most entities are neither, and it is the cheaper question.)
        const bool traffic = tags::isTraffic(m->tag);
        if (!traffic && !isPickup(m->tag)) continue;
        if (m->destroyPending() || !m->activeInHierarchy()) continue;
        if (traffic) {
            const auto* ec = m->getComponent<EnemyCar>();
            const float v = ec ? (GameData::isPlayerAlive ? ec->speed : -ec->speed * ec->reverseSpeed) : 8.0f;
            const Vec2 h = halfExtent(*m, false);
            if (m->position.y - h.y > seenBelow - v * reactionTime_) continue;
            movers_.push_back({m->position.x, m->position.y, h.x, h.y, v, 0});
        } else {
            const auto* ps = m->getComponent<PickupSpeed>();
            // Along its own +y axis; the world's down is the negative of that.
            const float up = ps ? ps->speed * std::cos(m->rotation * 3.14159265f / 180.0f) : -4.0f;
            const Vec2 h = halfExtent(*m, false);
            if (m->position.y - h.y > seenBelow + up * reactionTime_) continue;
            movers_.push_back({m->position.x, m->position.y, h.x, h.y, -up, 1});
        }
    }

    const auto* pc = car->getComponent<PlayerControl>();
    if (preset_ == 1 && pc) {
        // An arrow moves the car at carSpeed and no faster: plan no further a frame than that takes it
        // (whole lanes, rounded down, but at least one).
        const float speed = std::min(lateralSpeed_, pc->carSpeed);
        reach_ = std::clamp(static_cast<int>(speed * kPlanStep / kLaneWidth), 1, kMaxReach);
    }

    // With the touch the car moves by the velocity set in the frame before: where this frame takes it
    // is decided already, and the plan starts from there.
    float xNext = x0;
    const auto* body = car->getComponent<Rigidbody2D>();
    if (preset_ == 2 && body) xNext = std::clamp(x0 + body->velocity().x * dt, kRoadLeft, kRoadRight);
    plan(x0, cy, carHalf, trigHalf, shieldLeft, preset_ == 2 ? &xNext : nullptr);
    if (preset_ == 1) {
        steerButtons(e, x0, pc ? pc->carSpeed : 0, dt);
    } else if (preset_ == 2) {
        steerTouch(e, xNext, cy, pc ? pc->carSpeed : 0);
    } else {
        steerTilt(e, x0, dt);
    }
}

void AutopilotDriver::steerTilt(Engine& e, float carX, float dt) {
    // Full speed towards the planned lane, so that the car keeps pace with the plan.
    const float speed = static_cast<float>(reach_) * kLane / kPlanStep;
    const float move = std::clamp(target_ - carX, -speed * dt, speed * dt);
    e.input.setAcceleration({move / kTiltGain, 0, -1});
}

void AutopilotDriver::steerButtons(Engine& e, float carX, float carSpeed, float dt) {
    // An arrow moves the car carSpeed × dt a frame: hold it while the planned lane is further than half
    // that, or than half a lane (a one-lane step of the plan must move the car).
    const float gap = target_ - carX;
    const float near = std::min(0.5f * carSpeed * dt, 0.45f * kLane);
    const int want = std::fabs(gap) <= near ? 0 : (gap < 0 ? -1 : 1);
    const Scene* s = e.scene();
    const Entity* button = want == 0 || !s ? nullptr : s->find(want < 0 ? "LeftButton" : "RightButton");
    std::array<Touch, 2> touches;
    int n = 0;
    // The thumb on the other arrow (or on none wanted now) comes off.
    if (touching_ && (heldArrow_ != want || !button)) {
        touches[static_cast<size_t>(n++)] = Touch{thumb_, heldAt_, TouchPhase::Ended};
        touching_ = false;
        heldArrow_ = 0;
        thumb_ = 1 - thumb_;
    }
    if (button) {
        // The button's middle in screen pixels (the canvas is 1080 × 1920, origin lower-left like the
        // screen's).
        const Rect r = uiRect(*button);
        heldAt_ = {(r.x + r.width * 0.5f) * static_cast<float>(e.screen.width) / 1080.0f,
                   (r.y + r.height * 0.5f) * static_cast<float>(e.screen.height) / 1920.0f};
        touches[static_cast<size_t>(n++)] =
            Touch{thumb_, heldAt_, touching_ ? TouchPhase::Stationary : TouchPhase::Began};
        touching_ = true;
        heldArrow_ = want;
    }
    if (n > 0)
        e.input.setTouches(touches.data(), n);
    else
        e.input.clearTouches();
}

void AutopilotDriver::steerTouch(Engine& e, float carX, float carY, float carSpeed) {
    const Camera* cam = Camera::main();
    if (!cam || carSpeed <= 0) return;
    // The finger leads the car by what gives the wanted speed: the car moves at carSpeed × the distance.
    const float dt = e.time.unscaledDeltaTime > 0 ? e.time.unscaledDeltaTime : 1.0f / 60.0f;
    const float speed = static_cast<float>(reach_) * kLane / kPlanStep;
    const float v = std::clamp((target_ - carX) / dt, -speed, speed);
    const float fx = carX + v / carSpeed;
    Touch t{0, cam->worldToScreenPoint({fx, carY, 0}), TouchPhase::Began};
    if (touching_) t.phase = std::fabs(fx - lastTouchX_) < 1e-4f ? TouchPhase::Stationary : TouchPhase::Moved;
    e.input.setTouches(&t, 1);
    touching_ = true;
    lastTouchX_ = fx;
}

}  // namespace vel
