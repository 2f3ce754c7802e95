/*
 * Finds the asset folder once, then opens files relative to it through SDL. The other two
 * functions build on that folder, so they agree on where a file is.
 */
#include "platform/sdl/sdl_assets.h"

#include <filesystem>

namespace vel::sdl {

const std::string& assetDir() {
    static const std::string dir = [] {
        namespace fs = std::filesystem;
        std::error_code ec;
        // An unset or empty variable, or one that names no directory, falls through to the next
        // candidate.
        if (const char* env = SDL_getenv("VELMORA_ASSETS"); env && *env && fs::is_directory(env, ec))
            return std::string(env);
        if (char* base = SDL_GetBasePath()) {
            fs::path beside = fs::path(base) / "assets";
            // SDL hands over this string, so it is freed once the path holds a copy.
            SDL_free(base);
            // A folder merely called assets is not enough; it must contain sprites or fonts.
            if (fs::is_directory(beside / "sprites", ec) || fs::is_directory(beside / "fonts", ec))
                return beside.string();
        }
        if (fs::is_directory(VELMORA_ASSET_DIR, ec)) return std::string(VELMORA_ASSET_DIR);
        // No folder at all: relative names, which SDL reads from the package on a phone.
        return std::string();
    }();
    return dir;
}

SDL_RWops* openAsset(const std::string& relative) {
    const std::string& dir = assetDir();
    const std::string path = dir.empty() ? relative : dir + "/" + relative;
    return SDL_RWFromFile(path.c_str(), "rb");
}

bool assetExists(const std::string& relative) {
    SDL_RWops* rw = openAsset(relative);
    if (!rw) return false;
    SDL_RWclose(rw);
    return true;
}

}  // namespace vel::sdl
