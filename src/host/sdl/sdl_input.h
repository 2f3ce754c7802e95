// Desktop and phone input as the game knows it: mouse and touchscreen as touches with phases (screen
// pixels, origin lower-left), arrow keys / A-D, a gamepad stick or a real accelerometer as the tilt,
// Escape / Backspace / Android back as the back key, plus the window's own keys (F11, Alt+Enter).
#pragma once

#include <SDL.h>

#include <array>
#include <vector>

#include "host/sdl/letterbox.h"
#include "services/desktop/steering.h"
#include "services/device/haptics.h"
#include "services/device/input.h"

namespace vel::sdl {

class SdlInput {
  public:
    // Keys and the stick stand in for tilting a phone (see SteeringTilt).
    static constexpr float kKeyTilt = SteeringTilt::kKeyTilt;
    static constexpr float kTiltRampSeconds = SteeringTilt::kTiltRampSeconds;
    static constexpr float kReferenceFrame = SteeringTilt::kReferenceFrame;

    SdlInput();
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Takes one event. `lb` maps the window's drawable pixels to the canvas; `window` is the window
    // (for its size in points versus pixels).
    void handle(const SDL_Event& ev, const Letterbox& lb, SDL_Window* window);

    // The touches of the next frame with their phases: a new finger is Began once, then Moved or
    // Stationary, a lifted one Ended once (a tap within one frame still gives Began, then Ended).
    int takeTouches(Touch* out, int max);
    // Tilt in g for a frame of `dt` seconds: keys, else the gamepad stick, else the accelerometer, else
    // level. Keys and stick ease in and out, and since the game moves the car by the tilt once per
    // frame, their tilt is scaled by dt / kReferenceFrame: a held key moves the car as far per second
    // at any frame rate. Call once per frame.
    Vec3 tilt(float dt);
    // A motion reading from outside SDL (the browser page's device motion), in g as tilt() returns it;
    // used as the accelerometer from then on.
    void setDeviceTilt(Vec3 g) {
        deviceTilt_ = g;
        haveDeviceTilt_ = true;
    }

    // The back key's next press or release for a tick, in the order they came: at most one of them
    // per call, so that a press and its release between two ticks reach two ticks, each once. False
    // when none is waiting.
    bool takeBack(bool& down, bool& up);
    // The window lost focus or the app went to the background since the last frame.
    bool focusLost = false;
    bool background = false;  // in the background now (phones stop drawing)
    bool quit = false;
    bool toggleFullscreen = false;
    // Horizontal wheel scroll since the last frame, in canvas units, and where the pointer was.
    float wheelX = 0;
    Vec2 wheelAt;
    // Clears the one-frame flags (the back key's events wait in their queue).
    void endFrame();
    // Lets every finger go (Canceled next frame).
    void cancelAll();
    // Plays a pulse on every open gamepad that can rumble (others ignore it).
    void rumble(const HapticPulse& p);

  private:
    struct Finger {
        bool used = false;
        SDL_FingerID sdlId = 0;  // -1: the mouse
        int id = 0;              // the game's finger id: lowest free
        Vec2 position;
        bool began = false, moved = false, lifted = false, cancelled = false;
    };
    Finger* find(SDL_FingerID sdlId);
    Finger* add(SDL_FingerID sdlId, Vec2 at);
    Vec2 fromWindow(float wx, float wy, const Letterbox& lb, SDL_Window* window) const;
    void openDevices();

    std::array<Finger, Input::kMaxTouches> fingers_{};
    // Back key events not yet taken (true: a press), oldest first; more than a few between two ticks
    // are dropped in pairs, never leaving a press without its release.
    static constexpr int kBackQueue = 8;
    std::array<bool, kBackQueue> back_{};
    int backCount_ = 0;
    void queueBack(bool down);
    SteeringTilt steering_;  // the steering keys, the d-pad and the stick
    std::vector<SDL_GameController*> pads_;
    SDL_Sensor* accel_ = nullptr;
    Vec3 deviceTilt_;
    bool haveDeviceTilt_ = false;
};

}  // namespace vel::sdl
