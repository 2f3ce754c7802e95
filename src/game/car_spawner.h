// Feeds the road with traffic: after a start delay, one random traffic car every `delayTimer` seconds
// at a random x. After the crash it sits below the player and keeps feeding from there.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/reflect.h"

namespace vel {

class CarSpawner : public Behaviour {
    VEL_COMPONENT(CarSpawner)
  public:
    // Traffic templates; entries 1 to 21 are drawn, entry 0 never is.
    std::vector<TemplateRef> cars;
    // Index of the template drawn last.
    int32_t carNum = 0;
    // Seconds between two spawns.
    float delayTimer = 0.5f;
    // Seconds left until the next spawn; `delayTimer` before the first frame.
    float timer = 0;
    // Start delay still to run, seconds.
    float gameStarted = 6;
    // After the crash the spawner sits at y = −deadSpawnPos.
    float deadSpawnPos = 10;

    void Start() override;
    void Update() override;
    void describe(Describer& d) override;
};

}  // namespace vel
