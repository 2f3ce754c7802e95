// Drops a random pickup now and then while a run is going: a 1-in-(max − min) chance per frame.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/reflect.h"

namespace vel {

class PUpSpawner : public Behaviour {
    VEL_COMPONENT(PUpSpawner)
  public:
    // Pickup templates; every entry can be drawn.
    std::vector<TemplateRef> pickups;
    // Index of the template drawn last.
    int32_t pickupid = 0;
    // Spawn x range, world units (both ends included).
    float minSpawnRange = -2;
    float maxSpawnRange = 2;
    // The chance draw: an integer from min up to but not including max; only 1 spawns.
    int32_t minSpawnChance = 1;
    int32_t maxSpawnChance = 300;

    void Update() override;
    void describe(Describer& d) override;
};

}  // namespace vel
