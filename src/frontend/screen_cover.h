// Keeps its own UI rectangle over the whole canvas, whatever its parent is fitted to: the dimmed
// backdrop of a dialog whose content sits in the safe area still dims the screen's cut-out strips.
#pragma once

#include "engine/component.h"

namespace vel {

class ScreenCover : public Behaviour {
    VEL_COMPONENT(ScreenCover)
  public:
    void OnEnable() override;
    // Every frame: the parent may have been refitted since (the safe-area detector runs first).
    void Update() override;

  private:
    void cover();
};

}  // namespace vel
