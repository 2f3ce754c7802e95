#include "services/steering.h"

#include <algorithm>
#include <cmath>

namespace vel {

void SteeringTilt::key(Side side, Key key, bool down) {
    unsigned& keys = side == Side::Left ? leftKeys_ : rightKeys_;
    const unsigned bit = key == Key::Arrow ? 1u : 2u;
    keys = down ? (keys | bit) : (keys & ~bit);
    if (down) (side == Side::Left ? tappedLeft_ : tappedRight_) = true;
}

void SteeringTilt::pad(Side side, bool down) {
    (side == Side::Left ? padLeft_ : padRight_) = down;
    if (down) (side == Side::Left ? tappedLeft_ : tappedRight_) = true;
}

void SteeringTilt::releaseKeys() {
    leftKeys_ = rightKeys_ = 0;
    tappedLeft_ = tappedRight_ = false;
    padLeft_ = padRight_ = false;
}

void SteeringTilt::releasePad() {
    stickX_ = 0;
    padLeft_ = padRight_ = false;
}

bool SteeringTilt::tilt(float dt, Vec3& out) {
    dt = std::max(dt, 0.0f);
    // A key pressed since the last frame counts as held for this one, even if it is up again already.
    const bool l = leftKeys_ != 0 || padLeft_ || tappedLeft_,
               r = rightKeys_ != 0 || padRight_ || tappedRight_;
    tappedLeft_ = tappedRight_ = false;
    float target = 0;
    bool steering = true;
    if (l != r)
        target = l ? -kKeyTilt : kKeyTilt;
    else if (std::fabs(stickX_) > kStickDeadZone)
        target = stickX_ * kStickTilt;
    else
        steering = false;
    const float step = kKeyTilt / kTiltRampSeconds * dt;
    const float before = eased_;
    eased_ += std::clamp(target - eased_, -step, step);
    // The frame's share is the mean over the frame, so the travel does not depend on how the ramp is
    // cut into frames.
    if (!steering && before == 0) return false;
    out = {0.5f * (before + eased_) * dt / kReferenceFrame, 0, 0};
    return true;
}

}  // namespace vel
