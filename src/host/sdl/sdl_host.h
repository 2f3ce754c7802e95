// The host around one engine: SDL started with the game's hints, the window, events in, input out, the
// frame drawn and presented, screenshots, sound and pacing.
//
// The loop is one iteration, step(): events, then the ticks the display's time makes (each with its own
// input and the engine's frame of one tick), present. Everything that waits
// (pacing, a hidden window) is in wait(), outside the step, so that the desktop runs
// `while (step()) wait();` and a browser calls step() from its animation-frame callback instead (it must
// never block). Used by the interactive loop and, piece by piece, by visible scenario replays.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/tick_clock.h"
#include "host/sdl/ad_overlay.h"
#include "host/sdl/frame_pacer.h"
#include "host/sdl/letterbox.h"
#include "host/sdl/save_notice.h"
#include "services/device/input.h"

// SDL stays behind this header: what the host holds of it is declared here, never included, so that
// the player sees none of SDL's headers.
union SDL_Event;

namespace vel {
class Engine;
}

namespace vel::sdl {

class Window;
class Drawer;
class SdlInput;
class MixerAudio;

struct HostOptions {
    int windowWidth = 0, windowHeight = 0;
    bool fullscreen = false;
    bool mute = false;
    int screenshotEvery = 0;
    std::filesystem::path screenshotDir;
    // A display of this many frames a second stands in for the real one (0: the real one): each step is
    // one of its frames, 1/displayHz seconds of display time whatever the wall clock says, and the loop
    // keeps its pace without idle sleeps. Runs then go tick for tick as on such a screen (for tests).
    int displayHz = 0;
};

// The inputs one frame gets, as handed to the engine.
struct FrameInput {
    Touch touches[Input::kMaxTouches];
    int touchCount = 0;
    Vec3 tilt;
    bool backDown = false, backUp = false;
    bool adSkipped = false;  // the viewer ended the showing ad before this frame
    bool adClosed = false;   // … with Close (else with Skip)
    std::string adPlacement;
};

class Host {
  public:
    // What one tick runs once its inputs are applied: the engine's frame of `dt` seconds (one tick,
    // TickClock::kTickSeconds) and whatever the caller keeps around it, such as a recording.
    using FrameFn = std::function<void(Engine&, float dt, const FrameInput&)>;

    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Starts SDL's video and opens the window; false with one line in `error` when there is no display.
    bool openWindow(const HostOptions& options, std::string& error);
    // In a page, whose renderer openWindow() put off: the next piece of its start, each a long piece of
    // work for a slow phone (the WebGL context, the renderer, one kind of draw per call to warm it up,
    // then one font per call). kGraphicsMore while pieces are left; kGraphicsFailed (said in one line, and to
    // the page) when the page cannot draw. Elsewhere the renderer is ready with the window: kGraphicsReady at
    // once.
    enum GraphicsStart { kGraphicsMore, kGraphicsReady, kGraphicsFailed };
    GraphicsStart prepareGraphics();
    // Starts the game controllers (optional: none is fine; pads present come as device-added events).
    // openWindow() does it, except in a page, where asking the browser for its gamepads is a long piece
    // of work and a step of its own.
    void openControllers();
    // Opens sound (unless muted) and attaches it to the engine; a missing device is said in one line.
    void attach(Engine& engine);
    // Detaches from the engine (before either goes away).
    void detach(Engine& engine);

    // One iteration of the loop for a displayed frame of `displaySeconds`: events, then each tick the
    // game's clock makes of that time (none when the display is ahead of the game) with its input and
    // `frame`, then present. False when the loop ends (the window closed, or the game or a signal asked
    // to quit); nothing in it blocks.
    bool step(Engine& engine, double displaySeconds, const FrameFn& frame);
    // Blocks until the next step is due: paces to the engine's target frame rate, held to the display's
    // refresh (60 Hz where it cannot be known). Once frames stop changing in a scene with no simulated
    // bodies (a menu left alone), waits for an event or for the next routine's timer instead, looking
    // again at least every kIdleWait.
    void wait(Engine& engine);
    // Runs step() until the loop ends, measuring each frame's time, then calls `finish` (the last save,
    // the end of a recording).
    void run(Engine& engine, const FrameFn& frame, const std::function<void()>& finish);

    // The pieces of step(), for a caller that drives frames itself (a scenario played visibly).
    // Takes the pending events. False when the window was closed.
    bool poll(Engine& engine);
    // The player's inputs for the next frame, applied to the engine (touches, tilt, back key). While an
    // ad covers the screen the pointer works its Skip/Close and the game gets no touches. Losing focus
    // flushes the save and releases the back key.
    FrameInput takeInput(Engine& engine, float dt);  // dt: the frame the input is for
    // Hands inputs to the engine (its frame passes the touches on to the UI).
    void applyInput(Engine& engine, const FrameInput& in);
    // Draws the engine's state, writes a screenshot when one is due, presents; true when it did. A
    // frame that would look exactly like the one on the screen is not drawn again (unless a screenshot
    // is due or the window lost what it showed), and a hidden window gets nothing.
    bool present(Engine& engine);
    // Waits until `frameSeconds` have passed since the previous frame (a scripted frame shown in real
    // time); while the window is hidden, until it is back.
    void paceFixed(double frameSeconds);
    // Minimized, hidden or in the background: nothing would be seen.
    bool hidden() const;
    // Display time since the previous call: measured (a virtual display's: one of its frames). The game's
    // clock bounds what a stall can do (maxTicks()).
    double frameTime();
    // The most ticks a displayed frame may run now: TickClock::kMaxTicksPerFrame, or as many as fill
    // kIdleWait after idle steps (the loop slept on purpose: the game's clock keeps its pace).
    int maxTicks() const { return idle() ? kIdleTicks : TickClock::kMaxTicksPerFrame; }
    // A virtual display's frame time (HostOptions::displayHz), 0 for the real display.
    double virtualFrame() const { return options_.displayHz > 0 ? 1.0 / options_.displayHz : 0.0; }
    // The game's clock (ticks run, ticks let go after stalls).
    const TickClock& clock() const { return clock_; }

    // Frames that came out unchanged in a row before the loop counts as idle.
    static constexpr int kIdleFrames = 3;
    // The longest an idle loop goes without a step. The step after it is given the whole time that
    // passed (up to this), so that idling never slows the game's clock; with nothing on the screen
    // changing, nothing moves far in it.
    static constexpr double kIdleWait = 0.25;
    static constexpr int kIdleTicks = static_cast<int>(kIdleWait / TickClock::kTick) + 1;
    // Idle: the last kIdleFrames frames looked exactly like the one on the screen, with no bodies in
    // the world.
    bool idle() const { return unchangedRun_ >= kIdleFrames && options_.displayHz <= 0; }
    // For a loop that may not block (the browser's animation frames): true when a step at `now` (the
    // host's clock) can be left out, the loop being idle, nothing due and no event waiting.
    bool mayskip(const Engine& engine, double now) const;
    // The frame period the loop keeps: the engine's target frame rate, no faster than the display.
    double period(const Engine& engine) const;
    // The host's clock in seconds.
    static double now();
    // In a page: uploads the next sprite once the browser has decoded it (at most one per call, once per
    // animation frame from the first picture on), so that a run never uploads one.
    void preloadSprites();

    Window& window() { return *window_; }
    Drawer* drawer() { return drawer_.get(); }
    int screenshotsWritten() const { return shots_; }
    // Frames presented, and frames not drawn because they looked like the last one.
    uint64_t presents() const { return presented_; }
    // Seconds of sprite loading per animation frame in the browser (see Drawer::setLoadBudget).
    static constexpr double kWebLoadBudget = 0.006;
    uint64_t unchanged() const { return unchanged_; }
    const FramePacer& pacer() const { return pacer_; }
    const std::string& lastError() const { return error_; }

  private:
    void handle(const SDL_Event& ev, const Letterbox& lb);
    // Blocks in the event queue while hidden() (a phone in the background, a minimized window).
    void waitWhileHidden();
    // When an idle loop must step again at the latest: the next routine's timer, or kIdleWait from now.
    double idleUntil(const Engine& engine, double now) const;
    // Sleeps until `t` unless an event comes first (it is handled).
    void waitForEvent(double t);
    // A new Drawer for the window's renderer (at the start, and when the graphics device was lost).
    void makeDrawer();
    // Makes the renderer and its Drawer when they were put off (WindowOptions::deferRenderer); false
    // (the game then stops, having said why) when no renderer starts.
    bool ensureRenderer();

    HostOptions options_;
    // Owned through pointers so that they go, in this order, before SDL stops.
    std::unique_ptr<Window> window_;
    std::unique_ptr<Drawer> drawer_;
    std::unique_ptr<SdlInput> input_;
    std::unique_ptr<MixerAudio> audio_;
    AdOverlay overlay_;
    SaveNotice saveNotice_;
    bool videoStarted_ = false;
    bool neverSleep_ = false;
    bool suspended_ = false;  // sound silenced for the background
    uint64_t lastCounter_ = 0;
    double fixedDue_ = 0;
    FramePacer pacer_;
    TickClock clock_;
    uint64_t shotTick_ = 0;  // the tick count at the last screenshot
    uint64_t shown_ = 0;     // signature of the frame on the screen
    bool redraw_ = true;     // the screen lost it, or shows nothing yet
    uint64_t presented_ = 0, unchanged_ = 0;
    int unchangedRun_ = 0;  // frames in a row that looked like the one on the screen
    int displayHz_ = 0;     // the window's display refresh (0: unknown)
    double lastStep_ = 0;
#ifdef __EMSCRIPTEN__
    bool warmedUp_ = false;
    bool contextPrepared_ = false;
    bool fontsLoaded_ = false;
    std::vector<std::string> preload_;  // sprite names not loaded yet
#endif
    int shots_ = 0;
    std::string error_;
};

}  // namespace vel::sdl
