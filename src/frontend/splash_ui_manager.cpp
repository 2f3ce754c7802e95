/*
 * Sets the shared first-boot flag, then lets a coroutine wait out the splash time before it loads
 * the main menu.
 */
#include "frontend/splash_ui_manager.h"

#include "runtime/engine.h"
#include "state/game_data.h"

namespace vel {

void SplashUIManager::Start() {
    GameData::firstTimeBoot = true;
    startCoroutine(StartTimer());
}

Routine SplashUIManager::StartTimer() {
    co_await WaitSeconds{splashLength};
    engine().loadScene("mainmenu");
}

void SplashUIManager::describe(Describer& d) {
    d.field("splashLength", splashLength);
}

}  // namespace vel
