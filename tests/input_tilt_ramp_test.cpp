// The desktop's stand-ins for tilting a phone (steering keys, gamepad): the tilt eases in and out, and
// what it moves the car per second does not depend on the frame rate. Timing is synthesised: each
// call to tilt() is one frame of the given length.
#ifdef VELMORA_HAVE_SDL

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

#include "host/sdl/sdl_input.h"

namespace vel::sdl {
namespace {

// The game moves the car by 0.5 units per g of tilt in every frame.
constexpr float kGain = 0.5f;

void key(SdlInput& in, SDL_Scancode sc, bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.keysym.scancode = sc;
    in.handle(ev, Letterbox::fit(1080, 1920), nullptr);
}

// Car travel over `seconds` at `hz` frames per second, and the tilt of the last frame.
struct Drive {
    float travel = 0;
    float last = 0;
};
Drive drive(SdlInput& in, double seconds, int hz) {
    Drive r;
    const float dt = 1.0f / static_cast<float>(hz);
    const int frames = static_cast<int>(std::lround(seconds * hz));
    for (int i = 0; i < frames; ++i) {
        r.last = in.tilt(dt).x;
        r.travel += kGain * r.last;
    }
    return r;
}

TEST(InputTiltRamp, EasesInAndOutOverAFractionOfASecond) {
    SdlInput in;
    EXPECT_EQ(in.tilt(1.0f / 60).x, 0.0f);
    key(in, SDL_SCANCODE_RIGHT, true);
    // Not at once: a third of the way after one 60 Hz frame of the 0.15 s ramp is about 11 %.
    const float first = in.tilt(1.0f / 60).x;
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, 0.2f * SdlInput::kKeyTilt);
    // Full tilt once the ramp is over, and it stays there.
    drive(in, 0.15, 60);
    EXPECT_FLOAT_EQ(in.tilt(1.0f / 60).x, SdlInput::kKeyTilt);
    // Let go: it eases back to level over the same time.
    key(in, SDL_SCANCODE_RIGHT, false);
    const Drive out = drive(in, 0.1, 60);
    EXPECT_GT(out.last, 0.0f);
    EXPECT_LT(out.last, 0.5f * SdlInput::kKeyTilt);
    drive(in, 0.06, 60);
    EXPECT_EQ(in.tilt(1.0f / 60).x, 0.0f);
    // The other way round, and straight from one side to the other through level.
    key(in, SDL_SCANCODE_A, true);
    drive(in, 0.2, 60);
    EXPECT_FLOAT_EQ(in.tilt(1.0f / 60).x, -SdlInput::kKeyTilt);
    key(in, SDL_SCANCODE_A, false);
    key(in, SDL_SCANCODE_D, true);
    const Drive across = drive(in, 0.15, 60);
    EXPECT_NEAR(across.last, 0.0f, 0.03f);
    drive(in, 0.15, 60);
    EXPECT_FLOAT_EQ(in.tilt(1.0f / 60).x, SdlInput::kKeyTilt);
}

TEST(InputTiltRamp, TravelPerSecondIsTheSameAtEveryFrameRate) {
    // A held key, a short tap and a release: the same distance at 30, 60, 144 and 240 Hz.
    struct Case {
        double hold, after;
    };
    const Case cases[] = {{1.0, 0.5}, {0.1, 0.5}, {1.0 / 30, 0.3}};
    for (const Case& c : cases) {
        float at60 = 0;
        for (int hz : {60, 30, 120, 240}) {
            SCOPED_TRACE(testing::Message() << "hold " << c.hold << " s at " << hz << " Hz");
            SdlInput in;
            key(in, SDL_SCANCODE_LEFT, true);
            float travel = drive(in, c.hold, hz).travel;
            key(in, SDL_SCANCODE_LEFT, false);
            travel += drive(in, c.after, hz).travel;
            if (hz == 60) at60 = travel;
            EXPECT_LT(travel, 0.0f);
            EXPECT_NEAR(travel, at60, 1e-3f * std::fabs(at60));
        }
    }
}

TEST(InputTiltRamp, ATapMovesTheCarLessThanALane) {
    // Lanes are about 1.3 units apart; a 0.1 s tap at 60 Hz used to move the car 1.05 units, now the
    // tilt eases up for 0.1 s and back down for as long: 0.7 units.
    SdlInput in;
    key(in, SDL_SCANCODE_RIGHT, true);
    float travel = drive(in, 0.1, 60).travel;
    key(in, SDL_SCANCODE_RIGHT, false);
    travel += drive(in, 0.5, 60).travel;
    EXPECT_NEAR(travel, 0.7f, 0.01f);
    // A held key still reaches the full 0.175 units per 60 Hz frame (10.5 units per second).
    key(in, SDL_SCANCODE_RIGHT, true);
    const Drive held = drive(in, 1.0, 60);
    EXPECT_FLOAT_EQ(kGain * held.last, 0.175f);
    EXPECT_GT(held.travel, 10.5f - 1.0f);
}

}  // namespace
}  // namespace vel::sdl

#endif
