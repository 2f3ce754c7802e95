// When the next frame is due, from what presents are measured to do rather than from what the renderer
// claims: a renderer may report vsync and still return from every present at once (a software renderer
// into a window, a virtual display), and a display may be faster than the game asks for.
//
// It starts by watching a few presents without waiting itself. If they come about a frame apart, the
// display holds the loop to its refresh and the pacer adds no wait after a present ("display" mode).
// Otherwise it sleeps to its own deadlines, one frame period apart ("sleep" mode). A step that presents
// nothing always waits for its deadline: there is no present to hold it. Times are in seconds.
#pragma once

namespace vel::sdl {

// The frame period a loop keeps: `targetFrameRate` frames a second (0 or less: the display's), never
// faster than a display refreshing `displayHz` times a second (0 or less: unknown, taken as 60). Frames
// the display cannot show only cost CPU.
double framePeriod(int targetFrameRate, int displayHz);

// When an idle loop (nothing on the screen changes) that stepped at `lastStep` must step again: when the
// first routine's wait ends, `routineIn` scaled seconds after that step at time scale `timeScale` (at once
// when it is over already; never at time scale 0), and `longest` after the step at the latest.
double idleWake(double lastStep, double routineIn, float timeScale, double longest);

class FramePacer {
  public:
    enum class Mode { Probe, Display, Sleep };

    // Presents watched before deciding, and the share of a frame period they must be apart on average
    // (their median) for the display to be pacing.
    static constexpr int kProbePresents = 8;
    static constexpr double kDisplayShare = 0.9;
    // Presents this much shorter than a period, in a row, mean the display stopped holding the loop.
    static constexpr double kFastShare = 0.5;
    static constexpr int kFastPresents = 4;

    // A present returned at `t`, for a frame period of `period`.
    void presented(double t, double period);
    // After a step that ended at `now`: the time to sleep until (`now` or earlier: go on at once).
    double wakeAt(double now, double period);
    // Starts watching again (the window moved to another display, the loop woke up after a pause).
    void restart();
    Mode mode() const { return mode_; }

  private:
    void measure(double interval, double period);

    Mode mode_ = Mode::Probe;
    double samples_[kProbePresents] = {};
    int sampleCount_ = 0;
    int fast_ = 0;
    double lastPresent_ = -1;
    double due_ = -1;
    bool presentedThisStep_ = false;
    bool waited_ = false;  // the pacer slept since the last present: the next interval is not the display's
};

}  // namespace vel::sdl
