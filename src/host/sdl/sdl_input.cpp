/*
 * Collects SDL events into state that the game reads once per frame. handle() writes to a table of
 * finger slots, the steering state, a queue of back key events and a few public flags, while
 * takeTouches(), tilt() and takeBack() read them. Events only set marks on a finger; takeTouches()
 * turns the marks into a phase and is the one place that frees a slot. endFrame() has to come
 * after the frame has read the flags, since it clears them.
 */
#include "host/sdl/sdl_input.h"

#include <algorithm>
#include <cmath>

namespace vel::sdl {

namespace {
// Lets the mouse share the finger table, so find() and add() need no separate path for it.
constexpr SDL_FingerID kMouse = -1;
}  // namespace

SdlInput::SdlInput() {
    openDevices();
}

// The handles are raw and owned here; copying is deleted in the class, so no handle is closed
// twice.
SdlInput::~SdlInput() {
    for (SDL_GameController* p : pads_) SDL_GameControllerClose(p);
    if (accel_) SDL_SensorClose(accel_);
}

void SdlInput::openDevices() {
    // Without the sensor subsystem accel_ stays null and tilt() goes on to its level result.
    if (SDL_WasInit(SDL_INIT_SENSOR)) {
        // Stops at the first accelerometer that opens; one that fails to open leaves accel_ null,
        // so the search goes on.
        for (int i = 0; i < SDL_NumSensors() && !accel_; ++i)
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) accel_ = SDL_SensorOpen(i);
    }
    // Game controllers arrive as device-added events, also for those present at start.
}

// A lifted slot no longer matches. Mouse down, up and down again within one frame therefore fills
// two slots, with ids 0 and 1 if no other is held, and the first tap can still be reported as
// Ended.
SdlInput::Finger* SdlInput::find(SDL_FingerID sdlId) {
    for (auto& f : fingers_)
        if (f.used && f.sdlId == sdlId && !f.lifted) return &f;
    return nullptr;
}

SdlInput::Finger* SdlInput::add(SDL_FingerID sdlId, Vec2 at) {
    // The game's finger ids are small and reused: the lowest one not held.
    int id = 0;
    // With ids 0 and 2 held this stops at 1. If all are held, id ends at kMaxTouches, but then no
    // slot is free either and the value is never stored.
    for (; id < Input::kMaxTouches; ++id) {
        bool taken = false;
        for (auto& f : fingers_) taken = taken || (f.used && f.id == id);
        if (!taken) break;
    }
    for (auto& f : fingers_) {
        if (f.used) continue;
        // Wipes the marks of the slot's previous finger; a leftover lifted or cancelled would end
        // the new one at once.
        f = Finger{};
        f.used = true;
        f.sdlId = sdlId;
        f.id = id;
        f.position = at;
        f.began = true;
        return &f;
    }
    return nullptr;  // more fingers than the game tracks
}

Vec2 SdlInput::fromWindow(float wx, float wy, const Letterbox& lb, SDL_Window* window) const {
    // Without a window the drawable size stands in for the window size, which makes the scale
    // below 1.
    int ww = lb.outW, wh = lb.outH;
    if (window) SDL_GetWindowSize(window, &ww, &wh);
    // Window points to drawable pixels (they differ on high-DPI screens), then to the canvas.
    const float px = wx * static_cast<float>(lb.outW) / static_cast<float>(std::max(1, ww));
    // The max keeps a window of zero size from dividing by zero. With 800 points across 1600
    // pixels, x = 100 becomes pixel 200.
    const float py = wy * static_cast<float>(lb.outH) / static_cast<float>(std::max(1, wh));
    return lb.toCanvas({px, py});
}

void SdlInput::handle(const SDL_Event& ev, const Letterbox& lb, SDL_Window* window) {
    switch (ev.type) {
        case SDL_QUIT:
            quit = true;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            background = true;
            focusLost = true;
            cancelAll();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            background = false;
            break;
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                focusLost = true;
                cancelAll();
                // Held keys go together with the fingers, so neither keeps acting while the window
                // has no focus.
                steering_.releaseKeys();
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // SDL also sends made-up mouse events for touches. The same touch arrives as a finger
            // event, so without this test it would fill two slots.
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
            if (!find(kMouse))
                add(kMouse,
                    fromWindow(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y), lb, window));
            break;
        case SDL_MOUSEMOTION:
            if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
            // Plain hovering has no slot and is ignored; the mouse counts as a touch only while
            // its left button is down.
            if (Finger* f = find(kMouse)) {
                f->position =
                    fromWindow(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y), lb, window);
                f->moved = true;
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
            if (Finger* f = find(kMouse)) {
                f->position =
                    fromWindow(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y), lb, window);
                // The slot stays in use until takeTouches() has reported the end.
                f->lifted = true;
            }
            break;
        case SDL_MOUSEWHEEL: {
            if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
            // Wheel and track-pad: horizontal motion scrolls sideways, a plain wheel does too.
            const float d = ev.wheel.preciseX != 0 ? ev.wheel.preciseX : -ev.wheel.preciseY;
            // Adds up over the frame. Two events with preciseX 0 and preciseY 1 each give d = -1,
            // leaving wheelX at -240 until endFrame() clears it.
            wheelX += d * 120.0f;
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            wheelAt = fromWindow(static_cast<float>(mx), static_cast<float>(my), lb, window);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int ww = lb.outW, wh = lb.outH;
            if (window) SDL_GetWindowSize(window, &ww, &wh);
            // SDL gives touch positions as fractions of the window, so they are first scaled to
            // window points, which is what fromWindow() expects: 0.5 across 800 points is 400.
            const Vec2 at = fromWindow(ev.tfinger.x * static_cast<float>(ww),
                                       ev.tfinger.y * static_cast<float>(wh), lb, window);
            Finger* f = find(ev.tfinger.fingerId);
            if (ev.type == SDL_FINGERDOWN) {
                if (!f) add(ev.tfinger.fingerId, at);
            } else if (f) {
                f->position = at;
                if (ev.type == SDL_FINGERMOTION)
                    f->moved = true;
                else
                    f->lifted = true;
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = ev.type == SDL_KEYDOWN;
            const SDL_Scancode sc = ev.key.keysym.scancode;
            // Key repeat is left out, or holding F11 would ask for the toggle again and again.
            if (down && !ev.key.repeat) {
                if (sc == SDL_SCANCODE_F11 || ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) &&
                                               (ev.key.keysym.mod & KMOD_ALT)))
                    toggleFullscreen = true;
            }
            if (sc == SDL_SCANCODE_ESCAPE || sc == SDL_SCANCODE_BACKSPACE || sc == SDL_SCANCODE_AC_BACK) {
                // queueBack() compares only with the newest waiting event. Once takeBack() has
                // emptied the queue, a repeat would pass as a new press, so repeats stop here.
                if (ev.key.repeat) break;
                queueBack(down);
            }
            using Side = SteeringTilt::Side;
            using Key = SteeringTilt::Key;
            if (sc == SDL_SCANCODE_LEFT) steering_.key(Side::Left, Key::Arrow, down);
            if (sc == SDL_SCANCODE_A) steering_.key(Side::Left, Key::Letter, down);
            if (sc == SDL_SCANCODE_RIGHT) steering_.key(Side::Right, Key::Arrow, down);
            if (sc == SDL_SCANCODE_D) steering_.key(Side::Right, Key::Letter, down);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* p = SDL_GameControllerOpen(ev.cdevice.which)) pads_.push_back(p);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            for (size_t i = 0; i < pads_.size(); ++i) {
                // A removed event carries the joystick's instance id, unlike an added event, whose
                // number is a device index for opening. Hence the search by instance id.
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pads_[i])) == ev.cdevice.which) {
                    SDL_GameControllerClose(pads_[i]);
                    pads_.erase(pads_.begin() + static_cast<long>(i));
                    // Leaves the loop, not the switch: the indices have shifted after the erase,
                    // and releasePad() below must still run.
                    break;
                }
            }
            steering_.releasePad();
            break;
        case SDL_CONTROLLERAXISMOTION:
            // The axis spans -32768 to 32767, so full right gives exactly 1 and full left a hair
            // beyond -1.
            if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                steering_.stick(static_cast<float>(ev.caxis.value) / 32767.0f);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool down = ev.type == SDL_CONTROLLERBUTTONDOWN;
            if (ev.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_LEFT)
                steering_.pad(SteeringTilt::Side::Left, down);
            if (ev.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT)
                steering_.pad(SteeringTilt::Side::Right, down);
            if (ev.cbutton.button == SDL_CONTROLLER_BUTTON_BACK ||
                ev.cbutton.button == SDL_CONTROLLER_BUTTON_B) {
                queueBack(down);
            }
            break;
        }
        default:
            break;
    }
}

int SdlInput::takeTouches(Touch* out, int max) {
    int n = 0;
    // Oldest game id first, as fingers are numbered.
    for (int id = 0; id < Input::kMaxTouches; ++id) {
        for (auto& f : fingers_) {
            // Slots that don't fit into `max` keep their marks and are reported by a later call.
            if (!f.used || f.id != id || n >= max) continue;
            Touch& t = out[n++];
            t.fingerId = f.id;
            t.position = f.position;
            // Began is tested before lifted, and lifted is left set. That is how a tap shorter
            // than a frame gets its Ended from the next call.
            if (f.began) {
                t.phase = f.cancelled ? TouchPhase::Canceled : TouchPhase::Began;
                f.began = false;
                f.moved = false;
                // Cancelled before the game ever saw it: one Canceled goes out and the slot is
                // free at once, with no Began.
                if (f.cancelled) f.used = false;
            } else if (f.cancelled) {
                t.phase = TouchPhase::Canceled;
                f.used = false;
            } else if (f.lifted) {
                t.phase = TouchPhase::Ended;
                f.used = false;
            } else {
                t.phase = f.moved ? TouchPhase::Moved : TouchPhase::Stationary;
                // Movement counts for one report; without a new motion event the next one is
                // Stationary.
                f.moved = false;
            }
        }
    }
    return n;
}

void SdlInput::rumble(const HapticPulse& p) {
    // Clamping comes before the casts, because a negative or oversized value would wrap in the
    // unsigned types. A strength of 0.5 gives 32768.
    const auto force = static_cast<Uint16>(std::lround(std::clamp(p.strength, 0.0f, 1.0f) * 65535.0f));
    const auto ms = static_cast<Uint32>(std::clamp(p.milliseconds, 0, 1000));
    for (SDL_GameController* pad : pads_) SDL_GameControllerRumble(pad, force, force, ms);
}

void SdlInput::cancelAll() {
    // Only marks the slots. They keep their ids until takeTouches() has passed on the cancel, so a
    // new finger can't take over an id the game still believes held.
    for (auto& f : fingers_)
        if (f.used) f.cancelled = true;
}

Vec3 SdlInput::tilt(float dt) {
    // Asked first on every call, whichever source wins in the end, so the easing of keys and stick
    // sees every frame's dt.
    if (Vec3 steered; steering_.tilt(dt, steered)) return steered;
    if (haveDeviceTilt_) return deviceTilt_;
    if (accel_) {
        // A failed read falls through to level. A reading of about 9.8 on the y axis comes out as
        // y = -1.
        float d[3] = {0, 0, 0};
        // SDL reports the device's raw reading in m/s^2; the game reads g with gravity pointing down
        // the screen when the phone stands upright.
        if (SDL_SensorGetData(accel_, d, 3) == 0)
            return {-d[0] / SDL_STANDARD_GRAVITY, -d[1] / SDL_STANDARD_GRAVITY, -d[2] / SDL_STANDARD_GRAVITY};
    }
    return {0, 0, 0};
}

void SdlInput::queueBack(bool down) {
    // Escape and a gamepad's B pressed together queue one press while the first still waits.
    if (backCount_ > 0 && back_[static_cast<size_t>(backCount_ - 1)] == down) return;  // no change
    // Full: dropped. The queue alternates, so the opposite event that follows is dropped as no change,
    // and the press goes with its release.
    if (backCount_ == kBackQueue) return;
    back_[static_cast<size_t>(backCount_++)] = down;
}

bool SdlInput::takeBack(bool& down, bool& up) {
    // Both are cleared first, so exactly one is true when the call returns true.
    down = up = false;
    if (backCount_ == 0) return false;
    (back_[0] ? down : up) = true;
    // Moves the rest up so that the oldest event stays at index 0; with eight entries at most,
    // that is seven moves.
    for (int i = 1; i < backCount_; ++i) back_[static_cast<size_t>(i - 1)] = back_[static_cast<size_t>(i)];
    --backCount_;
    return true;
}

// background and quit are lasting states and stay as they are; wheelAt keeps the last position,
// which means something only while wheelX is not zero.
void SdlInput::endFrame() {
    focusLost = false;
    toggleFullscreen = false;
    wheelX = 0;
}

}  // namespace vel::sdl
