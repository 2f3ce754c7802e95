/*
 * Moves one car each frame and counts its bumps with traffic or a destroyer; the second one swaps
 * the car for its explosion. Start has to find the body first, since the wreck reads its position
 * without a check.
 */
#include "game/enemy_car.h"

#include "engine/entity.h"
#include "game/tags.h"
#include "runtime/engine.h"
#include "state/game_data.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {

void EnemyCar::Start() {
    rb = entity().getComponent<Rigidbody2D>();
}

void EnemyCar::Update() {
    const float dt = engine().time.deltaTime;
    // Along the car's own axes: it keeps the spawner's rotation.
    if (GameData::isPlayerAlive)
        entity().translate({0, -speed * dt, 0});
    else
        entity().translate({0, speed * reverseSpeed * dt, 0});
}

void EnemyCar::OnCollisionEnter2D(Entity& other) {
    if (!tags::isTraffic(other.tag) && other.tag != tags::cardestroyer) return;
    eCarHits = satAdd(eCarHits, 1);
    // The first bump only counts. The second raises the stored wreck total, and the position is
    // read before the car is handed over for destruction.
    if (eCarHits == 2) {
        prefAdd(keys::cars_destroyed, 1);
        const Vec2 at = rb->position();
        if (Scene* s = engine().scene()) s->instantiate(explosion, {at.x, at.y, 0}, entity().rotation);
        engine().destroy(&entity());
        eCarHits = 0;
    }
}

void EnemyCar::describe(Describer& d) {
    d.field("explosion", explosion);
    d.field("speed", speed);
    d.field("reverseSpeed", reverseSpeed);
    d.field("rb", rb);
    d.field("eCarHits", eCarHits);
}

}  // namespace vel
