// The host's setup: the window, the renderer and the drawer, and attaching an engine to the devices.
#include "host/sdl/sdl_host.h"

#include <SDL_image.h>

#include "services/device/settings.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "host/sdl/sdl_assets.h"
#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_draw.h"
#include "host/sdl/sdl_input.h"
#include "host/sdl/sdl_screenshot.h"
#include "host/sdl/sdl_window.h"
#include "host/sdl/start_steps.h"
#include "host/sdl/web_page.h"
#include "runtime/engine.h"
#include "services/device/quit_signal.h"
#include "services/scene/render.h"

namespace vel::sdl {

Host::Host() : window_(std::make_unique<Window>()), audio_(std::make_unique<MixerAudio>()) {}

Host::~Host() {
    drawer_.reset();
    input_.reset();
    audio_.reset();
    window_.reset();
    if (videoStarted_) {
        IMG_Quit();
        SDL_Quit();
    }
}

bool Host::openWindow(const HostOptions& options, std::string& error) {
    options_ = options;
#if defined(__GLIBC__)
    // Pixel buffers (baked images, frames) come and go at a few hundred kilobytes each. glibc raises
    // its threshold for giving such blocks their own pages after the first one is freed, and then keeps
    // them in the heap, where freed ones are seldom returned: fixed, they go back when freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    SDL_SetHint(SDL_HINT_APP_NAME, "VELMORA");
    // The game's own handlers answer SIGTERM, SIGINT and SIGHUP (saving first), in every mode alike.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_ACCELEROMETER_AS_JOYSTICK, "0");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
    // The game decides whether the screen may dim (it asks for "never" while playing).
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
#if defined(__linux__) && !defined(__ANDROID__)
    // No X11 or Wayland session: skip probing them (the Wayland library complains on its own) and try
    // only the console.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "KMSDRM,offscreen");
#endif
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("velmora: no display available (") + SDL_GetError() +
                "); to run without a window use --headless --script FILE";
        return false;
    }
    videoStarted_ = true;
    // With no display SDL falls back to drawing into memory, where nobody would see the game. Only a
    // caller who asks for such a driver by name (SDL_VIDEODRIVER) gets one.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible =
        driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy");
    if (invisible && !SDL_getenv("SDL_VIDEODRIVER")) {
        error =
            "velmora: no display available (no window system answered); to run without a window use "
            "--headless --script FILE or --headless --autoplay";
        return false;
    }
#ifndef __EMSCRIPTEN__
    openControllers();  // in a page, a step of the start of its own
#endif
    SDL_InitSubSystem(SDL_INIT_SENSOR);
    IMG_Init(IMG_INIT_PNG);
    WindowOptions wo;
    wo.width = options.windowWidth;
    wo.height = options.windowHeight;
    wo.fullscreen = options.fullscreen;
#ifdef __EMSCRIPTEN__
    wo.deferRenderer = true;  // made by the start's steps (see prepareGraphics)
#endif
    std::string why;
    if (!window_->open(wo, why)) {
        web::noGraphics();
        error = "velmora: no display available (" + why +
                "); to run without a window use --headless --script FILE";
        return false;
    }
    if (window_->renderer()) makeDrawer();
    input_ = std::make_unique<SdlInput>();
    if (options.screenshotEvery > 0) {
        std::error_code ec;
        std::filesystem::create_directories(options.screenshotDir, ec);
        if (ec) {
            error = "velmora: cannot create the screenshot folder " +
                    printablePath(options.screenshotDir.native()) + ": " + ec.message();
            return false;
        }
    }
    displayHz_ = options.displayHz > 0 ? options.displayHz : window_->refreshRate();
    lastCounter_ = SDL_GetPerformanceCounter();
    return true;
}

void Host::openControllers() {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        stepStarts("controllers");
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // optional: no pads is fine
    }
}

Host::GraphicsStart Host::prepareGraphics() {
#ifdef __EMSCRIPTEN__
    if (!contextPrepared_) {
        contextPrepared_ = true;
        stepStarts("context");
        window_->prepareContext();
        return kGraphicsMore;
    }
    if (!drawer_) {
        stepStarts("renderer");
        return ensureRenderer() ? kGraphicsMore : kGraphicsFailed;
    }
    if (!warmedUp_) {
        stepStarts("warm-up");
        warmedUp_ = drawer_->warmUp();
        return kGraphicsMore;
    }
    if (!fontsLoaded_) {
        stepStarts("font");
        fontsLoaded_ = drawer_->text().preloadFont();
        return fontsLoaded_ ? kGraphicsReady : kGraphicsMore;
    }
#endif
    return kGraphicsReady;
}

bool Host::ensureRenderer() {
    if (drawer_) return true;
    std::string why;
    if (!window_->openRenderer(true, why)) {
        if (error_.empty()) {
            error_ = "velmora: no display available (" + why + ")";
            std::fprintf(stderr, "%s\n", error_.c_str());
        }
        web::noGraphics();
        input_->quit = true;
        return false;
    }
    makeDrawer();
    return true;
}

void Host::makeDrawer() {
    drawer_ = std::make_unique<Drawer>(window_->renderer());
#ifdef __EMSCRIPTEN__
    // The page has one thread: a frame that would load many sprites at once (the first one, a new
    // scene) is spread over several animation frames instead of blocking the page.
    drawer_->setLoadBudget(kWebLoadBudget);
#endif
}

void Host::attach(Engine& engine) {
    if (!options_.mute) {
#ifdef __EMSCRIPTEN__
        // A page may make sound only after the first touch, click or key: the device (the page's
        // audio context, a costly start) opens then, in handle().
        audio_->deferOpen();
        engine.audio.setBackend(audio_.get());
#else
        std::string why;
        if (audio_->open(why)) {
            engine.audio.setBackend(audio_.get());
        } else {
            std::fprintf(stderr, "%s\n", why.c_str());
        }
#endif
    }
    engine.useRealClock = true;
    // A gamepad's rumble on the desktop; in the browser the page's vibration takes over.
    engine.haptics.motor = [input = input_.get()](const HapticPulse& p) { input->rumble(p); };
    web::attach(engine, *input_);
}

void Host::detach(Engine& engine) {
    engine.haptics.motor = nullptr;
    engine.pointer.cancelAll();
    if (engine.audio.backend() == audio_.get()) engine.audio.setBackend(nullptr);
}

}  // namespace vel::sdl
