#include "app/session.h"

#include <ostream>
#include <system_error>

#include "app/game_app.h"
#include "app/scenario.h"
#include "state/daily_road.h"
#include "state/game_data.h"

namespace vel {

Session::Session() {
    registerGame();
    engine_ = std::make_unique<Engine>();
}

Session::~Session() {
    engine_.reset();  // tears the scene down and flushes the store  // tears the scene down and flushes the
                      // store
    if (temporary_) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
}

int Session::finish(int rc, std::ostream& err) {
    if (!engine_) return rc;
    engine_->closeScene();
    std::string error;
    const bool saved = engine_->store.save(error);
    engine_.reset();
    if (temporary_) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
        temporary_ = false;
    }
    if (saved) return rc;
    err << error << '\n';
    return kExitNotSaved;
}

bool Session::open(const SessionOptions& options, std::string& error) {
    engine_->log.quiet = options.quietLog;
    engine_->random.setSeed(options.seed.value_or(kDefaultSeed));
    if (options.dailyDate != 0) {
        DailyMode::pinDate(options.dailyDate);
        DailyMode::setActive(true);
    }
    if (options.dataDir.empty()) {
        // Scratch folders of games that were killed before they could remove theirs.
        std::error_code ec;
        const std::filesystem::path tempDir = std::filesystem::temp_directory_path(ec);
        if (ec) {
            error = "velmora: no temporary folder for a scratch save folder: " + ec.message();
            return false;
        }
        removeStaleScratchFolders(tempDir, kStaleScratchSeconds);
        dataDir_ = makeScratchFolder(tempDir, error);
        if (dataDir_.empty()) return false;
        temporary_ = true;
    } else {
        dataDir_ = options.dataDir;
    }
    if (!engine_->store.open(dataDir_, error)) return false;
    // A folder chosen on purpose is never taken for a killed game's scratch folder later.
    if (!temporary_) unmarkScratchFolder(dataDir_);
    // Settings of this save folder (optional): settings.ini with KEY=VALUE lines. A problem in it is one
    // line each, and the game goes on with the defaults of what could not be read.
    for (const std::string& line : engine_->settings.loadFile(dataDir_ / "settings.ini"))
        engine_->log.line(line);
    for (const auto& [key, value] : options.settings) engine_->settings.set(key, value);
    const std::string motion = engine_->settings.get(kReducedMotionSetting, "0");
    engine_->haptics.setReducedBySetting(motion == "1");
    if (motion != "0" && motion != "1")
        engine_->log.line(std::string("velmora: setting ") + kReducedMotionSetting + " is \"" +
                          printable(motion) + "\", neither 0 nor 1; the game moves as usual");
    const std::string vibration = engine_->settings.get(kVibrationSetting, "1");
    engine_->haptics.vibration = vibration != "0";
    if (vibration != "0" && vibration != "1")
        engine_->log.line(std::string("velmora: setting ") + kVibrationSetting + " is \"" +
                          printable(vibration) + "\", neither 0 nor 1; the game vibrates as usual");
    return true;
}

}  // namespace vel
