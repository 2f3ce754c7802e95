// The bank of the 18 car sprites the front end shows, in catalogue order (the fields are CarSprites').
#pragma once

#include "engine/component.h"
#include "services/scene/render.h"
#include "state/car_sprites.h"

namespace vel {

class GameAssets : public Behaviour, public CarSprites {
    VEL_COMPONENT(GameAssets)
  public:
    static GameAssets& Instance();

    void describe(Describer& d) override;

  private:
    static inline Handle<GameAssets> _instance;
};

}  // namespace vel
