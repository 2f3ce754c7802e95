// The host's frame loop: events, the frame's input, pacing and presenting, natively and in the
// browser's own loop.
#include "host/sdl/sdl_host.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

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

namespace {

double seconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// Sleeps until `t` (seconds()). No spinning for the last moments: the frame time is measured, so
// waking a few microseconds late costs nothing, while spinning costs a core.
void sleepUntil(double t) {
    const double left = t - seconds();
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

}  // namespace

void Host::handle(const SDL_Event& ev, const Letterbox& lb) {
    input_->handle(ev, lb, window_->window());
    if (audio_->waitingToOpen() &&
        (ev.type == SDL_FINGERDOWN || ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_KEYDOWN)) {
        std::string why;
        if (!audio_->openDeferred(why)) std::fprintf(stderr, "%s\n", why.c_str());
    }
    if (ev.type == SDL_APP_TERMINATING) input_->quit = true;
    // The graphics device was lost (a phone back from the background): every texture must be made
    // again, so the caches start over.
    if (ev.type == SDL_RENDER_DEVICE_RESET) makeDrawer();
    if (ev.type == SDL_RENDER_DEVICE_RESET || ev.type == SDL_RENDER_TARGETS_RESET) redraw_ = true;
    if (ev.type == SDL_WINDOWEVENT) {
        switch (ev.window.event) {
            case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                pacer_.restart();  // another display, or another size to fill: watch the presents again
                if (options_.displayHz <= 0) displayHz_ = window_->refreshRate();
                redraw_ = true;
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                redraw_ = true;  // what the window showed may be gone
                break;
            default:
                break;
        }
    }
}

bool Host::poll(Engine& engine) {
    int w = 0, h = 0;
    window_->outputSize(w, h);
    const Letterbox lb = Letterbox::fit(w, h);
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handle(ev, lb);
    if (input_->toggleFullscreen) window_->toggleFullscreen();
#ifdef __EMSCRIPTEN__
    // The page stops calling steps while it is hidden; it flushes the save itself on the way out.
    input_->background = false;
#endif
    if (input_->background && !suspended_) {
        // A phone cannot draw in the background: save and go quiet; wait() then sleeps until the
        // foreground.
        engine.store.flush();
        audio_->setSuspended(true);
        suspended_ = true;
    }
    if (engine.screen.neverSleep != neverSleep_) {
        neverSleep_ = engine.screen.neverSleep;
        if (neverSleep_)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }
    return !input_->quit;
}

bool Host::hidden() const {
    const Uint32 flags = SDL_GetWindowFlags(window_->window());
    return input_->background || (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

void Host::waitWhileHidden() {
    if (!hidden()) return;
    int w = 0, h = 0;
    window_->outputSize(w, h);
    const Letterbox lb = Letterbox::fit(w, h);
    SDL_Event ev;
    // Nothing to show: no frames until the window is back. The timeout only looks at the quit flag.
    while (hidden() && !input_->quit && !quitRequested())
        if (SDL_WaitEventTimeout(&ev, 250)) handle(ev, lb);
    if (suspended_) {
        audio_->setSuspended(false);
        suspended_ = false;
    }
    lastCounter_ = SDL_GetPerformanceCounter();
    fixedDue_ = 0;
    pacer_.restart();
    clock_.reset();  // the time in the background is not the game's
    redraw_ = true;
}

FrameInput Host::takeInput(Engine& engine, float dt) {
    FrameInput in;
    in.touchCount = input_->takeTouches(in.touches, Input::kMaxTouches);
    if (SimulatedAdService* ad = AdOverlay::showing(engine)) {
        // The ad covers the game: the pointer belongs to its buttons.
        const std::string placement = ad->showingPlacement();
        for (int i = 0; i < in.touchCount; ++i) {
            const Touch& t = in.touches[i];
            if (t.fingerId != 0) continue;
            if (t.phase == TouchPhase::Began) overlay_.down(t.position);
            if (const int how = t.phase == TouchPhase::Ended ? overlay_.up(t.position, engine) : 0) {
                in.adSkipped = true;
                in.adClosed = how == AdOverlay::kClosed;
                in.adPlacement = placement;
            }
        }
        in.touchCount = 0;
    } else {
        overlay_.reset();
    }
    in.tilt = input_->tilt(dt);
    input_->takeBack(in.backDown, in.backUp);
    // Losing focus pauses a running game as the back key's release does (and does nothing in the menu).
    in.backUp = in.backUp || input_->focusLost;
    if (input_->focusLost) engine.store.flush();
    if (input_->wheelX != 0) engine.pointer.scroll(input_->wheelAt, input_->wheelX);
    input_->endFrame();
    applyInput(engine, in);
    return in;
}

void Host::applyInput(Engine& engine, const FrameInput& in) {
    engine.input.setTouches(in.touches, in.touchCount);
    engine.input.setAcceleration(in.tilt);
    if (in.backDown) engine.input.pressBack();
    if (in.backUp) engine.input.releaseBack();
}

bool Host::present(Engine& engine) {
    if (!ensureRenderer()) return false;
    int w = 0, h = 0;
    window_->outputSize(w, h);
    if (w <= 0 || h <= 0 || hidden()) return false;
    saveNotice_.update(engine.store.lastWriteError(), seconds());
    drawer_->setNotice(saveNotice_.text());
    // Due when the ticks since the last present passed a multiple of screenshotEvery (named by it).
    const uint64_t every = static_cast<uint64_t>(std::max(options_.screenshotEvery, 0));
    const uint64_t shotAt = every ? engine.time.frameCount / every * every : 0;
    const bool shotDue = every && shotAt > 0 && shotAt > shotTick_;
    // The same picture as on the screen: leave it there.
    const uint64_t signature = drawer_->signature(engine, w, h);
    // Sprites still loading: the screen keeps its picture until the frame can be shown whole.
    if (!drawer_->complete()) return false;
    if (signature == shown_ && !redraw_ && !shotDue) {
        ++unchanged_;
        // Only a scene with nothing simulated counts as idle (a menu, a panel): a run keeps its pace
        // even while its picture stands still.
        unchangedRun_ = engine.physics.bodyCount() == 0 ? unchangedRun_ + 1 : 0;
        return false;
    }
    unchangedRun_ = 0;
    drawer_->draw(engine, w, h);
    if (shotDue) {
        char name[64];
        shotTick_ = shotAt;
        std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(shotAt));
        std::string why;
        if (saveScreenshot(window_->renderer(), drawer_->letterbox(),
                           (options_.screenshotDir / name).string(), why)) {
            ++shots_;
        } else if (error_.empty()) {
            error_ = "velmora: cannot write screenshot " +
                     printablePath((options_.screenshotDir / name).native()) + ": " + why;
            std::fprintf(stderr, "%s\n", error_.c_str());
        }
    }
    SDL_RenderPresent(window_->renderer());
    pacer_.presented(seconds(), period(engine));
    ++presented_;
#ifdef __EMSCRIPTEN__
    // The first picture is up: the browser decodes every other sprite meanwhile, so that none holds a
    // later frame up when it first appears.
    if (presented_ == 1 && !assetDir().empty()) {
        std::vector<std::string> paths;
        const std::string folder = assetDir() + "/sprites/";
        for (const std::string& file : web::imageFiles(folder)) {
            // Asked for by the sprite's own name (a page's NAME.webp stands for NAME.png).
            const std::string stem = file.substr(0, file.rfind('.'));
            paths.push_back(folder + stem + ".png");
            preload_.push_back(stem);
        }
        web::prefetchImages(paths);
    }
#endif
    shown_ = signature;
    redraw_ = false;
    return true;
}

void Host::preloadSprites() {
    // Files that followed the first frame: a loop waiting for one starts, and their sprites are decoded
    // ahead of their first draw like the others.
    if (const std::vector<std::string> came = assetsArrived(); !came.empty()) {
        audio_->startArrived();
#ifdef __EMSCRIPTEN__
        std::vector<std::string> paths;
        for (const std::string& file : came) {
            if (file.rfind("sprites/", 0) != 0) continue;
            const std::string stem = file.substr(8, file.rfind('.') - 8);
            paths.push_back(assetDir() + "/sprites/" + stem + ".png");
            preload_.push_back(stem);
        }
        web::prefetchImages(paths);
#endif
    }
#ifdef __EMSCRIPTEN__
    // In the order the page decodes them: asking for a sprite further on would start its decoding
    // now, ahead of the page's own pace.
    if (!drawer_ || preload_.empty()) return;
    if (drawer_->textures().preload(sprite(preload_.front()))) preload_.erase(preload_.begin());
#endif
}

double Host::frameTime() {
    const uint64_t now = SDL_GetPerformanceCounter();
    const double dt =
        static_cast<double>(now - lastCounter_) / static_cast<double>(SDL_GetPerformanceFrequency());
    lastCounter_ = now;
    if (options_.displayHz > 0) return 1.0 / options_.displayHz;
    return std::max(dt, 0.0);
}

double Host::period(const Engine& engine) const {
    // A software renderer without vsync would otherwise step and present at whatever the game asks for.
    return framePeriod(engine.app.targetFrameRate, displayHz_);
}

double Host::now() {
    return seconds();
}

double Host::idleUntil(const Engine& engine, double t) const {
    return idleWake(t, engine.nextRoutineAt() - engine.time.time, engine.time.timeScale, kIdleWait);
}

bool Host::mayskip(const Engine& engine, double t) const {
    if (!idle() || redraw_ || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return false;
    return t < idleUntil(engine, lastStep_);
}

void Host::waitForEvent(double t) {
    const double left = t - seconds();
    if (left <= 0) return;
    int w = 0, h = 0;
    window_->outputSize(w, h);
    SDL_Event ev;
    if (SDL_WaitEventTimeout(&ev, std::max(1, static_cast<int>(std::ceil(left * 1000)))))
        handle(ev, Letterbox::fit(w, h));
}

void Host::paceFixed(double frameSeconds) {
#ifdef __EMSCRIPTEN__
    // The page cannot wait inside a frame: a scripted replay there runs at the browser's frame rate.
    (void)frameSeconds;
    return;
#endif
    waitWhileHidden();
    const double now = seconds();
    if (fixedDue_ == 0 || now - fixedDue_ > 0.25) fixedDue_ = now;
    fixedDue_ += frameSeconds;
    sleepUntil(fixedDue_);
}

bool Host::step(Engine& engine, double displaySeconds, const FrameFn& frame) {
    lastStep_ = seconds();
    // A renderer the start did not make (see prepareGraphics): making it is this step's work.
    if (!drawer_) return ensureRenderer();
    if (!poll(engine) || quitRequested()) return false;
    // Each tick takes the input that came since the one before; with no tick due it waits for the next.
    for (int n = clock_.advance(displaySeconds, maxTicks()); n > 0 && !quitRequested(); --n) {
        if (n == 1) drawer_->keepTick(engine);  // the world before the frame's last tick
        const FrameInput in = takeInput(engine, TickClock::kTickSeconds);
        frame(engine, TickClock::kTickSeconds, in);
    }
    // Drawn between the last two ticks, as far as the display's time is towards the next one.
    drawer_->setBlend(static_cast<float>(clock_.alpha()));
    present(engine);
    return !quitRequested();
}

void Host::wait(Engine& engine) {
    if (hidden()) {
        waitWhileHidden();
        return;
    }
    const double t = seconds();
    const double due = pacer_.wakeAt(t, period(engine));
    if (idle())
        waitForEvent(std::max(due, idleUntil(engine, lastStep_)));
    else
        sleepUntil(due);
}

#ifdef __EMSCRIPTEN__
namespace {
// The browser owns the loop: one step per animation frame, timed by the browser's clock.
struct BrowserLoop {
    Host* host;
    Engine* engine;
    Host::FrameFn frame;
    std::function<void()> finish;
    double last = 0;
};

void browserIteration(void* arg) {
    auto* loop = static_cast<BrowserLoop*>(arg);
    loop->host->preloadSprites();
    // Nothing on the screen would change and nothing has happened: this animation frame is left out.
    if (loop->host->mayskip(*loop->engine, Host::now())) return;
    // The page's clock, or a virtual display's frame (see HostOptions::displayHz).
    const double now = emscripten_get_now() / 1000.0;
    const double dt = loop->host->virtualFrame() > 0 ? loop->host->virtualFrame()
                      : loop->last == 0              ? TickClock::kTick
                                                     : std::max(0.0, now - loop->last);
    loop->last = now;
    if (!loop->host->step(*loop->engine, dt, loop->frame)) {
        emscripten_cancel_main_loop();
        loop->finish();
        web::closed(*loop->engine);
        delete loop;
        return;
    }
    web::afterStep(*loop->engine, loop->host->presents() > 0);
}
}  // namespace
#endif

void Host::run(Engine& engine, const FrameFn& frame, const std::function<void()>& finish) {
#ifdef __EMSCRIPTEN__
    // Never returns: the page's animation frames drive step() from here on.
    emscripten_set_main_loop_arg(browserIteration, new BrowserLoop{this, &engine, frame, finish}, 0, true);
#else
    frameTime();
    double dt = TickClock::kTick;  // the first frame has nothing to measure: it runs one tick
    bool first = true;
    for (;;) {
        if (!first) dt = frameTime();
        first = false;
        if (!step(engine, dt, frame)) break;
        wait(engine);
    }
    finish();
#endif
}

}  // namespace vel::sdl
