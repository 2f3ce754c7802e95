#include "host/sdl/display_loss.h"

#include <SDL.h>

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace vel::sdl {

namespace {

std::function<void()> g_lastSave;
int g_exitCode = 1;

// Called by the X library when the connection to the server is gone. It may not return (the library
// would end the process with nothing saved) and may not talk to the server again.
extern "C" int onConnectionLost(void*) {
    std::fputs("velmora: the display went away; the game saves and stops\n", stderr);
    if (auto save = std::exchange(g_lastSave, {})) save();
    std::fflush(nullptr);
    std::_Exit(g_exitCode);
}

}  // namespace

void onDisplayLost(std::function<void()> lastSave, int exitCode) {
    g_lastSave = std::move(lastSave);
    g_exitCode = exitCode;
#if defined(__linux__) && !defined(__ANDROID__)
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string_view(driver) != "x11") return;
    // SDL loaded the X library itself: take the copy already in the process, never load another one.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return;
    using IoErrorHandler = int (*)(void*);
    using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
    if (void* set = dlsym(x11, "XSetIOErrorHandler"))
        reinterpret_cast<SetIoErrorHandler>(set)(&onConnectionLost);
    dlclose(x11);  // SDL's own reference keeps it loaded
#endif
}

}  // namespace vel::sdl
