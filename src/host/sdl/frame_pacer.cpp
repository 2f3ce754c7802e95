/*
 * Turns the times at which presents return into the time the loop sleeps until. A step that shows
 * a frame calls presented() before wakeAt(), which reads and clears that step's flag. When
 * wakeAt() hands out a wait, the next presented() skips its interval, so the pacer's own sleep is
 * never measured as the display's.
 */
#include "host/sdl/frame_pacer.h"

#include <algorithm>

namespace vel::sdl {

double framePeriod(int targetFrameRate, int displayHz) {
    const int display = displayHz > 0 ? displayHz : 60;
    return 1.0 / (targetFrameRate > 0 ? std::min(targetFrameRate, display) : display);
}

double idleWake(double lastStep, double routineIn, float timeScale, double longest) {
    if (timeScale > 0 && routineIn < longest * timeScale)
        return lastStep + std::max(0.0, routineIn / timeScale);
    return lastStep + longest;
}

void FramePacer::presented(double t, double period) {
    if (lastPresent_ >= 0 && !waited_) measure(t - lastPresent_, period);
    lastPresent_ = t;
    waited_ = false;
    presentedThisStep_ = true;
}

void FramePacer::measure(double interval, double period) {
    if (mode_ == Mode::Probe) {
        samples_[sampleCount_++] = interval;
        if (sampleCount_ < kProbePresents) return;
        // The upper median, so a stray hitch cannot decide: at a 16.7 ms period, samples[4] must
        // reach about 15 ms for Display.
        std::nth_element(samples_, samples_ + kProbePresents / 2, samples_ + kProbePresents);
        mode_ = samples_[kProbePresents / 2] >= kDisplayShare * period ? Mode::Display : Mode::Sleep;
        sampleCount_ = 0;
        return;
    }
    if (mode_ == Mode::Display) {
        fast_ = interval < kFastShare * period ? fast_ + 1 : 0;
        if (fast_ >= kFastPresents) mode_ = Mode::Sleep;
    }
}

double FramePacer::wakeAt(double now, double period) {
    const bool presented = presentedThisStep_;
    presentedThisStep_ = false;
    if (presented && mode_ != Mode::Sleep) {
        // Watching, or the display holds us: the present already waited as long as it should.
        due_ = now;
        return now;
    }
    if (due_ < 0 || now - due_ > 4 * period) due_ = now;  // after a stall, start again from now
    // Counted from the previous deadline, not from now, so a late wake does not delay later
    // frames.
    due_ += period;
    if (due_ > now) waited_ = true;
    return due_;
}

void FramePacer::restart() {
    *this = FramePacer{};
}

}  // namespace vel::sdl
