#include "host/sdl/sdl_window.h"

#include <SDL_image.h>

#include <algorithm>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

#include "host/sdl/sdl_assets.h"
#include "host/sdl/sdl_rasteriser.h"

namespace vel::sdl {

#ifdef __EMSCRIPTEN__
namespace {
// The attributes are the ones open() asks SDL for (an opaque 2D picture: no alpha channel, depth or
// stencil buffer, no multisampling), in a WebGL 1 context as SDL's renderer makes one.
EM_JS(void, pageMakeContext, (), {
    if (Module.preinitializedWebGLContext || !Module.canvas) return;
    var attributes = {alpha : false, depth : false, stencil : false, antialias : false};
    var ctx = Module.canvas.getContext('webgl', attributes);
    if (ctx) Module.preinitializedWebGLContext = ctx;
});
}  // namespace
#endif

void Window::prepareContext() {
#ifdef __EMSCRIPTEN__
    if (!renderer_ && window_) pageMakeContext();
#endif
}

Window::~Window() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

bool Window::open(const WindowOptions& o, std::string& error) {
    int w = o.width, h = o.height;
#ifdef __EMSCRIPTEN__
    // In the page the window is the canvas, sized by the page's layout.
    if (w <= 0 || h <= 0) {
        double cw = 0, ch = 0;
        if (emscripten_get_element_css_size("#canvas", &cw, &ch) == EMSCRIPTEN_RESULT_SUCCESS && cw >= 1 &&
            ch >= 1) {
            w = static_cast<int>(cw);
            h = static_cast<int>(ch);
        }
    }
#endif
    if (w <= 0 || h <= 0) {
        // Portrait 9:16 at most 90% of the usable desktop height.
        SDL_Rect usable{0, 0, 1280, 800};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 1280, 800};
        h = std::max(320, usable.h * 9 / 10);
        w = h * 9 / 16;
        if (w > usable.w * 9 / 10) {
            w = std::max(180, usable.w * 9 / 10);
            h = w * 16 / 9;
        }
    }
    // Hidden until its renderer is settled: trying OpenGL first may mean starting over without it.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
#ifdef __EMSCRIPTEN__
    // The page always draws with WebGL: a window made without it would be made again by the renderer.
    flags |= SDL_WINDOW_OPENGL;
    // The picture is 2D and opaque: no depth or stencil buffer, no alpha channel for the page to blend
    // the canvas with, no multisampling; each is work for the browser in every frame.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
#endif
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    auto create = [&] {
        window_ = SDL_CreateWindow(o.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        return window_ != nullptr;
    };
    if (!create()) {
        error = SDL_GetError();
        return false;
    }
    if (o.deferRenderer) {
        SDL_SetWindowMinimumSize(window_, 180, 320);
        SDL_ShowWindow(window_);
        return true;
    }
    // OpenGL drawn by the CPU (no GPU, a virtual display) costs far more than composing the frame
    // ourselves and handing it to the window as it is: then the software renderer is used, with SDL's
    // own window framebuffer (not one more OpenGL texture). A renderer asked for by name is kept.
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool mayAvoid = o.avoidCpuOpenGl && (!asked || !*asked);
    // The software renderer draws into the window's own framebuffer. Left to itself SDL would first
    // open a hidden OpenGL window to decide whether to put that framebuffer in an OpenGL texture
    // instead, loading the whole OpenGL driver for nothing.
    const bool askedSoftware = asked && SDL_strcasecmp(asked, "software") == 0;
    if (askedSoftware) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (mayAvoid && lacksDirectRendering(window_)) {
        cpuComposed_ = true;
    } else {
        const Uint32 vs = o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vs);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        rasteriser_ = glRendererString(renderer_);
        if (renderer_ && mayAvoid && isCpuRasteriser(rasteriser_)) {
            // Found only now: start again without OpenGL.
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            if (!create()) {
                error = SDL_GetError();
                return false;
            }
            cpuComposed_ = true;
        }
    }
    if (!renderer_) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) {
        error = SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 180, 320);
    std::string why;
    if (SDL_Surface* icon = loadPng(openAsset("sprites/icon.png"), why)) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
    SDL_ShowWindow(window_);
    rendererReady();
    return true;
}

bool Window::openRenderer(bool vsync, std::string& error) {
    if (renderer_) return true;
    if (!window_) {
        error = "no window";
        return false;
    }
    renderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        error = SDL_GetError();
        return false;
    }
    rendererReady();
    return true;
}

void Window::rendererReady() {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    rendererName_ = info.name ? info.name : "?";
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void Window::outputSize(int& w, int& h) const {
    w = h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
}

void Window::toggleFullscreen() {
    if (!window_) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

int Window::refreshRate() const {
    SDL_DisplayMode m{};
    const int d = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (SDL_GetCurrentDisplayMode(d < 0 ? 0 : d, &m) != 0) return 0;
    return m.refresh_rate;
}

}  // namespace vel::sdl
