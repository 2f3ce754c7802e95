// The sprite fields one per car, in catalogue order and under the catalogue's names, that the front
// end's sprite bank (GameAssets) and the player's car (PlayerControl) each hold: one set of fields and
// one table that reaches them by catalogue position.
#pragma once

#include <array>

#include "engine/reflect.h"
#include "services/scene/render.h"
#include "state/car_catalogue.h"

namespace vel {

class CarSprites {
  public:
    const Sprite* stockCarSprite = nullptr;
    const Sprite* blueCarSprite = nullptr;
    const Sprite* luckyCarSprite = nullptr;
    const Sprite* punkCarSprite = nullptr;
    const Sprite* goldenCarSprite = nullptr;
    const Sprite* armoredCarSprite = nullptr;
    const Sprite* phantomCarSprite = nullptr;
    const Sprite* chalkyCarSprite = nullptr;
    const Sprite* neonCarSprite = nullptr;
    const Sprite* crossCarSprite = nullptr;
    const Sprite* triCarSprite = nullptr;
    const Sprite* cincoCarSprite = nullptr;
    const Sprite* navyCarSprite = nullptr;
    const Sprite* midnightCarSprite = nullptr;
    const Sprite* rainbowCarSprite = nullptr;
    const Sprite* blazeCarSprite = nullptr;
    const Sprite* inviCarSprite = nullptr;
    const Sprite* camoCarSprite = nullptr;

    // The sprite field of catalogue position `slot` (0 Stock … 17 Camo).
    const Sprite*& spriteAt(int slot) { return this->*kFields[static_cast<size_t>(slot)]; }
    // Sets every field to the sprite asset of the same name (what the scene editor assigns).
    void assignDefaultSprites();
    // Lists the fields under their names, in catalogue order.
    void describeSprites(Describer& d);

  private:
    using Field = const Sprite* CarSprites::*;
    static const std::array<Field, kCarCount> kFields;
};

}  // namespace vel
