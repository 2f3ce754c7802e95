// The splash scene, the application's first: the logo for splashLength seconds, then the main menu.
#include "engine/entity.h"
#include "frontend/game_ver.h"
#include "frontend/safe_area_detection.h"
#include "frontend/safe_area_panel.h"
#include "frontend/splash_ui_manager.h"
#include "scenes/common.h"
#include "scenes/ui_kit.h"

namespace vel {

void buildSplashScene(Scene& s) {
    using namespace ui;
    buildMusic(s);  // the music starts here and plays on through every scene

    Entity* root = canvas(s, "SplashCanvas");
    panel(s, "SplashBackground", root, Color::white(), 0, "menu_bg");
    Entity* safe = panel(s, "SplashSafeArea", root);
    safe->addComponent<SafeAreaPanel>();
    Image* logo = image(s, "SplashLogo", safe, "logo", kCenter, {0, 160}, {860, 340});
    logo->preserveAspect = true;
    // The tagline and the loading lines lie over the road's lane dashes: plates behind them.
    constexpr Color kPlate{0.03f, 0.02f, 0.08f, 0.72f};
    image(s, "SplashTaglinePlate", safe, "panel", kCenter, {0, -90}, {800, 100}, kPlate)->raycastTarget =
        false;
    image(s, "SplashLoadingPlate", safe, "panel", kBottom, {0, 165}, {480, 180}, kPlate)->raycastTarget =
        false;
    text(s, "SplashTagline", safe, "TILT. DODGE. SURVIVE.", 52, kCenter, {0, -90}, {900, 80},
         Color{0.85f, 0.9f, 1, 1});
    text(s, "SplashLoadingText", safe, "LOADING...", 40, kBottom, {0, 220}, {700, 60}, Color{1, 1, 1, 0.7f});
    text(s, "SplashVersionText", safe, "", 32, kBottom, {0, 110}, {700, 50}, Color{1, 1, 1, 0.6f})
        ->entity()
        .addComponent<GameVer>();

    s.createEntity("SafeAreaDetection")->addComponent<SafeAreaDetection>();
    s.createEntity("SplashUIManager")->addComponent<SplashUIManager>()->splashLength = 2.5f;
}

}  // namespace vel
