#include "platform/sdl/sdl_assets.h"

#include <filesystem>

namespace vel::sdl {

const std::string& assetDir() {
    static const std::string dir = [] {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (const char* env = SDL_getenv("VELMORA_ASSETS"); env && *env && fs::is_directory(env, ec))
            return std::string(env);
        if (char* base = SDL_GetBasePath()) {
            fs::path beside = fs::path(base) / "assets";
            SDL_free(base);
            if (fs::is_directory(beside / "sprites", ec) || fs::is_directory(beside / "fonts", ec))
                return beside.string();
        }
        return std::string(VELMORA_ASSET_DIR);
    }();
    return dir;
}

SDL_RWops* openAsset(const std::string& relative) {
    const std::string path = assetDir() + "/" + relative;
    return SDL_RWFromFile(path.c_str(), "rb");
}

bool assetExists(const std::string& relative) {
    SDL_RWops* rw = openAsset(relative);
    if (!rw) return false;
    SDL_RWclose(rw);
    return true;
}

}  // namespace vel::sdl
