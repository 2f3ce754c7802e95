// The engine the game runs in: the core (scenes, entities, routines, time, the frame's stages) with the
// services the game reaches (input, store, audio, haptics, screen, application, settings, ads, physics,
// the UI's pointer). It owns them, lends the scene's components the ones they use, and registers their
// stages in the frame around the core's own.
#pragma once

#include "engine/core.h"
#include "services/current.h"
#include "services/device/ads.h"
#include "services/device/audio.h"
#include "services/device/haptics.h"
#include "services/device/input.h"
#include "services/device/screen.h"
#include "services/device/settings.h"
#include "services/physics/physics.h"
#include "services/scene/ui_pointer.h"
#include "services/store/store.h"

namespace vel {

class Engine : public Core {
  public:
    Engine();
    ~Engine() override;

    // The engine the game code runs in.
    static Engine& current();
    static bool exists();

    Input input;
    Store store;
    AudioSystem audio;
    Screen screen;
    Application app;
    Settings settings;
    PhysicsWorld physics;
    Haptics haptics;
    // The frame's touches reach the UI here (press feedback, clicks, drag scrolling), in every backend.
    UiPointer pointer{this};
    // The ad service (our simulated one unless the platform sets another).
    AdService* ads() const { return ads_; }
    SimulatedAdService& simulatedAds() { return simAds_; }
    void setAdService(AdService* a) { ads_ = a ? a : &simAds_; }
    // Wall clock for the store's coalesced writes (the player sets a real clock; headless uses frame time).
    double wallClock = 0;
    bool useRealClock = false;

  protected:
    // A sound carried into the next scene counts its plays from that scene's load.
    void carryOver(Entity& e) override;
    // What the old scene saved is written before it goes.
    void beforeSceneLoad() override;

  private:
    SimulatedAdService simAds_;
    AdService* ads_ = &simAds_;
    Current<AudioSystem> lentAudio_{audio};
    Current<PhysicsWorld> lentPhysics_{physics};
    Current<Screen> lentScreen_{screen};
};

// Shorthand for Engine::current().
inline Engine& engine() {
    return Engine::current();
}

}  // namespace vel
