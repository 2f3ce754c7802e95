// The desktop's stand-ins for a phone, fed with synthesised SDL events: steering keys tilt, the mouse is
// a finger with the phases a touch screen gives, Escape and Backspace are the back key, and losing the
// window's focus lets go of everything held.
#ifdef VELMORA_HAVE_SDL

#include "host/sdl/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace vel::sdl {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A 540x960 window shows the 1080x1920 canvas at half size.
struct InputFixture : ::testing::Test {
    SdlInput in;
    Letterbox lb = Letterbox::fit(540, 960);

    void send(const SDL_Event& ev) { in.handle(ev, lb, nullptr); }
    void key(SDL_Scancode sc, bool down, bool repeat = false) {
        SDL_Event ev{};
        ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        ev.key.keysym.scancode = sc;
        ev.key.repeat = repeat ? 1 : 0;
        send(ev);
    }
    void button(bool down, int x, int y, Uint8 which = SDL_BUTTON_LEFT, Uint32 mouse = 0) {
        SDL_Event ev{};
        ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        ev.button.button = which;
        ev.button.which = mouse;
        ev.button.x = x;
        ev.button.y = y;
        send(ev);
    }
    void motion(int x, int y, Uint32 mouse = 0) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEMOTION;
        ev.motion.which = mouse;
        ev.motion.x = x;
        ev.motion.y = y;
        send(ev);
    }
    void focusLost() {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        send(ev);
    }
    // The touches of one frame; the frame's one-shot flags are cleared after it.
    std::vector<Touch> frame() {
        Touch t[Input::kMaxTouches];
        const int n = in.takeTouches(t, Input::kMaxTouches);
        in.endFrame();
        return std::vector<Touch>(t, t + n);
    }
    // The tilt once the keys' ease has settled.
    float settledTilt() {
        float x = 0;
        for (int i = 0; i < 30; ++i) x = in.tilt(kFrame).x;
        return x;
    }
};

TEST_F(InputFixture, ArrowsAndADTiltTheCarTheirWay) {
    struct Case {
        const char* name;
        std::vector<SDL_Scancode> held;
        float tilt;
    };
    const Case cases[] = {
        {"left arrow", {SDL_SCANCODE_LEFT}, -SdlInput::kKeyTilt},
        {"A", {SDL_SCANCODE_A}, -SdlInput::kKeyTilt},
        {"right arrow", {SDL_SCANCODE_RIGHT}, SdlInput::kKeyTilt},
        {"D", {SDL_SCANCODE_D}, SdlInput::kKeyTilt},
        {"both ways at once", {SDL_SCANCODE_LEFT, SDL_SCANCODE_D}, 0},
        {"another key", {SDL_SCANCODE_W}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (SDL_Scancode sc : c.held) key(sc, true);
        EXPECT_FLOAT_EQ(settledTilt(), c.tilt);
        for (SDL_Scancode sc : c.held) key(sc, false);
        EXPECT_FLOAT_EQ(settledTilt(), 0.0f);  // let go: level again
    }
}

TEST_F(InputFixture, TwoKeysForOneSideSteerWhileEitherIsHeld) {
    key(SDL_SCANCODE_A, true);
    key(SDL_SCANCODE_LEFT, true);
    key(SDL_SCANCODE_LEFT, false);
    EXPECT_FLOAT_EQ(settledTilt(), -SdlInput::kKeyTilt);  // A is still down
    key(SDL_SCANCODE_D, true);
    key(SDL_SCANCODE_RIGHT, true);
    key(SDL_SCANCODE_D, false);
    key(SDL_SCANCODE_A, false);
    EXPECT_FLOAT_EQ(settledTilt(), SdlInput::kKeyTilt);  // the right arrow is still down
    key(SDL_SCANCODE_RIGHT, false);
    EXPECT_FLOAT_EQ(settledTilt(), 0.0f);
}

TEST_F(InputFixture, TheMouseIsAFingerWithTouchPhases) {
    EXPECT_TRUE(frame().empty());
    motion(100, 100);  // moving with no button held touches nothing
    EXPECT_TRUE(frame().empty());

    button(true, 270, 480);  // the middle of the window: the middle of the canvas
    std::vector<Touch> t = frame();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(t[0].position.x, 540);
    EXPECT_FLOAT_EQ(t[0].position.y, 960);
    const int id = t[0].fingerId;

    t = frame();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].phase, TouchPhase::Stationary);

    motion(300, 240);  // right and up: canvas y grows upwards
    t = frame();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].phase, TouchPhase::Moved);
    EXPECT_EQ(t[0].fingerId, id);
    EXPECT_FLOAT_EQ(t[0].position.x, 600);
    EXPECT_FLOAT_EQ(t[0].position.y, 1440);

    button(false, 310, 240);
    t = frame();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].phase, TouchPhase::Ended);
    EXPECT_FLOAT_EQ(t[0].position.x, 620);  // where it was let go
    EXPECT_TRUE(frame().empty());
}

TEST_F(InputFixture, ATapWithinOneFrameBeginsThenEnds) {
    button(true, 135, 240);
    button(false, 135, 240);
    std::vector<Touch> t = frame();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].phase, TouchPhase::Began);
    t = frame();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].phase, TouchPhase::Ended);
    EXPECT_FLOAT_EQ(t[0].position.x, 270);
    EXPECT_FLOAT_EQ(t[0].position.y, 1440);
    EXPECT_TRUE(frame().empty());
}

TEST_F(InputFixture, OtherButtonsAndMouseEventsMadeFromTouchesAreNoFinger) {
    button(true, 100, 100, SDL_BUTTON_RIGHT);
    button(true, 100, 100, SDL_BUTTON_MIDDLE);
    // SDL copies a real touch as mouse events too; the touch itself arrives as finger events.
    button(true, 100, 100, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    EXPECT_TRUE(frame().empty());
}

TEST_F(InputFixture, EscapeAndBackspaceAreTheBackKey) {
    bool down = false, up = false;
    for (SDL_Scancode sc : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_AC_BACK}) {
        SCOPED_TRACE(SDL_GetScancodeName(sc));
        key(sc, true);
        EXPECT_TRUE(in.takeBack(down, up));
        EXPECT_TRUE(down);
        EXPECT_FALSE(up);
        EXPECT_FALSE(in.takeBack(down, up));  // once per press
        key(sc, true, true);                  // the key's auto-repeat is no new press
        EXPECT_FALSE(in.takeBack(down, up));
        key(sc, false);
        EXPECT_TRUE(in.takeBack(down, up));
        EXPECT_TRUE(up);
        EXPECT_FALSE(down);
        EXPECT_FALSE(in.takeBack(down, up));
    }
    key(SDL_SCANCODE_SPACE, true);
    key(SDL_SCANCODE_SPACE, false);
    EXPECT_FALSE(in.takeBack(down, up));
}

// What comes between ticks reaches the ticks after it: each tick takes the input that came since the
// one before, a press shorter than a tick is never lost, and nothing is taken twice. A row is the
// events before each tick ('D'/'U' the back key, 'd'/'u' the mouse button, 'l'/'L' the left arrow down
// and up, '.' nothing: a displayed frame that ran no tick leaves its events for the next one), and what
// each tick gets (back: D, U or -; touch phase: B began, M moved, S stationary, E ended, - none; left
// arrow: < steering left, - not).
TEST_F(InputFixture, EachTickTakesWhatCameSinceTheLastOne) {
    struct Case {
        const char* what;
        std::vector<const char*> events;  // per tick
        std::vector<const char*> ticks;   // back, touch, steering per tick
    };
    const Case cases[] = {
        {"a back press and release between two ticks: down in one, up in the next",
         {"DU", "", ""},
         {"D--", "U--", "---"}},
        {"two presses between two ticks: each seen once, in order",
         {"DUDU", "", "", ""},
         {"D--", "U--", "D--", "U--"}},
        {"a tap between two ticks: began, then ended", {"du", "", ""}, {"-B-", "-E-", "---"}},
        {"a press held over ticks", {"d", "", "u", ""}, {"-B-", "-S-", "-E-", "---"}},
        {"a steering tap shorter than a tick still steers (and eases back)",
         {"lL", "", ""},
         {"--<", "--<", "---"}},
        {"nothing waiting", {"", ""}, {"---", "---"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.events.size(), c.ticks.size());
        for (size_t t = 0; t < c.events.size(); ++t) {
            for (const char* e = c.events[t]; *e; ++e) {
                switch (*e) {
                    case 'D':
                        key(SDL_SCANCODE_ESCAPE, true);
                        break;
                    case 'U':
                        key(SDL_SCANCODE_ESCAPE, false);
                        break;
                    case 'd':
                        button(true, 100, 100);
                        break;
                    case 'u':
                        button(false, 100, 100);
                        break;
                    case 'l':
                        key(SDL_SCANCODE_LEFT, true);
                        break;
                    case 'L':
                        key(SDL_SCANCODE_LEFT, false);
                        break;
                }
            }
            bool down = false, up = false;
            in.takeBack(down, up);
            const std::vector<Touch> touches = frame();
            const float tilt = in.tilt(kFrame).x;
            std::string got;
            got += down ? 'D' : up ? 'U' : '-';
            got += touches.empty() ? '-' : "BMSEC"[static_cast<int>(touches[0].phase)];
            got += tilt < 0 ? '<' : '-';
            EXPECT_EQ(got, c.ticks[t]) << "tick " << t;
        }
        // Everything let go and taken, for the next case.
        key(SDL_SCANCODE_ESCAPE, false);
        button(false, 100, 100);
        key(SDL_SCANCODE_LEFT, false);
        for (int i = 0; i < 60; ++i) {
            bool down = false, up = false;
            in.takeBack(down, up);
            frame();
            in.tilt(kFrame);
        }
    }
}

TEST_F(InputFixture, LosingFocusLetsGoOfTheMouseAndTheKeys) {
    button(true, 270, 480);
    ASSERT_EQ(frame().size(), 1u);  // Began
    key(SDL_SCANCODE_LEFT, true);
    EXPECT_FLOAT_EQ(settledTilt(), -SdlInput::kKeyTilt);

    focusLost();
    EXPECT_TRUE(in.focusLost);
    std::vector<Touch> t = frame();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].phase, TouchPhase::Canceled);
    EXPECT_FALSE(in.focusLost);  // said for one frame
    EXPECT_FLOAT_EQ(settledTilt(), 0.0f);

    // The button let go elsewhere and motion after the loss add nothing; a new press is a new touch.
    motion(200, 200);
    button(false, 200, 200);
    EXPECT_TRUE(frame().empty());
    button(true, 270, 480);
    t = frame();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].phase, TouchPhase::Began);
}

}  // namespace
}  // namespace vel::sdl

#endif  // VELMORA_HAVE_SDL
