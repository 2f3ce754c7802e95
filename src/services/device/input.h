// Input state for one frame: touches with phases, the accelerometer and the back key.
#pragma once

#include <array>
#include <cmath>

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
    // The game reads tilt in steps of 1/kTiltSteps g and touch positions in whole pixels (steps of
    // 1/kTouchSteps), whatever the device gives: finer than that is a sensor's noise, far below what
    // moves the car by a pixel on the screen, and a run's record then holds each reading in a few bits
    // and replays it exactly.
    static constexpr float kTiltSteps = 256;
    static constexpr float kTouchSteps = 1;
    static float inSteps(float v, float steps) { return std::nearbyint(v * steps) / steps; }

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
        for (int i = 0; i < touchCount_; ++i) {
            touches_[i] = t[i];
            touches_[i].position = {inSteps(t[i].position.x, kTouchSteps),
                                    inSteps(t[i].position.y, kTouchSteps)};
        }
    }
    void clearTouches() { touchCount_ = 0; }
    void setAcceleration(Vec3 a) {
        acceleration_ = {inSteps(a.x, kTiltSteps), inSteps(a.y, kTiltSteps), inSteps(a.z, kTiltSteps)};
    }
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
