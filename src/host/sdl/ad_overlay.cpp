/*
 * Remembers which button a press landed on and ends the simulated ad only when the release hits
 * that same button.
 */
#include "host/sdl/ad_overlay.h"

#include "runtime/engine.h"

namespace vel::sdl {

SimulatedAdService* AdOverlay::showing(Engine& engine) {
    if (engine.ads() != &engine.simulatedAds()) return nullptr;
    return engine.simulatedAds().isShowing() ? &engine.simulatedAds() : nullptr;
}

bool AdOverlay::down(Vec2 p) {
    armed_ = kSkip.contains(p) ? 1 : kClose.contains(p) ? 2 : 0;
    return false;
}

int AdOverlay::up(Vec2 p, Engine& engine) {
    const int armed = armed_;
    // Cleared before the checks, so a release that ends nothing still uses up its press and cannot
    // pair with a later release.
    armed_ = 0;
    SimulatedAdService* ad = showing(engine);
    if (!ad) return 0;
    if (armed == 1 && kSkip.contains(p)) {
        ad->skip();
        return kSkipped;
    }
    if (armed == 2 && kClose.contains(p)) {
        ad->close();
        return kClosed;
    }
    return 0;
}

}  // namespace vel::sdl
