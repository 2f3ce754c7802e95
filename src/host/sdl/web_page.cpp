#include "host/sdl/web_page.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/engine.h"
#include "host/sdl/sdl_input.h"

#ifdef __EMSCRIPTEN__
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

namespace vel::sdl {

Vec3 tiltFromDeviceMotion(double x, double y, double z, bool iosSigns) {
    constexpr double kGravity = 9.80665;
    const double s = (iosSigns ? 1.0 : -1.0) / kGravity;
    auto g = [s](double v) {
        return std::isfinite(v) ? static_cast<float>(std::clamp(v * s, -4.0, 4.0)) : 0.0f;
    };
    return {g(x), g(y), g(z)};
}

Rect safeAreaFromInsets(float cssW, float cssH, float top, float right, float bottom, float left) {
    auto fin = [](float v) { return std::isfinite(v) ? std::max(0.0f, v) : 0.0f; };
    if (!std::isfinite(cssW) || !std::isfinite(cssH) || cssW < 1 || cssH < 1)
        return {0, 0, Letterbox::kCanvasW, Letterbox::kCanvasH};
    const Letterbox lb =
        Letterbox::fit(static_cast<int>(std::lround(cssW)), static_cast<int>(std::lround(cssH)));
    // The free part of the element, then where it falls on the canvas.
    const Vec2 topLeft = lb.toCanvas({fin(left), fin(top)});
    const Vec2 bottomRight = lb.toCanvas({cssW - fin(right), cssH - fin(bottom)});
    const float x0 = std::clamp(topLeft.x, 0.0f, Letterbox::kCanvasW);
    const float x1 = std::clamp(bottomRight.x, x0, Letterbox::kCanvasW);
    const float y0 = std::clamp(bottomRight.y, 0.0f, Letterbox::kCanvasH);
    const float y1 = std::clamp(topLeft.y, y0, Letterbox::kCanvasH);
    return {x0, y0, x1 - x0, y1 - y0};
}

namespace web {

#ifdef __EMSCRIPTEN__

namespace {

Engine* g_engine = nullptr;
SdlInput* g_input = nullptr;
size_t g_writesSynced = 0;
bool g_wake = false;
bool g_firstFrame = false;
int g_stepsSinceInsets = 1000;
bool g_iosSigns = false;

// The page's hooks; each is optional so the game also runs on a bare page.
EM_JS(void, pageSync, (), {
    if (Module.velmoraSync) Module.velmoraSync();
});
EM_JS(void, pageWakeLock, (int on), {
    if (Module.velmoraSetWakeLock) Module.velmoraSetWakeLock(!!on);
});
EM_JS(void, pageFirstFrame, (), {
    if (Module.velmoraFirstFrame) Module.velmoraFirstFrame();
});
EM_JS(void, pageClosed, (), {
    if (Module.velmoraClosed) Module.velmoraClosed();
});
// Writes the insets (top, right, bottom, left, CSS pixels) into `out`; 0 when the page has none.
EM_JS(int, pageInsets, (float* out), {
    if (!Module.velmoraInsets) return 0;
    var v = Module.velmoraInsets();
    for (var i = 0; i < 4; i++) HEAPF32[(out >> 2) + i] = +v[i] || 0;
    return 1;
});
// iOS reports device motion with the opposite signs of the W3C axes. Known by the device, not by
// DeviceMotionEvent.requestPermission: other browsers have that function too now.
EM_JS(int, pageUsesIosSigns, (), {
    var ua = navigator.userAgent;
    return / iPad | iPhone | iPod /.test(ua) || (/ Macintosh /.test(ua) && navigator.maxTouchPoints > 1) ? 1
                                                                                                         : 0;
});

// A pulse on the phone's motor, where the browser has the Vibration API (it has no strength: the
// length says how hard it feels).
EM_JS(void, pageVibrate, (int ms), {
    try {
        if (navigator.vibrate) navigator.vibrate(ms);
    } catch (e) {
    }
});
EM_JS(int, pagePrefersReducedMotion, (), {
    return typeof matchMedia == 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0;
});

EM_BOOL onMotion(int, const EmscriptenDeviceMotionEvent* e, void*) {
    if (!g_input) return EM_FALSE;
    // Browsers without the sensor send empty readings (all zero here): those keep the keyboard and
    // pointer in charge. (The event's supportedFields is not filled in reliably, so the values decide.)
    const double x = e->accelerationIncludingGravityX, y = e->accelerationIncludingGravityY,
                 z = e->accelerationIncludingGravityZ;
    if (x == 0 && y == 0 && z == 0) return EM_FALSE;
    g_input->setDeviceTilt(tiltFromDeviceMotion(x, y, z, g_iosSigns));
    return EM_FALSE;
}

void pressBack() {
    // The same key the phone's back button sends, so the game sees one press and release.
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.state = SDL_PRESSED;
    ev.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
    ev.key.keysym.sym = SDLK_AC_BACK;
    SDL_PushEvent(&ev);
    ev.type = SDL_KEYUP;
    ev.key.state = SDL_RELEASED;
    SDL_PushEvent(&ev);
}

}  // namespace

void attach(Engine& engine, SdlInput& input) {
    g_engine = &engine;
    g_input = &input;
    g_writesSynced = engine.store.diskWrites();
    g_iosSigns = pageUsesIosSigns() != 0;
    emscripten_set_devicemotion_callback(nullptr, EM_FALSE, onMotion);
    engine.haptics.motor = [](const HapticPulse& p) { pageVibrate(std::max(1, p.milliseconds)); };
    engine.haptics.reducedMotion = pagePrefersReducedMotion() != 0;
}

void afterStep(Engine& engine) {
    // Every file the store wrote (flushes and periodic saves alike) goes to IndexedDB right away.
    if (engine.store.diskWrites() != g_writesSynced) {
        g_writesSynced = engine.store.diskWrites();
        pageSync();
    }
    if (engine.screen.neverSleep != g_wake) {
        g_wake = engine.screen.neverSleep;
        pageWakeLock(g_wake ? 1 : 0);
    }
    // Insets change with rotation, full screen and browser bars: looked at a few times a second.
    if (++g_stepsSinceInsets >= 15) {
        g_stepsSinceInsets = 0;
        float in[4] = {0, 0, 0, 0};
        double w = 0, h = 0;
        if (pageInsets(in) &&
            emscripten_get_element_css_size("#canvas", &w, &h) == EMSCRIPTEN_RESULT_SUCCESS) {
            const Rect r =
                safeAreaFromInsets(static_cast<float>(w), static_cast<float>(h), in[0], in[1], in[2], in[3]);
            if (!(r == engine.screen.safeArea)) engine.screen.safeArea = r;
        }
        // The user may change the setting while playing.
        engine.haptics.reducedMotion = pagePrefersReducedMotion() != 0;
    }
    if (!g_firstFrame) {
        g_firstFrame = true;
        pageFirstFrame();
    }
}

void closed(Engine& engine) {
    engine.store.flush();
    g_writesSynced = engine.store.diskWrites();
    pageClosed();  // syncs the folder too
    g_input = nullptr;
    g_engine = nullptr;
}

std::function<std::string(const std::string&)> g_inspector;
void setInspector(std::function<std::string(const std::string&)> inspector) {
    g_inspector = std::move(inspector);
}

#else

void setInspector(std::function<std::string(const std::string&)>) {}
void attach(Engine&, SdlInput&) {}
void afterStep(Engine&) {}
void closed(Engine&) {}

#endif

}  // namespace web

}  // namespace vel::sdl

#ifdef __EMSCRIPTEN__
// Called by the page when it goes to the background or is being left: the save is written now (the
// page then syncs the folder).
extern "C" EMSCRIPTEN_KEEPALIVE void velmora_web_background() {
    if (vel::sdl::web::g_engine) vel::sdl::web::g_engine->store.flush();
}
// The running game as JSON (see setInspector); the text stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* velmora_web_inspect(const char* what) {
    static std::string answer;
    answer = vel::sdl::web::g_inspector && what ? vel::sdl::web::g_inspector(what) : std::string("null");
    return answer.c_str();
}
// Called by the page for the browser's Back button.
extern "C" EMSCRIPTEN_KEEPALIVE void velmora_web_back() {
    if (vel::sdl::web::g_engine) vel::sdl::web::pressBack();
}
#endif
