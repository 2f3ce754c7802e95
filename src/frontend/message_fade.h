// A message that says its piece and goes: shown (made active) with its text and colour, it stays for
// `holdSeconds`, then fades out over `fadeSeconds` (its backing plate with it) and hides itself. Every
// new showing starts over.
#pragma once

#include "engine/component.h"
#include "services/scene/ui.h"

namespace vel {

class MessageFade : public Behaviour {
    VEL_COMPONENT(MessageFade)
  public:
    float holdSeconds = 3.0f;
    float fadeSeconds = 0.6f;
    Handle<Image> plate;  // faded with the text (optional)

    void OnEnable() override;
    void Update() override;
    void describe(Describer& d) override;

  private:
    float t_ = 0;
    float textAlpha_ = -1;  // the alphas as shown, taken when the fade begins
    float plateAlpha_ = -1;
};

}  // namespace vel
