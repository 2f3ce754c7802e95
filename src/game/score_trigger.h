// The score line across the road: every traffic car that reaches it earns pass points, scaled by the
// active score multipliers.
#pragma once

#include "engine/component.h"

namespace vel {

class ScoreTrigger : public Behaviour {
    VEL_COMPONENT(ScoreTrigger)
  public:
    // Running total of this run's pass points; written over "ingamescore" at each counted car.
    int32_t scoreTemp = 0;

    void OnTriggerEnter2D(Entity& other) override;
    // Adds one car's pass points to `scoreTemp` and stores the total.
    void ScoringSystem();
    // One more police car / ambulance in the lifetime statistics.
    void PoliceIn();
    void AmbulanceIn();
    void describe(Describer& d) override;
};

}  // namespace vel
