// The autopilot: plays real runs through the real input path and reports each one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/session.h"
#include "engine/engine.h"
#include "game/player_control.h"

namespace vel {

// The session's options (save folder, seed, settings; no seed given: kAutopilotSeed) and the driver's.
struct AutopilotOptions : SessionOptions {
    double seconds = 60;  // simulated seconds to play
    int runs = 0;         // stop after this many runs (0: no limit)
    float dt = 1.0f / 60.0f;
    // Frames from a display refreshing this many times a second, each running the ticks of 1/60 s the
    // player's clock makes of it (0: one engine frame of `dt` per step, as before).
    int displayHz = 0;
    int controlPreset = 0;      // 0 tilt, 1 on-screen buttons, 2 touch-drag (any other value: tilt)
    float replayDelay = 1.5f;   // seconds on the game-over panel before pressing replay
    bool quiet = false;         // no per-run lines
    float reactionTime = 0.2f;  // seconds between a car coming into view and the driver noticing it
    float lateralSpeed = 12;    // the fastest the driver steers sideways, units per second
};
inline constexpr uint64_t kAutopilotSeed = 1;

// Steers the player car the way a decent player would: each frame it looks at the traffic and pickups
// on the screen (noticing new cars a moment late), plans a way through the next 1.6 seconds that meets
// no car (or rams them while the shield lasts) and passes pickups, and sets the tilt or the touch for
// the next frame.
class AutopilotDriver {
  public:
    // `reactionTime`: how long after a car comes into view the driver starts to take it into account;
    // `lateralSpeed`: the fastest it steers sideways, units per second.
    explicit AutopilotDriver(int controlPreset = 0, float reactionTime = 0.2f, float lateralSpeed = 12);
    // Reads the scene and sets the engine's input for the next frame. `dt` is the coming frame's time.
    void drive(Engine& e, float dt);
    // The x the car is heading for (for tests and benchmarks).
    float targetX() const { return target_; }

    // Planning grid: lanes across the road and steps of look-ahead.
    static constexpr int kPlanCells = 45;
    static constexpr int kPlanSteps = 96;
    static constexpr float kPlanStep = 1.0f / 60.0f;  // seconds: one frame, as the world moves
    // Distance between neighbouring lanes of the grid, which spans the road the car's centre may use.
    static constexpr float kLaneWidth =
        (PlayerControl::kRoadRight - PlayerControl::kRoadLeft) / static_cast<float>(kPlanCells - 1);
    // A step never crosses more than the whole road.
    static constexpr int kMaxReach = kPlanCells - 1;
    // A row of the plan holds the lanes, then a few more that round it up to whole vectors, and (in the
    // rows a step looks across) room on both sides for the widest step: all of those are off the road.
    static constexpr int kRowLanes = 48;
    static constexpr int kRowPad = 48;
    static_assert(kRowLanes >= kPlanCells && kRowLanes % 8 == 0 && kRowPad >= kMaxReach);
    static constexpr int kRow = kRowPad + kRowLanes + kRowPad;

  private:
    struct Mover {
        float x, y, halfW, halfH, speed;
        int kind;  // 0 traffic, 1 pickup
    };
    // Picks the next lane: the best path through the coming seconds that meets no traffic (or rams it
    // while the shield lasts) and passes the most pickups.
    // `xNext`, when given, is where the coming frame takes the car whatever the input says.
    void plan(float x0, float cy, Vec2 carHalf, Vec2 trigHalf, float shieldLeft, const float* xNext);
    // plan() itself, compiled once for any x86-64 CPU and once for those with AVX2 (where built so).
    void planLanes(float x0, float cy, Vec2 carHalf, Vec2 trigHalf, float shieldLeft, const float* xNext);
    void planLanesAvx2(float x0, float cy, Vec2 carHalf, Vec2 trigHalf, float shieldLeft, const float* xNext);
    void steerTilt(Engine& e, float carX, float dt);
    // Holds the arrow of the way to the planned lane with one thumb (a finger on the button's middle),
    // or neither when the car is there.
    void steerButtons(Engine& e, float carX, float carSpeed, float dt);
    // `carX` is where the car will be once the coming frame has moved it.
    void steerTouch(Engine& e, float carX, float carY, float carSpeed);

    int preset_;
    float reactionTime_;
    float lateralSpeed_;
    int reach_;  // lanes crossed per planning step at most
    float target_ = 0;
    bool touching_ = false;
    int heldArrow_ = 0;  // buttons: -1 left, 1 right, 0 none
    int thumb_ = 0;      // buttons: the finger on the held arrow (the two thumbs take turns)
    Vec2 heldAt_;        // buttons: where it is
    float lastTouchX_ = 1e9f;
    std::vector<Mover> movers_;  // reused every frame
    // (Rows start on cache lines, so that no group of eight lanes straddles two.)
    // 0 where the car may be at a step, -inf where it would meet traffic (lane i at kRowPad + i).
    alignas(64) float blocked_[kPlanSteps + 1][kRow];
    // What being in a lane at a step brings, from the traffic and pickups alone.
    alignas(64) float gain_[kPlanSteps + 1][kRowLanes];
    // Best value reachable from a lane at a step (lane i at kRowPad + i).
    alignas(64) float value_[kPlanSteps + 1][kRow];
    // Rows of blocked_ and gain_ the last plan's traffic and pickups may have written.
    int dirtyFirst_ = 0, dirtyLast_ = -1;
    int path_[kPlanSteps + 1] = {};
    bool havePath_ = false;
};

// The autopilot in a loop that someone else runs (the desktop player's --autopilot), one frame at a
// time: in the main menu it presses Play, it drives every run, and it presses replay once the game-over
// panel has shown for `replayDelay` seconds. Ads are turned off: no one would close them.
class AutopilotSeat {
  public:
    // `reactionTime`: the driver's (see AutopilotDriver).
    explicit AutopilotSeat(float replayDelay = 1.5f, float reactionTime = 0.2f)
        : driver_(0, reactionTime), replayDelay_(replayDelay) {}
    // Before the engine's frame of `dt` seconds: sets the input for it, or presses a button.
    void beforeFrame(Engine& e, float dt);
    // Told each thing beforeFrame does to the game other than through its input, as the scenario
    // command that does exactly the same (a recording replays it).
    std::function<void(const std::string&)> onAction;

  private:
    void did(const std::string& command) {
        if (onAction) onAction(command);
    }

    AutopilotDriver driver_;
    float replayDelay_;
    double waited_ = 0;  // seconds in the menu, or since the run ended
    bool adsOff_ = false;
};

// What a whole autopilot session came to (the figures of its summary line).
struct AutopilotSummary {
    size_t runs = 0;
    double simulatedSeconds = 0;
    double wallSeconds = 0;
    double memoryAfterFirstRunMB = 0;  // resident memory once the first run ended
    double memoryMaxMB = 0;            // the most resident memory seen at the end of a run
};

// Plays until the time or run limit; prints one line per run and a summary. Returns the exit code.
// `summary`, when given, receives the summary's figures.
int runAutopilot(const AutopilotOptions& options, AutopilotSummary* summary = nullptr);

}  // namespace vel
