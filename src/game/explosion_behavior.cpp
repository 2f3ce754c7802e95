#include "game/explosion_behavior.h"

#include "engine/entity.h"
#include "runtime/engine.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {

void ExplosionBehavior::Update() {
    if (prefGet(frameKeys.playeralive) == 1)
        entity().translate({0, -3.5f * explosionSpeed * engine().time.deltaTime, 0});
    // Exactly 1 is the last frame of the pass; the fire goes in the first frame beyond it.
    if (boomAnimator->normalizedTime() > 1.0f) engine().destroy(&entity());
}

void ExplosionBehavior::describe(Describer& d) {
    d.field("boomAnimator", boomAnimator);
    d.field("explosionSpeed", explosionSpeed);
}

}  // namespace vel
