// Input state for one frame: touches with phases, the accelerometer and the back key.
#pragma once

#include <array>

#include "engine/math.h"

namespace vel {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger; position in screen pixels, origin at the lower-left corner.
struct Touch {
    int fingerId = 0;
    Vec2 position;
    TouchPhase phase = TouchPhase::Began;
};

class Input {
  public:
    static constexpr int kMaxTouches = 10;

    int touchCount() const { return touchCount_; }
    // The i-th touch of this frame (a default touch when out of range).
    Touch getTouch(int i) const { return (i >= 0 && i < touchCount_) ? touches_[i] : Touch{}; }
    // Accelerometer reading in g.
    Vec3 acceleration() const { return acceleration_; }
    // Back key pressed / released in this frame, and held now.
    bool backDown() const { return backDown_; }
    bool backUp() const { return backUp_; }
    bool backHeld() const { return backHeld_; }

    // Backend side: set before the frame runs.
    void setTouches(const Touch* t, int n) {
        touchCount_ = n < 0 ? 0 : (n > kMaxTouches ? kMaxTouches : n);
        for (int i = 0; i < touchCount_; ++i) touches_[i] = t[i];
    }
    void clearTouches() { touchCount_ = 0; }
    void setAcceleration(Vec3 a) { acceleration_ = a; }
    // Key events of this frame; cleared by endFrame().
    void pressBack() { backDown_ = true, backHeld_ = true; }
    void releaseBack() { backUp_ = true, backHeld_ = false; }
    void endFrame() { backDown_ = backUp_ = false; }

  private:
    std::array<Touch, kMaxTouches> touches_{};
    int touchCount_ = 0;
    Vec3 acceleration_;
    bool backDown_ = false, backUp_ = false, backHeld_ = false;
};

}  // namespace vel
