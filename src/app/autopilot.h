// The autopilot: plays real runs through the real input path and reports each one.
#pragma once

#include <cstdint>
#include <filesystem>

namespace vel {

struct AutopilotOptions {
    double seconds = 60;  // simulated seconds to play
    uint64_t seed = 1;
    int runs = 0;         // stop after this many runs (0: no limit)
    float dt = 1.0f / 60.0f;
    std::filesystem::path dataDir;  // empty: a temporary folder
};

// Plays until the time or run limit; prints one line per run and a summary. Returns the exit code.
int runAutopilot(const AutopilotOptions& options);

}  // namespace vel
