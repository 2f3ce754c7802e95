// What a run makes the player feel: a short, strong pulse at the crash and a light one when a pickup is
// taken, where the device can vibrate. Nothing while the sound is muted or the player prefers reduced
// motion. It only watches the run (the store) and asks the haptics service; nothing reads it.
#pragma once

#include <cstdint>

#include "engine/component.h"

namespace vel {

class RunHaptics : public Behaviour {
    VEL_COMPONENT(RunHaptics)
  public:
    float crashStrength = 1;
    int crashMilliseconds = 160;
    float pickupStrength = 0.35f;
    int pickupMilliseconds = 35;

    void Update() override;
    void describe(Describer& d) override;

  private:
    void feel(float strength, int milliseconds);
    bool watching_ = false;
    bool alive_ = true;
    int64_t pickups_ = 0;
    int pulses_ = 0;  // asked for in this run
};

}  // namespace vel
