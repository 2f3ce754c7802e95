// One running game: the engine with the game registered, the save folder opened and locked, the seed set.
// Shared by the desktop player, the scenario driver and the autopilot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/scratch_folder.h"
#include "runtime/engine.h"

namespace vel {

// The seed of a session that is given none (the scenario driver's runs are repeatable by default).
inline constexpr uint64_t kDefaultSeed = 0x5eed;

// What every way of running shares (the scenario driver, the autopilot and the desktop player): the save
// folder, the seed and the settings over settings.ini. The command line fills it in one place, and each
// mode's options extend it, so a setting given once reaches every mode.
struct SessionOptions {
    // Save folder; empty: a fresh temporary folder, removed when the session ends.
    std::filesystem::path dataDir;
    // Empty: kDefaultSeed (each mode may choose another default before opening).
    std::optional<uint64_t> seed;
    bool quietLog = false;
    // Settings applied over the save folder's settings.ini (KEY, VALUE), e.g. from --set.
    std::vector<std::pair<std::string, std::string>> settings;
    // True: a write of the game that lowers a saved counter fails the run (headless modes).
    bool checkCounters = false;
    // A date as YYYYMMDD (0: none): the runs are daily runs on that date's road, and DAILY ROAD drives it.
    int32_t dailyDate = 0;
};

class Session {
  public:
    Session();
    ~Session();
    // Opens the save folder (taking its lock) and seeds the generator. On failure `error` holds one line.
    bool open(const SessionOptions& options, std::string& error);
    // Ends the game: the scene torn down, then the last save. Returns `rc`, or kExitNotSaved after one
    // line on stderr when the save failed. The session is closed afterwards.
    int finish(int rc, std::ostream& err);
    Engine& engine() { return *engine_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    bool usesTemporaryFolder() const { return temporary_; }

  private:
    std::unique_ptr<Engine> engine_;
    std::filesystem::path dataDir_;
    bool temporary_ = false;
};

}  // namespace vel
