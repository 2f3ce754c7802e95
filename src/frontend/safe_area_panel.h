// Fits its own UI rectangle to the screen's safe area: at creation and on every change notification.
#pragma once

#include "engine/component.h"
#include "engine/entity.h"

namespace vel {

class SafeAreaPanel : public Behaviour {
    VEL_COMPONENT(SafeAreaPanel)
  public:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    // Sets the anchors to the safe area as fractions of the screen size.
    void RefreshPanel(Rect safeArea);
    RectTransform* _rectTransform = nullptr;
};

}  // namespace vel
