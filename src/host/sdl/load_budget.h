// How long one frame may spend loading what it draws for the first time (decoding sprites, rendering
// texts). Past the budget the frame is incomplete: the caches answer with nothing, and the frame is
// shown once later frames have loaded the rest. One load always goes through, so every frame makes
// progress. A negative budget (the default) loads everything at once.
#pragma once

#include <SDL.h>

namespace vel::sdl {

class LoadBudget {
  public:
    void begin(double seconds) {
        seconds_ = seconds;
        start_ = SDL_GetPerformanceCounter();
        loads_ = 0;
        deferred_ = false;
    }
    // Whether one more load may happen now (counted); false marks the frame incomplete.
    bool allow() {
        if (seconds_ >= 0 && loads_ > 0 &&
            static_cast<double>(SDL_GetPerformanceCounter() - start_) >=
                seconds_ * static_cast<double>(SDL_GetPerformanceFrequency())) {
            deferred_ = true;
            return false;
        }
        ++loads_;
        return true;
    }
    // Something the frame needs is not ready yet (it is being prepared elsewhere): the frame is
    // incomplete.
    void defer() { deferred_ = true; }
    bool deferred() const { return deferred_; }
    // Loads allowed since begin().
    int loads() const { return loads_; }

  private:
    double seconds_ = -1;
    Uint64 start_ = 0;
    int loads_ = 0;
    bool deferred_ = false;
};

}  // namespace vel::sdl
