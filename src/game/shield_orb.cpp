/*
 * Runs the active shield: Update() ages it, drains its bar and shuts it down when its time is up,
 * while collisions turn traffic into explosions and shield points. Both need the player alive, and
 * the countdown also needs gui.pickupShieldActive, which it clears at expiry. The orb follows the
 * car in every Update(), whatever the shield's state.
 */
#include "game/shield_orb.h"

#include "engine/entity.h"
#include "game/game_ui_manager.h"
#include "game/player_control.h"
#include "game/tags.h"
#include "runtime/engine.h"
#include "state/audio_manager.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {
namespace {
// Matches the default shieldDuration of 5: a changed duration needs a new rate, or bar and shield
// end apart.
constexpr float kBarDrainPerSecond = 0.2f;  // a full bar empties in 5 s
}

void ShieldOrb::Update() {
    GameUIManager& gui = GameUIManager::Instance();
    if (prefGet(frameKeys.playeralive) == 1 && gui.pickupShieldActive) {
        const float dt = engine().time.deltaTime;
        shieldTime += dt;
        gui.ShieldTimerImage->entity().setActive(true);
        gui.ShieldTimerBar->setFillAmount(gui.ShieldTimerBar->fillAmount() - kBarDrainPerSecond * dt);
        if (shieldTime > shieldDuration) {
            entity().setActive(false);
            shieldTime = 0;
            gui.ShieldTimerBar->entity().setActive(false);
            gui.ShieldTimerImage->entity().setActive(false);
            gui.pickupShieldActive = false;
            AudioManager::Instance().shielddown->play();
        }
    }
    // Follows the car also in the frame it hides itself. With the car gone, Instance hands out an
    // unconfigured stand-in and the orb follows that.
    const Vec3 car = PlayerControl::Instance().entity().position;
    orbPosX = car.x;
    orbPosY = car.y;
    entity().position = {orbPosX - 0.01f, orbPosY + 0.01f, 0};
}

void ShieldOrb::OnCollisionEnter2D(Entity& other) {
    if (!tags::isTraffic(other.tag) || prefGet(frameKeys.playeralive) != 1) return;
    AudioManager::Instance().shieldCarHit->play();
    MultiplierWhileOnShield();
    rb = other.getComponent<Rigidbody2D>();
    // Read before the car is destroyed below; traffic must carry a Rigidbody2D for this.
    const Vec2 at = rb->position();
    if (Scene* s = engine().scene()) s->instantiate(explosion, {at.x, at.y, 0}, entity().rotation);
    engine().destroy(&other);
}

// One destroyed car is worth 4 points, times 2 or 3 with one multiplier and times 5 with both: 8,
// 12 or 20.
void ShieldOrb::MultiplierWhileOnShield() {
    const GameUIManager& gui = GameUIManager::Instance();
    int32_t points = 4;
    if (gui.pickup2XActive && gui.pickup3XActive)
        points = 20;
    else if (gui.pickup2XActive)
        points = 8;
    else if (gui.pickup3XActive)
        points = 12;
    prefAdd(keys::shieldscore, points);
}

// Expiry only deactivates the orb, so shield points add up over several shields until the orb is
// destroyed.
void ShieldOrb::OnDestroy() {
    prefSet(keys::shieldscore, 0);
}

void ShieldOrb::describe(Describer& d) {
    d.field("explosion", explosion);
    d.field("shieldDuration", shieldDuration);
    d.field("rb", rb);
    d.field("orbPosX", orbPosX);
    d.field("orbPosY", orbPosY);
    d.field("shieldTime", shieldTime);
}

}  // namespace vel
