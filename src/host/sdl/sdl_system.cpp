/*
 * Answers the game's requests to the system with short SDL calls that share no state. Strings that
 * SDL allocates are copied and freed before the function returns.
 */
#include "host/sdl/sdl_system.h"

#include <SDL.h>

#include <chrono>
#include <cstring>

#include "host/sdl/web_page.h"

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
    // The shift moves the counter's fast-changing low bits onto higher bits of the clock value.
    const uint64_t s = static_cast<uint64_t>(t) ^ (SDL_GetPerformanceCounter() << 17);
    // A result of 0 becomes 1, which keeps the seed non-zero.
    return s ? s : 1;
}

bool openLink(const std::string& url) {
    return SDL_OpenURL(url.c_str()) == 0;
}

ShareOutcome shareText(const std::string& text) {
#ifdef __EMSCRIPTEN__
    return web::share(text);
#else
    return SDL_SetClipboardText(text.c_str()) == 0 ? ShareOutcome::kCopied : ShareOutcome::kFailed;
#endif
}

namespace {
// More than any text the game reads from the clipboard (a run's code) may be.
constexpr size_t kMaxClipboardText = 1024 * 1024;
}  // namespace

bool clipboardText(std::string& text) {
    text.clear();
    if (!SDL_HasClipboardText()) return false;
    char* t = SDL_GetClipboardText();
    if (!t) return false;
    // strnlen stops at the limit, so longer text is cut there instead of being copied whole.
    text.assign(t, strnlen(t, kMaxClipboardText));
    SDL_free(t);
    return !text.empty();
}

}  // namespace vel::sdl
