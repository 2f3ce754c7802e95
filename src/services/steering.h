// The desktop's stand-ins for tilting a phone: the steering keys (two on each side: the arrow and the
// letter), a gamepad's d-pad and its stick. A phone never jumps from level to full tilt, so the tilt
// they make eases from level to what they hold (and back) over kTiltRampSeconds. Used by the SDL host
// for the real keys and by the scenario driver's `key` command, so both steer alike.
#pragma once

#include "engine/math.h"

namespace vel {

class SteeringTilt {
  public:
    // Tilt of a held steering key or a full stick, in g.
    static constexpr float kKeyTilt = 0.35f;
    static constexpr float kTiltRampSeconds = 0.15f;
    // The frame time at which the tilt is reported as it is (see tilt()).
    static constexpr float kReferenceFrame = 1.0f / 60.0f;
    static constexpr float kStickTilt = 0.5f;  // g at full stick
    static constexpr float kStickDeadZone = 0.15f;

    enum class Side { Left, Right };
    enum class Key { Arrow, Letter };

    // A steering key goes down or up. A side steers while any of its keys is down, and in the next
    // frame after a press however short; both sides at once hold the car level.
    void key(Side side, Key key, bool down);
    // The d-pad's left or right goes down or up (steers as a key does).
    void pad(Side side, bool down);
    // The stick's x, -1 (left) to 1 (right); inside the dead zone it does not steer.
    void stick(float x) { stickX_ = x; }
    // Every key and the d-pad let go (the window lost the focus).
    void releaseKeys();
    // The gamepad went: its d-pad and stick let go.
    void releasePad();

    // The tilt for a frame of `dt` seconds while keys, d-pad or stick steer or ease back to level: since
    // the game moves the car by the tilt once per frame, it is the mean over the frame scaled by
    // dt / kReferenceFrame, so a held key moves the car as far per second at any frame rate. False (and
    // `out` untouched) when none of them has anything to say: the accelerometer's reading stands. Call
    // once per frame.
    bool tilt(float dt, Vec3& out);

  private:
    unsigned leftKeys_ = 0, rightKeys_ = 0;  // one bit per key
    bool padLeft_ = false, padRight_ = false;
    float stickX_ = 0;
    bool tappedLeft_ = false, tappedRight_ = false;  // went down since the last tilt()
    float eased_ = 0;                                // the tilt as it eases towards what is held, in g
};

}  // namespace vel
