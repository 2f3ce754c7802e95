/*
 * Reaches the shared sprite bank through a cached handle, finding or creating it as needed.
 */
#include "state/game_assets.h"

#include "state/singleton.h"

namespace vel {

GameAssets& GameAssets::Instance() {
    return findOrCreateInstance(_instance, "GameAssets");
}

void GameAssets::describe(Describer& d) {
    describeSprites(d);
}

}  // namespace vel
