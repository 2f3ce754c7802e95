// Slides the unlock notification in from the top when it is shown, holds it, then slides it out of view
// and switches it off, so that the next unlock shows it again. While the Totality stays in the window it
// was shown for, the run's controller keeps showing it: it then waits out of view, switched on, and
// switches off once the Totality has left that window.
#pragma once

#include "engine/component.h"

namespace vel {

class NotificationSlide : public Behaviour {
    VEL_COMPONENT(NotificationSlide)
  public:
    float inSeconds = 0.35f;
    float holdSeconds = 3.0f;
    float outSeconds = 0.35f;
    float shownY = -150;  // anchored y while in view
    float hiddenY = 200;  // anchored y out of view (above the top edge)

    void OnEnable() override;
    void Update() override;
    void describe(Describer& d) override;

  private:
    float t_ = 0;
    int window_ = -1;      // the Totality window the box was last shown for
    bool parked_ = false;  // shown again for that window: waits out of view
};

}  // namespace vel
