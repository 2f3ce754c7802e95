// The desktop player (SDL2): a window, drawing, sound and input around the same game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vel {

struct PlayerOptions {
    std::filesystem::path dataDir;          // empty: the platform's per-user data folder
    uint64_t seed = 0;                      // 0: from the clock
    int windowWidth = 0, windowHeight = 0;  // 0: a portrait window that fits the desktop
    bool fullscreen = false;
    bool mute = false;
    std::filesystem::path script;  // a scenario played visibly in the window
    std::filesystem::path record;  // writes the session's inputs as a scenario
    int screenshotEvery = 0;       // frames between PNG screenshots (0: none)
    std::filesystem::path screenshotDir;
    std::vector<std::pair<std::string, std::string>> settings;  // --set KEY=VALUE
};

// Runs the player until the window closes; returns the exit code.
int runPlayer(const PlayerOptions& options);

}  // namespace vel
