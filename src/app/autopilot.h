// The autopilot: plays real runs through the real input path and reports each one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/engine.h"

namespace vel {

struct AutopilotOptions {
    double seconds = 60;  // simulated seconds to play
    uint64_t seed = 1;
    int runs = 0;         // stop after this many runs (0: no limit)
    float dt = 1.0f / 60.0f;
    std::filesystem::path dataDir;  // empty: a temporary folder
    int controlPreset = 0;          // 0 tilt, 2 touch-drag (1, the buttons, is driven like 2's target)
    float replayDelay = 1.5f;       // seconds on the game-over panel before pressing replay
    bool quiet = false;             // no per-run lines
};

// Steers the player car the way a decent player would: each frame it looks at the live traffic and
// pickups, picks the lane that stays clear of every car it cannot outrun (or rams them while the shield
// lasts), reaches for pickups, and sets the tilt or the touch for the next frame.
class AutopilotDriver {
public:
    explicit AutopilotDriver(int controlPreset = 0) : preset_(controlPreset) {}
    // Reads the scene and sets the engine's input for the next frame. `dt` is the coming frame's time.
    void drive(Engine& e, float dt);
    // The x the car is heading for (for tests and benchmarks).
    float targetX() const { return target_; }

private:
    struct Mover {
        float x, y, halfW, halfH, speed;
        int kind;  // 0 traffic, 1 pickup
    };
    void steerTilt(Engine& e, float carX, float dt);
    void steerTouch(Engine& e, float carX, float carY);

    int preset_;
    float target_ = 0;
    bool touching_ = false;
    float lastTouchX_ = 1e9f;
    std::vector<Mover> movers_;  // reused every frame
};

// Plays until the time or run limit; prints one line per run and a summary. Returns the exit code.
int runAutopilot(const AutopilotOptions& options);

}  // namespace vel
