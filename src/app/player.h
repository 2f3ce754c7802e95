// The desktop player (SDL2): a window, drawing, sound and input around the same game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/session.h"

namespace vel {

// The session's options (see playerSession for the defaults) and the window's.
struct PlayerOptions : SessionOptions {
    int windowWidth = 0, windowHeight = 0;  // 0: a portrait window that fits the desktop
    bool fullscreen = false;
    bool mute = false;
    std::filesystem::path script;  // a scenario played visibly in the window
    std::filesystem::path record;  // writes the session's inputs as a scenario
    bool autopilot = false;        // the autopilot plays instead of the person (for measuring)
    double seconds = 0;            // > 0: the session ends once its frames took that much game time
    int screenshotEvery = 0;       // frames between PNG screenshots (0: none)
    std::filesystem::path screenshotDir;
    int displayHz = 0;    // a virtual display of this rate instead of the real one (0: the real one)
    std::string openRun;  // a run's code (or a link or share line holding one) verified before the session
};

// The save folder a person plays in by default (the platform's per-user data folder); false with why in
// `error` when there is none.
bool defaultSaveFolder(std::filesystem::path& folder, std::string& error);

// The session the player opens. A person plays in `userFolder` unless a save folder is given, with a
// seed from `clockSeed` unless one is given; a script played visibly never touches the player's own save
// unless asked to (like headless: a fresh folder and the fixed seed). Settings and every other shared
// option pass unchanged. False when a person would play with no folder at all.
bool playerSession(const PlayerOptions& options, const std::filesystem::path& userFolder, uint64_t clockSeed,
                   SessionOptions& out);

// Runs the player until the window closes; returns the exit code.
int runPlayer(const PlayerOptions& options);

}  // namespace vel
