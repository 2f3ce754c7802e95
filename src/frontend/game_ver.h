// Writes the title and the application version into the text label on its own entity.
#pragma once

#include "engine/component.h"

namespace vel {

class GameVer : public Behaviour {
    VEL_COMPONENT(GameVer)
  public:
    void Start() override;
};

}  // namespace vel
