// The splash scene: waits splashLength seconds, then opens the main menu.
#pragma once

#include "engine/component.h"

namespace vel {

class SplashUIManager : public Behaviour {
    VEL_COMPONENT(SplashUIManager)
  public:
    // Seconds the splash stays before "mainmenu" loads (set in the scene).
    float splashLength = 0;

    void Start() override;
    void describe(Describer& d) override;

  private:
    Routine StartTimer();
};

}  // namespace vel
