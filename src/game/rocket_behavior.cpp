/*
 * Flies the rocket by frame time and, on hitting traffic, spawns the explosion, credits the wreck
 * and destroys both. Start has to run before a hit, since it fetches the body whose position
 * places the explosion. Contacts with anything but traffic are ignored.
 */
#include "game/rocket_behavior.h"

#include "engine/entity.h"
#include "game/game_ui_manager.h"
#include "game/tags.h"
#include "runtime/engine.h"
#include "state/game_data.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {

void RocketBehavior::Start() {
    rocketRb = entity().getComponent<Rigidbody2D>();
}

void RocketBehavior::Update() {
    entity().translate({0, rocketSpeed * engine().time.deltaTime, 0});
}

void RocketBehavior::OnCollisionEnter2D(Entity& other) {
    if (!tags::isTraffic(other.tag)) return;
    const Vec2 at = rocketRb->position();
    if (Scene* s = engine().scene()) s->instantiate(explosion, {at.x, at.y, 0}, entity().rotation);
    // A rocket still in flight after the crash wrecks what it hits, but the run's score is closed.
    if (GameData::isPlayerAlive) MultiplierRocketScore();
    prefAdd(keys::cars_destroyed, 1);
    prefAdd(keys::cars_destroyed_r, 1);
    engine().destroy(&other);
    engine().destroy(&entity());
}

// The multipliers add up rather than multiply: 5 points become 10 with 2X, 15 with 3X, and 25 with
// both (5 * 5, not 5 * 6).
void RocketBehavior::MultiplierRocketScore() {
    const GameUIManager& gui = GameUIManager::Instance();
    int32_t points = 5;
    if (gui.pickup2XActive && gui.pickup3XActive)
        points = 25;
    else if (gui.pickup2XActive)
        points = 10;
    else if (gui.pickup3XActive)
        points = 15;
    prefAdd(keys::rocketscore, points);
}

void RocketBehavior::describe(Describer& d) {
    d.field("explosion", explosion);
    d.field("rocketRb", rocketRb);
    d.field("rocketSpeed", rocketSpeed);
}

}  // namespace vel
