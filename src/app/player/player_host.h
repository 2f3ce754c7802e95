// The window side of the player around one engine: events in, input out, the frame drawn, screenshots,
// sound and pacing. Used by the interactive loop and by visible scenario replays alike.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/input.h"
#include "platform/sdl/ad_overlay.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_draw.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_window.h"

namespace vel {

class Engine;

struct HostOptions {
    int windowWidth = 0, windowHeight = 0;
    bool fullscreen = false;
    bool mute = false;
    int screenshotEvery = 0;
    std::filesystem::path screenshotDir;
};

// The inputs one frame gets, as handed to the engine.
struct FrameInput {
    Touch touches[Input::kMaxTouches];
    int touchCount = 0;
    Vec3 tilt;
    bool backDown = false, backUp = false;
    bool adSkipped = false;  // the viewer ended the showing ad before this frame
    std::string adPlacement;
};

class PlayerHost {
  public:
    PlayerHost() = default;
    ~PlayerHost();
    PlayerHost(const PlayerHost&) = delete;
    PlayerHost& operator=(const PlayerHost&) = delete;

    // Starts SDL's video and opens the window; false with one line in `error` when there is no display.
    bool openWindow(const HostOptions& options, std::string& error);
    // Opens sound (unless muted) and attaches it to the engine; a missing device is said in one line.
    void attach(Engine& engine);
    // Detaches from the engine (before either goes away).
    void detach(Engine& engine);

    // Takes the pending events. False when the window was closed.
    bool poll(Engine& engine);
    // The player's inputs for the next frame, applied to the engine (touches, tilt, back key). While an
    // ad covers the screen the pointer works its Skip/Close and the game gets no touches. Losing focus
    // flushes the save and releases the back key.
    FrameInput takeInput(Engine& engine);
    // Hands inputs to the engine (its frame passes the touches on to the UI).
    void applyInput(Engine& engine, const FrameInput& in);
    // Draws the engine's state, writes a screenshot when one is due, presents.
    void present(Engine& engine);
    // Waits for the next frame at the engine's target frame rate (vsync where available).
    void pace(Engine& engine);
    // Waits until `seconds` have passed since the previous frame (a scripted frame shown in real time).
    void paceFixed(double seconds);
    // Measured time since the previous call, clamped so a stall never teleports the world.
    float frameTime();

    static constexpr float kMaxFrameTime = 1.0f / 20.0f;

    sdl::Window& window() { return *window_; }
    sdl::Drawer* drawer() { return drawer_.get(); }
    int screenshotsWritten() const { return shots_; }
    const std::string& lastError() const { return error_; }

  private:
    HostOptions options_;
    // Owned through pointers so that they go, in this order, before SDL stops.
    std::unique_ptr<sdl::Window> window_ = std::make_unique<sdl::Window>();
    std::unique_ptr<sdl::Drawer> drawer_;
    std::unique_ptr<sdl::SdlInput> input_;
    std::unique_ptr<sdl::MixerAudio> audio_ = std::make_unique<sdl::MixerAudio>();
    sdl::AdOverlay overlay_;
    bool videoStarted_ = false;
    bool neverSleep_ = false;
    uint64_t lastCounter_ = 0;
    double deadline_ = 0;
    uint64_t presented_ = 0;
    int shots_ = 0;
    std::string error_;
};

}  // namespace vel
