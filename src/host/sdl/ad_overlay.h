// The simulated ad as the viewer sees it: a full-screen placeholder with a countdown, Skip and Close.
// Layout in canvas units, shared by drawing and pointer handling.
#pragma once

#include "engine/math.h"

namespace vel {
class Engine;
class SimulatedAdService;
}  // namespace vel

namespace vel::sdl {

struct AdOverlay {
    static constexpr Rect kSkip{290, 170, 500, 150};
    static constexpr Rect kClose{890, 1730, 150, 150};

    // The simulated service when it is the engine's ad service and an ad covers the screen, else null.
    static SimulatedAdService* showing(Engine& engine);

    // Pointer handling while the ad shows: a press and release on the same button runs it.
    // up() returns kSkipped or kClosed when it ended the ad that way, else 0.
    static constexpr int kSkipped = 1, kClosed = 2;
    bool down(Vec2 canvasPoint);
    int up(Vec2 canvasPoint, Engine& engine);
    void reset() { armed_ = 0; }

  private:
    int armed_ = 0;  // 1: Skip pressed, 2: Close pressed
};

}  // namespace vel::sdl
