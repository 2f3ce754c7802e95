#include "app/session.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "app/game_app.h"
#include "state/game_data.h"

namespace vel {

Session::Session() {
    registerGame();
    engine_ = std::make_unique<Engine>();
}

Session::~Session() {
    engine_.reset();  // tears the scene down and flushes the store
    if (temporary_) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
}

bool Session::open(const SessionOptions& options, std::string& error) {
    engine_->log.quiet = options.quietLog;
    engine_->random.setSeed(options.seed.value_or(kDefaultSeed));
    if (options.dataDir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            error = "velmora: cannot create a temporary save folder in " +
                    std::filesystem::temp_directory_path().string();
            return false;
        }
        dataDir_ = pattern;
        temporary_ = true;
    } else {
        dataDir_ = options.dataDir;
    }
    if (!engine_->store.open(dataDir_, error)) return false;
    // Settings of this save folder (optional): settings.ini with KEY=VALUE lines. A problem in it is one
    // line each, and the game goes on with the defaults of what could not be read.
    for (const std::string& line : engine_->settings.loadFile(dataDir_ / "settings.ini"))
        engine_->log.line(line);
    for (const auto& [key, value] : options.settings) engine_->settings.set(key, value);
    return true;
}

}  // namespace vel
