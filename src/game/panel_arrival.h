// How the game-over panel comes up: the crash stays in plain sight for a moment (the panel is shown at
// once, with its texts, but waits below the screen), then the panel slides up into place while its
// backdrop dims in. For a player who asked for less motion it appears in place, only the backdrop
// fading in. Nothing of the game reads anything here.
#pragma once

#include "engine/component.h"
#include "services/scene/ui.h"

namespace vel {

class PanelArrival : public Behaviour {
    VEL_COMPONENT(PanelArrival)
  public:
    float holdSeconds = 0.7f;    // the crash alone on the screen
    float slideSeconds = 0.35f;  // the panel's way up
    float below = -1920;         // anchored y while it waits (the whole panel under the bottom edge)
    Handle<Image> backdrop;      // dims in from clear to its colour's alpha as the panel arrives
    float backdropAlpha = 0.55f;

    void OnEnable() override;
    void Update() override;
    void describe(Describer& d) override;

  private:
    void place();
    float t_ = 0;
    bool gentle_ = false;
};

}  // namespace vel
