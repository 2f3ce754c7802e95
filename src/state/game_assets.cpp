#include "state/game_assets.h"

#include "state/singleton.h"

namespace vel {

GameAssets& GameAssets::Instance() {
    return findOrCreateInstance(_instance, "GameAssets");
}

void GameAssets::assignDefaultSprites() {
    for (int i = 0; i < kCarCount; ++i) spriteAt(i) = sprite(kCars[static_cast<size_t>(i)].sprite);
}

void GameAssets::describe(Describer& d) {
    for (int i = 0; i < kCarCount; ++i) d.field(kCars[static_cast<size_t>(i)].sprite, spriteAt(i));
}

}  // namespace vel
