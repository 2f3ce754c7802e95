#include "app/session.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "app/game_app.h"
#include "state/daily_road.h"
#include "state/game_data.h"

namespace vel {

namespace {

// A scratch save folder as open() makes them: "velmora-" and six letters or digits.
bool isScratchName(std::string_view name) {
    constexpr std::string_view prefix = "velmora-";
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
    for (char c : name.substr(prefix.size()))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// True when no running game holds the folder's lock (or the folder has no lock file at all).
bool lockIsFree(const std::filesystem::path& dir) {
    const int fd = ::open((dir / Store::kLockName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);  // drops the lock again at once
    return free;
}

}  // namespace

void removeStaleScratchFolders(const std::filesystem::path& tempDir, double minAgeSeconds) {
    std::error_code ec;
    std::filesystem::directory_iterator it(tempDir, ec), end;
    const auto now = std::chrono::system_clock::now();
    for (; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path dir = it->path();
        if (!isScratchName(dir.filename().string())) continue;
        struct stat st = {};
        if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        // A folder that is still being set up has not taken its lock yet: only old ones are looked at.
        const auto changed = std::chrono::system_clock::from_time_t(st.st_mtime);
        if (std::chrono::duration<double>(now - changed).count() < minAgeSeconds) continue;
        if (!lockIsFree(dir)) continue;
        std::error_code rm;
        std::filesystem::remove_all(dir, rm);  // never follows the links inside
    }
}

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
    if (options.dailyDate != 0) {
        DailyMode::pinDate(options.dailyDate);
        DailyMode::setActive(true);
    }
    if (options.dataDir.empty()) {
        // Scratch folders of games that were killed before they could remove theirs.
        removeStaleScratchFolders(std::filesystem::temp_directory_path(), kStaleScratchSeconds);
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
