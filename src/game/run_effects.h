// How a run looks and feels beyond its rules: the screen shakes and flashes at the crash, a spark marks
// where the cars met and a ring follows the car that hit, points earned float up as "+2" where they
// were earned (a close-pass bonus as "+2 CLOSE", which the next pass's pop does not count again), and a
// countdown fills the empty road before the first traffic. Nothing of the game reads anything here: it only
// watches the run (store, spawner, entities) and moves its own entities.
#pragma once

#include <array>
#include <vector>

#include "engine/component.h"
#include "services/scene/render.h"
#include "services/scene/ui.h"

namespace vel {

class CarSpawner;

class RunEffects : public Behaviour {
    VEL_COMPONENT(RunEffects)
  public:
    static constexpr int kPops = 6;  // score pops on screen at once; a seventh takes the oldest

    // What it watches.
    Handle<Entity> player;
    Handle<Entity> scoreLine;
    Handle<CarSpawner> spawner;
    Handle<Camera> camera;
    // While one of these panels shows, the countdown keeps out of sight (it would show through them).
    Handle<Entity> pausedPanel;
    Handle<Entity> gameOverPanel;
    // What it moves (all its own).
    // The crash's spark and ring are drawn under the HUD: the game-over panel that comes up at once
    // lies over them, so they never cover its buttons.
    Handle<Image> spark;     // where the cars met
    Handle<Image> hitRing;   // around the car that hit
    Handle<Image> flash;     // full screen, white
    Handle<Text> getReady;   // "GET READY" over the empty road
    Handle<Text> countdown;  // 3, 2, 1, GO!
    std::array<Handle<Text>, kPops> pops;

    float shakeSeconds = 0.4f;     // how long the crash shakes the view
    float shakeAmplitude = 0.25f;  // world units at the start of the shake
    float flashSeconds = 0.25f;
    float gentleSeconds = 0.8f;  // the red glow that replaces shake and flash for reduced motion
    float sparkSeconds = 0.6f;
    float ringSeconds = 1.5f;
    float popSeconds = 0.9f;
    float popRise = 1.3f;  // world units a pop floats up over its life

    void Update() override;
    void describe(Describer& d) override;

  private:
    struct Pop {
        float age = -1;  // < 0: unused
        Vec2 at;         // world position it started from
    };
    void crash(Entity& car);
    void pop(Vec2 at, int points, Color color, const char* label = "");
    void animate(float dt);
    void startCountdown();
    Entity* nearestTraffic(Vec2 to, float within) const;
    Entity* justPassed(float lineY) const;
    Entity* newestUnseenExplosion();
    Vec2 toCanvas(Vec2 world) const;

    bool watching_ = false;  // the baseline below is read
    bool alive_ = false;
    int32_t passes_ = 0, bonus_ = 0, kills_ = 0;
    float shakeLeft_ = 0, flashLeft_ = 0, sparkLeft_ = 0, ringLeft_ = 0, goLeft_ = 0;
    bool gentle_ = false;  // this crash is shown for reduced motion
    bool countdownDone_ = false;
    Vec2 contact_;
    Handle<Entity> hitter_;
    std::array<Pop, kPops> popState_{};
    int nextPop_ = 0;
    std::vector<Handle<Entity>> explosions_;  // seen already: a kill pops at a new one
};

}  // namespace vel
