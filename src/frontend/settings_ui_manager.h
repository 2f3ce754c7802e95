// The settings screen: control preset, sound on/off and the tutorial flag, each stored at once; and the
// player's wishes for reduced motion and for vibration, kept in the settings file.
#pragma once

#include "engine/component.h"
#include "services/scene/render.h"
#include "services/scene/ui.h"

namespace vel {

class SettingsUIManager : public Behaviour {
    VEL_COMPONENT(SettingsUIManager)
  public:
    // The three preset buttons; each entity carries an Image (background) and a Shadow.
    Handle<Button> controlSensorButton;
    Handle<Button> controlButtonsButton;
    Handle<Button> controlTouchButton;
    // The sound button's icon and its two sprites.
    Handle<Image> soundImage;
    const Sprite* soundOn = nullptr;
    const Sprite* soundOff = nullptr;
    // The two switches of the settings file: on for reduced motion, on for vibration.
    Handle<Toggle> reducedMotionToggle;
    Handle<Toggle> vibrationToggle;

    void Start() override;

    // Shows the stored preset and sound setting.
    void InitSavedSettings();
    // Preset buttons: 0 tilt, 1 on-screen buttons, 2 touch-drag.
    void ControlSensorTap();
    void ControlButtonsTap();
    void ControlTouchTap();
    void SoundToggle();
    void ToggleTutorialSequence();
    // The switches' actions: follow the switch's state, at once and in the settings file.
    void ReducedMotionChanged(bool on);
    void VibrationChanged(bool on);

    void describe(Describer& d) override;

  private:
    void AdjustControlButtonColors(int32_t preset);
    void tap(int32_t preset);

    int32_t controlPreset = 0;
    bool enableTutorialSequence = false;
};

}  // namespace vel
