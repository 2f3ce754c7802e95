// The rocket launcher riding with the player car: one rocket straight ahead per traffic car that enters
// its detection area, while rockets are left.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/reflect.h"
#include "services/scene/ui.h"

namespace vel {

class RocketSpawner : public Behaviour {
    VEL_COMPONENT(RocketSpawner)
  public:
    // Rocket templates; only the first is fired.
    std::vector<TemplateRef> bullets;
    // HUD: remaining rockets, and the rocket icon.
    Handle<Text> rocketCountText;
    Handle<Image> rocketImage;
    // Rockets left; 5 before the first frame, rocket pickups add 5.
    float rocketCount = 0;
    // Player car position read in the last frame.
    float launcherPosX = 0;
    float launcherPosY = 0;
    // Template index of the last shot (always 0).
    int32_t bulNum = 0;
    // Frame time gathered towards the pending shot, seconds.
    float fireSpeed = 0.1f;
    // A traffic car has entered the detection area since the last shot.
    bool enemyInbound = false;
    // The launch sound of the pending shot has not played yet.
    bool playOnce = true;

    void Start() override;
    void Update() override;
    void OnTriggerEnter2D(Entity& other) override;
    void describe(Describer& d) override;
};

}  // namespace vel
