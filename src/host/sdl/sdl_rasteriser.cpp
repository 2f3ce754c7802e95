/*
 * Three checks for OpenGL that the CPU would draw. glRendererString() reads the name from a live
 * context for isCpuRasteriser() to match, while lacksDirectRendering() needs only a window and can
 * be asked before a renderer exists. When something cannot be read, the answer is an empty string
 * or false.
 */
#include "host/sdl/sdl_rasteriser.h"

#include <SDL_opengl.h>
#include <SDL_syswm.h>

#include <cctype>
#include <cstdlib>

namespace vel::sdl {

bool isCpuRasteriser(std::string_view glRenderer) {
    std::string lower(glRenderer);
    // The names below are lower case, so the string has to be too; the unsigned cast is needed
    // because tolower() is undefined for negative characters.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* name : {"llvmpipe", "softpipe", "swiftshader", "software rasterizer", "swrast",
                             "microsoft basic render driver"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

std::string glRendererString(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
        std::string_view(info.name).substr(0, 6) != "opengl" || !SDL_GL_GetCurrentContext())
        return {};
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* s = get ? get(GL_RENDERER) : nullptr;
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

bool lacksDirectRendering(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo wm;
    // SDL checks this version before filling wm, so it must be set first.
    SDL_VERSION(&wm.version);
    if (!window || !SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11 || !wm.info.x11.display)
        return false;
    // SDL has libX11 loaded already; ask it for the extensions Mesa renders directly through.
    void* x11 = SDL_LoadObject("libX11.so.6");
    if (!x11) return false;
    auto query = reinterpret_cast<decltype(&XQueryExtension)>(SDL_LoadFunction(x11, "XQueryExtension"));
    // Stays true when the query function is not found, so that case does not count as lacking;
    // either DRI3 or DRI2 is enough.
    bool direct = true;
    if (query) {
        int opcode = 0, event = 0, error = 0;
        direct = query(wm.info.x11.display, "DRI3", &opcode, &event, &error) ||
                 query(wm.info.x11.display, "DRI2", &opcode, &event, &error);
    }
    SDL_UnloadObject(x11);
    return !direct;
#else
    (void)window;
    return false;
#endif
}

}  // namespace vel::sdl
