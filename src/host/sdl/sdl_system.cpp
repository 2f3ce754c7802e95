#include "host/sdl/sdl_system.h"

#include <SDL.h>

#include <chrono>

namespace vel::sdl {

std::filesystem::path userDataFolder(std::string& error) {
    std::filesystem::path dir;
    if (char* p = SDL_GetPrefPath("velmora", "velmora")) {
        dir = p;
        SDL_free(p);
    } else {
        error = SDL_GetError();
    }
    return dir;
}

uint64_t clockSeed() {
    const auto t = std::chrono::system_clock::now().time_since_epoch().count();
    const uint64_t s = static_cast<uint64_t>(t) ^ (SDL_GetPerformanceCounter() << 17);
    return s ? s : 1;
}

bool openLink(const std::string& url) {
    return SDL_OpenURL(url.c_str()) == 0;
}

}  // namespace vel::sdl
