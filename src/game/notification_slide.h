// Slides the unlock notification in from the top when it is shown, holds it, then slides it out of view.
// The box stays shown (active) afterwards; only a fresh show plays the slide again.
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
};

}  // namespace vel
