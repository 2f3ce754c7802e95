// The player's session options, kept apart from the window so they are checked without one.
#include "app/player.h"

namespace vel {

bool playerSession(const PlayerOptions& options, const std::filesystem::path& userFolder, uint64_t clockSeed,
                   SessionOptions& out) {
    out = options;
    if (!options.script.empty()) {
        out.seed = options.seed.value_or(kDefaultSeed);
        return true;
    }
    if (out.dataDir.empty()) out.dataDir = userFolder;
    out.seed = options.seed.value_or(clockSeed);
    return !out.dataDir.empty();
}

}  // namespace vel
