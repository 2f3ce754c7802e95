#include "host/sdl/web_page.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "host/sdl/sdl_assets.h"
#include "host/sdl/sdl_input.h"
#include "runtime/engine.h"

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
bool g_keepAsked = false;
std::function<std::string(const std::string&)> g_inspector;
// The screen reader's copy of the UI: looked at a few times a second, handed to the page when it changed.
std::string g_mirror;
int g_stepsSinceMirror = 1000;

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
EM_JS(void, pageNoGraphics, (), {
    if (Module.velmoraNoGraphics) Module.velmoraNoGraphics();
});
EM_JS(void, pageClosed, (), {
    if (Module.velmoraClosed) Module.velmoraClosed();
});
EM_JS(void, pageMirror, (const char* json), {
    if (Module.velmoraMirror) Module.velmoraMirror(UTF8ToString(json));
});
EM_JS(void, pageKeepStorage, (), {
    if (Module.velmoraKeepStorage) Module.velmoraKeepStorage();
});
EM_JS(void, pageVerifying, (int percent), {
    if (Module.velmoraVerifying) Module.velmoraVerifying(percent);
});
EM_JS(int, pageOpenRun, (const char* code), {
    if (!Module.velmoraOpenRun) return 0;
    Module.velmoraOpenRun(code ? UTF8ToString(code) : null);
    return 1;
});
// 1 when the page took the text (it reports the outcome through velmora_web_share_settled), 0 when it
// has no way to share it.
EM_JS(int, pageShare, (const char* text),
      { return Module.velmoraShare && Module.velmoraShare(UTF8ToString(text)) ? 1 : 0; });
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
    /* Strings, not regular expressions: the formatter would put spaces into those. */
    var ua = navigator.userAgent;
    var apple = ua.indexOf('iPad') >= 0 || ua.indexOf('iPhone') >= 0 || ua.indexOf('iPod') >= 0;
    return apple || (ua.indexOf('Macintosh') >= 0 && navigator.maxTouchPoints > 1) ? 1 : 0;
});

// The browser's decoded images, by file, in Module.velmoraImages: {state, bitmap}. The bytes come from
// the game's file system; the browser decodes them on its own threads. Module.velmoraDecode(path)
// starts the decoding of a file once and answers its entry (null when the browser cannot).
EM_JS(void, pageImagesInit, (), {
    Module.velmoraImages = {};
    /* Whether an image file says it has no transparency: a lossless WebP whose alpha_is_used bit is
       clear, an extended one without its alpha flag, a lossy one without alpha, or a grey or RGB PNG
       without a tRNS chunk. Anything else counts as transparent somewhere. */
    Module.velmoraOpaque = function(b) {
        var tag = function(at) {
            return String.fromCharCode(b[at], b[at + 1], b[at + 2], b[at + 3]);
        };
        if (b.length >= 30 && tag(0) == 'RIFF' && tag(8) == 'WEBP') {
            var chunk = tag(12);
            if (chunk == 'VP8L') return b[20] == 0x2f && (b[24] & 0x10) == 0;
            if (chunk == 'VP8X') return (b[20] & 0x10) == 0;
            return chunk == 'VP8 ';
        }
        if (b.length >= 33 && b[0] == 0x89 && tag(1).slice(0, 3) == 'PNG' && tag(12) == 'IHDR') {
            if (b[25] != 0 && b[25] != 2) return false;
            for (var at = 8; at + 8 <= b.length;) {
                var len = ((b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]) >>> 0;
                var name = tag(at + 4);
                if (name == 'tRNS') return false;
                if (name == 'IDAT' || name == 'IEND') return true;
                at += 12 + len;
            }
        }
        return false;
    };
    Module.velmoraDecode = function(path) {
        var e = Module.velmoraImages[path];
        if (e) return e;
        if (typeof createImageBitmap != 'function' || typeof Blob != 'function') return null;
        /* The page ships sprites as WebP where that is smaller: NAME.webp stands for NAME.png. */
        var file = path;
        if (path.slice(-4) == '.png' && FS.analyzePath(path.slice(0, -4) + '.webp').exists)
            file = path.slice(0, -4) + '.webp';
        var bytes;
        try {
            bytes = FS.readFile(file);
        } catch (err) {
            return null;
        }
        e = Module.velmoraImages[path] = {state : 0, bitmap : null, opaque : Module.velmoraOpaque(bytes)};
        createImageBitmap(new Blob([bytes]), {premultiplyAlpha : 'none', colorSpaceConversion : 'none'})
            .then(
                function(b) {
                    e.bitmap = b;
                    e.state = 1;
                },
                function() { e.state = -1; });
        return e;
    };
});
EM_JS(int, pageDecodeImage, (const char* pathPtr, int* size), {
    var e = Module.velmoraDecode ? Module.velmoraDecode(UTF8ToString(pathPtr)) : null;
    if (!e) return -1;
    if (e.state == 1) {
        HEAP32[size >> 2] = e.bitmap.width;
        HEAP32[(size >> 2) + 1] = e.bitmap.height;
        HEAP32[(size >> 2) + 2] = e.opaque ? 1 : 0;
    }
    return e.state;
});
/* Prefetching: two files at a time, each pair in a task of its own, so that starting the decodes does
   not hold the page up either. */
EM_JS(void, pageQueueImage, (const char* pathPtr), {
    var q = Module.velmoraImageQueue || (Module.velmoraImageQueue = []);
    q.push(UTF8ToString(pathPtr));
    if (q.length != 1 || !Module.velmoraDecode) return;
    var pump = function() {
        for (var n = 0; n < 2 && q.length; n++) Module.velmoraDecode(q.shift());
        if (q.length) setTimeout(pump, 30);
    };
    setTimeout(pump, 0);
});
// The PNG and WebP files of a folder, one name a line, in memory the caller frees (null: no folder).
EM_JS(char*, pageImageFiles, (const char* folderPtr), {
    var names;
    try {
        names = FS.readdir(UTF8ToString(folderPtr));
    } catch (err) {
        return 0;
    }
    var list = names
                   .filter(function(n) {
                       var ext = n.slice(-4);
                       return ext == '.png' || n.slice(-5) == '.webp';
                   })
                   .join('\n');
    var size = lengthBytesUTF8(list) + 1;
    var out = _malloc(size);
    if (out) stringToUTF8(list, out, size);
    return out;
});
EM_JS(int, pageUploadImage, (const char* pathPtr), {
    var images = Module.velmoraImages || {};
    var path = UTF8ToString(pathPtr);
    var e = images[path];
    if (!e || e.state != 1 || !GLctx) return 0;
    var gl = GLctx;
    gl.pixelStorei(0x9241 /* UNPACK_PREMULTIPLY_ALPHA_WEBGL */, false);
    gl.pixelStorei(0x9240 /* UNPACK_FLIP_Y_WEBGL */, false);
    gl.pixelStorei(0x9243 /* UNPACK_COLORSPACE_CONVERSION_WEBGL */, 0);
    var ok = 1;
    try {
        gl.texImage2D(0x0DE1 /* TEXTURE_2D */, 0, 0x1908 /* RGBA */, 0x1908, 0x1401 /* UNSIGNED_BYTE */,
                      e.bitmap);
    } catch (err) {
        ok = 0;
    }
    gl.pixelStorei(0x9243, 0x9244 /* BROWSER_DEFAULT_WEBGL */);
    e.bitmap.close();
    e.bitmap = null;
    e.state = 2; /* uploaded: the game holds the texture now */
    return ok;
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
    pageImagesInit();
    engine.haptics.motor = [](const HapticPulse& p) { pageVibrate(std::max(1, p.milliseconds)); };
    engine.haptics.setReducedByPlatform(pagePrefersReducedMotion() != 0);
}

void afterStep(Engine& engine, bool shown) {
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
        // The user may change the system's setting while playing (and the game's own, in SETTINGS).
        engine.haptics.setReducedByPlatform(pagePrefersReducedMotion() != 0);
    }
    if (shown && !g_firstFrame) {
        g_firstFrame = true;
        pageFirstFrame();
    }
    if (g_firstFrame && g_inspector && ++g_stepsSinceMirror >= 6) {
        g_stepsSinceMirror = 0;
        std::string mirror = g_inspector("mirror");
        if (mirror != g_mirror) {
            g_mirror = std::move(mirror);
            pageMirror(g_mirror.c_str());
        }
    }
    if (engine.app.keepStorageWanted && !g_keepAsked) {
        g_keepAsked = true;
        pageKeepStorage();
    }
}

ShareOutcome share(const std::string& text) {
    return pageShare(text.c_str()) ? ShareOutcome::kPending : ShareOutcome::kFailed;
}

void noGraphics() {
    pageNoGraphics();
}

ImageState decodeImage(const std::string& path, int& width, int& height, bool& opaque) {
    int size[3] = {0, 0, 0};
    const int state = pageDecodeImage(path.c_str(), size);
    if (state == 1) {
        width = size[0];
        height = size[1];
        opaque = size[2] != 0;
        return kImageReady;
    }
    return state == 0 ? kImageDecoding : kImageUnavailable;
}

bool uploadImage(const std::string& path) {
    return pageUploadImage(path.c_str()) != 0;
}

void prefetchImages(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) pageQueueImage(p.c_str());
}

std::vector<std::string> imageFiles(const std::string& folder) {
    std::vector<std::string> names;
    char* list = pageImageFiles(folder.c_str());
    if (!list) return names;
    std::string_view rest = list;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        if (end > 0) names.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    std::free(list);
    return names;
}

void closed(Engine& engine) {
    engine.store.flush();
    g_writesSynced = engine.store.diskWrites();
    pageClosed();  // syncs the folder too
    g_input = nullptr;
    g_engine = nullptr;
}

void setInspector(std::function<std::string(const std::string&)> inspector) {
    g_inspector = std::move(inspector);
}

void verifyProgress(int percent) {
    pageVerifying(percent);
}

bool openRun(const std::string& code) {
    if (g_engine) g_engine->store.flush();
    return pageOpenRun(code.c_str()) != 0;
}

bool pasteRun() {
    if (g_engine) g_engine->store.flush();
    return pageOpenRun(nullptr) != 0;
}

#else

void setInspector(std::function<std::string(const std::string&)>) {}
void verifyProgress(int) {}
bool openRun(const std::string&) {
    return false;
}
bool pasteRun() {
    return false;
}
ShareOutcome share(const std::string&) {
    return ShareOutcome::kFailed;
}
void attach(Engine&, SdlInput&) {}
void afterStep(Engine&, bool) {}
void noGraphics() {}
ImageState decodeImage(const std::string&, int&, int&, bool&) {
    return kImageUnavailable;
}
bool uploadImage(const std::string&) {
    return false;
}
void prefetchImages(const std::vector<std::string>&) {}
std::vector<std::string> imageFiles(const std::string&) {
    return {};
}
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
// The running game as JSON (see setInspector; "iossigns" answers whether device motion is read with
// iOS's signs); the text stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* velmora_web_inspect(const char* what) {
    static std::string answer;
    if (what && std::string_view(what) == "iossigns") {
        answer = vel::sdl::web::g_iosSigns ? "true" : "false";
        return answer.c_str();
    }
    answer = vel::sdl::web::g_inspector && what ? vel::sdl::web::g_inspector(what) : std::string("null");
    return answer.c_str();
}
// Called by the page once a share has gone through: 1 shared, 2 copied, anything else failed.
extern "C" EMSCRIPTEN_KEEPALIVE void velmora_web_share_settled(int how) {
    using vel::ShareOutcome;
    if (vel::sdl::web::g_engine)
        vel::sdl::web::g_engine->app.settleShare(how == 1   ? ShareOutcome::kShared
                                                 : how == 2 ? ShareOutcome::kCopied
                                                            : ShareOutcome::kFailed);
}
// Called by the page when a control of its copy of the UI is activated (a click, Enter or Space): the
// game presses it as a finger would; 1 when it was there to press.
extern "C" EMSCRIPTEN_KEEPALIVE int velmora_web_press(const char* id) {
    if (!vel::sdl::web::g_inspector || !id) return 0;
    const int pressed = vel::sdl::web::g_inspector(std::string("press ") + id) == "true" ? 1 : 0;
    // The page's copy follows at once, not a few frames later.
    vel::sdl::web::g_stepsSinceMirror = 1000;
    return pressed;
}
// Called by the page once it has written the files that follow the first frame into the asset folder.
extern "C" EMSCRIPTEN_KEEPALIVE void velmora_web_assets_arrived() {
    vel::sdl::noteAssetsArrived();
}
// Called by the page for the browser's Back button.
extern "C" EMSCRIPTEN_KEEPALIVE void velmora_web_back() {
    if (vel::sdl::web::g_engine) vel::sdl::web::pressBack();
}
#endif
