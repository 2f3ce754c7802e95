// Short vibrations the player feels (a crash, a pickup) and the player's wish for less motion on screen.
// The game asks for pulses; the host plays them where the device has a motor (the phone's vibration in
// the browser, a gamepad's rumble on the desktop). Headless they are only counted.
#pragma once

#include <functional>

namespace vel {

// The setting (settings.ini or --set) by which a player asks for reduced motion: "1" on, "0" off.
inline constexpr const char* kReducedMotionSetting = "motion.reduced";
// The setting by which a player turns vibration off: "0" off, "1" on (the default).
inline constexpr const char* kVibrationSetting = "haptics.vibration";

// One vibration.
struct HapticPulse {
    float strength = 1;    // 0..1 of the motor's force
    int milliseconds = 0;  // how long it lasts
};

class Haptics {
  public:
    // The player prefers reduced motion: the setting above, or the platform's own (the browser's, kept
    // current by the host). The run then vibrates nothing and replaces its shake and flash with gentler
    // cues.
    bool reducedMotion = false;
    // Its two sources: the player's own setting (SETTINGS, or the setting above) and the platform's.
    bool reducedBySetting = false;
    bool reducedByPlatform = false;
    void setReducedBySetting(bool on) {
        reducedBySetting = on;
        reducedMotion = reducedBySetting || reducedByPlatform;
    }
    void setReducedByPlatform(bool on) {
        reducedByPlatform = on;
        reducedMotion = reducedBySetting || reducedByPlatform;
    }
    // The player lets the game vibrate (SETTINGS, or the vibration setting).
    bool vibration = true;
    // Plays a pulse on the device; set by the host. Unset: nothing vibrates.
    std::function<void(const HapticPulse&)> motor;

    // Plays `p` on the motor, and counts it.
    void play(const HapticPulse& p) {
        ++played;
        last = p;
        if (motor) motor(p);
    }
    // Pulses played so far, and the latest.
    int played = 0;
    HapticPulse last;
};

}  // namespace vel
