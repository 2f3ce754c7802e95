#include "game/ad_time_hold.h"

#include "runtime/engine.h"

namespace vel {

void AdTimeHold::apply(Engine& eng) {
    if (eng.ads()->isShowing()) {
        if (!holding_) {
            previous_ = eng.time.timeScale;
            holding_ = true;
        }
        eng.time.timeScale = 0;
        // This frame's step was measured before the ad was seen: what still runs in it stands still.
        eng.time.deltaTime = 0;
    } else if (holding_) {
        eng.time.timeScale = previous_;
        holding_ = false;
    }
}

}  // namespace vel
