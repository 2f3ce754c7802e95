// One running game: the engine with the game registered, the save folder opened and locked, the seed set.
// Shared by the desktop player, the scenario driver and the autopilot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace vel {

struct SessionOptions {
    // Save folder; empty: a fresh temporary folder, removed when the session ends.
    std::filesystem::path dataDir;
    uint64_t seed = 0x5eed;
    bool quietLog = false;
    // Settings applied over the save folder's settings.ini (KEY, VALUE), e.g. from --set.
    std::vector<std::pair<std::string, std::string>> settings;
};

// Removes the scratch save folders ("velmora-XXXXXX" in `tempDir`) that no running game holds and that
// have not changed for `minAgeSeconds`: what games killed outright left behind.
void removeStaleScratchFolders(const std::filesystem::path& tempDir, double minAgeSeconds);
// How old a scratch folder must be before a new session takes it for a killed game's.
inline constexpr double kStaleScratchSeconds = 30;

class Session {
  public:
    Session();
    ~Session();
    // Opens the save folder (taking its lock) and seeds the generator. On failure `error` holds one line.
    bool open(const SessionOptions& options, std::string& error);
    Engine& engine() { return *engine_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    bool usesTemporaryFolder() const { return temporary_; }

  private:
    std::unique_ptr<Engine> engine_;
    std::filesystem::path dataDir_;
    bool temporary_ = false;
};

}  // namespace vel
