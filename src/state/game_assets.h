// The bank of the 18 car sprites the front end shows, in catalogue order.
#pragma once

#include "engine/component.h"
#include "services/render.h"
#include "state/car_catalogue.h"

namespace vel {

class GameAssets : public Behaviour {
    VEL_COMPONENT(GameAssets)
  public:
    static GameAssets& Instance();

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
    const Sprite*& spriteAt(int slot) { return *fields_[slot]; }
    // Sets every field to the sprite asset of the same name (what the scene editor assigns).
    void assignDefaultSprites();
    void describe(Describer& d) override;

  private:
    static inline Handle<GameAssets> _instance;
    const Sprite** fields_[kCarCount] = {
        &stockCarSprite,   &blueCarSprite,    &luckyCarSprite,  &punkCarSprite,     &goldenCarSprite,
        &armoredCarSprite, &phantomCarSprite, &chalkyCarSprite, &neonCarSprite,     &crossCarSprite,
        &triCarSprite,     &cincoCarSprite,   &navyCarSprite,   &midnightCarSprite, &rainbowCarSprite,
        &blazeCarSprite,   &inviCarSprite,    &camoCarSprite};
};

}  // namespace vel
