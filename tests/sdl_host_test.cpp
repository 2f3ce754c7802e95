// The SDL host's loop in a window of SDL's offscreen driver: a frame is drawn when something on it
// changed (in the same step as the input that changed it), not again when nothing did, again when a
// screenshot is due or the window lost its contents; a hidden window gets no frames and waits for
// events; the loop ends on the game's quit and on the quit flag a signal handler sets.
#ifdef VELMORA_HAVE_SDL

#include "host/sdl/sdl_host.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "engine/entity.h"
#include "host/sdl/sdl_window.h"
#include "runtime/engine.h"
#include "services/device/quit_signal.h"
#include "services/scene/ui.h"

namespace vel {
namespace {

struct HostFixture : ::testing::Test {
    Engine engine;
    sdl::Host host;
    Image* image = nullptr;
    Button* button = nullptr;
    std::filesystem::path shots;

    void SetUp() override {
        // A driver asked for by name is accepted even though nobody sees it.
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SDL_setenv("SDL_RENDER_DRIVER", "software", 1);
        // The window's framebuffer itself, not an OpenGL texture standing in for it: the offscreen
        // driver would start Mesa for that, whose unloaded libraries then read as leaks.
        SDL_setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        registerScene("test_host", [this](Scene& s) {
            Entity* canvas = s.createEntity("Canvas");
            canvas->addComponent<Canvas>();
            Entity* e = s.createEntity("Everything", canvas);
            layout(*e, {0, 0}, {1, 1}, {0, 0}, {0, 0});
            image = e->addComponent<Image>();
            button = e->addComponent<Button>();
        });
    }
    void TearDown() override {
        host.detach(engine);
        if (!shots.empty()) std::filesystem::remove_all(shots);
    }
    void open(int screenshotEvery = 0) {
        sdl::HostOptions o;
        o.windowWidth = 270, o.windowHeight = 480;
        o.mute = true;
        if (screenshotEvery) {
            shots = std::filesystem::temp_directory_path() /
                    ("velmora_host_test_" + std::to_string(SDL_GetPerformanceCounter()));
            o.screenshotEvery = screenshotEvery;
            o.screenshotDir = shots;
        }
        std::string error;
        ASSERT_TRUE(host.openWindow(o, error)) << error;
        host.attach(engine);
        engine.loadSceneNow("test_host");
    }
    // One step of the loop; `change` runs just before the engine's frame.
    bool step(const std::function<void()>& change = {}) {
        return host.step(engine, 1.0f / 60, [&](Engine& e, float dt, const sdl::FrameInput&) {
            if (change) change();
            e.frame(dt);
        });
    }
    void push(const SDL_Event& ev) {
        SDL_Event copy = ev;
        ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
    }
    void pushWindowEvent(Uint8 what) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = what;
        ev.window.windowID = SDL_GetWindowID(host.window().window());
        push(ev);
    }
};

TEST_F(HostFixture, OnlyAFrameThatChangedIsDrawn) {
    open();
    ASSERT_TRUE(step());
    EXPECT_EQ(host.presents(), 1u);  // the first frame always
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(step());
    EXPECT_EQ(host.presents(), 1u);
    EXPECT_EQ(host.unchanged(), 5u);
    ASSERT_TRUE(step([&] { image->color = Color{0, 1, 0, 1}; }));
    EXPECT_EQ(host.presents(), 2u) << "a change is drawn in the step that made it";
    ASSERT_TRUE(step());
    EXPECT_EQ(host.presents(), 2u);
}

TEST_F(HostFixture, InputThatChangesTheFrameIsDrawnInTheSameStep) {
    open();
    ASSERT_TRUE(step());
    ASSERT_TRUE(step());
    ASSERT_EQ(host.presents(), 1u);
    SDL_Event ev{};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.state = SDL_PRESSED;
    ev.button.windowID = SDL_GetWindowID(host.window().window());
    ev.button.x = 135, ev.button.y = 240;
    push(ev);
    ASSERT_TRUE(step());
    EXPECT_TRUE(button->pressed);
    EXPECT_EQ(host.presents(), 2u) << "the pressed button shows in the step that took the press";
}

TEST_F(HostFixture, AScreenshotOrALostWindowRedrawsAnUnchangedFrame) {
    open(2);
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(step());
    EXPECT_EQ(host.screenshotsWritten(), 3);
    EXPECT_EQ(host.presents(), 4u);  // the first frame, and the three with a screenshot
    const uint64_t before = host.presents();
    pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    ASSERT_TRUE(step());  // an odd frame: no screenshot due
    EXPECT_EQ(host.presents(), before + 1);
    EXPECT_TRUE(host.lastError().empty()) << host.lastError();
}

TEST_F(HostFixture, AHiddenWindowGetsNoFramesAndWaitsForEvents) {
    open();
    ASSERT_TRUE(step());
    SDL_HideWindow(host.window().window());
    ASSERT_TRUE(step([&] { image->color = Color{0, 0, 1, 1}; }));
    EXPECT_TRUE(host.hidden());
    EXPECT_EQ(host.presents(), 1u) << "nobody would see it";
    // wait() blocks in the event queue until the window is back or the loop ends; a quit ends it.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    host.wait(engine);
    EXPECT_FALSE(step());
}

// The desktop loop itself: once the window is hidden it runs no frames at all (nothing to show, and
// nothing for a recording to fill up with) until the loop is ended from outside.
TEST_F(HostFixture, TheDesktopLoopRunsNoFramesWhileTheWindowIsHidden) {
    // Frames run by the loop while hidden, the window hidden in the third and the loop ended 0.3 s later.
    auto hiddenFrames = [this] {
        open();
        int frames = 0, hidden = 0;
        std::thread closer;
        host.run(
            engine,
            [&](Engine& e, float dt, const sdl::FrameInput&) {
                ++frames;
                if (host.hidden()) ++hidden;
                e.frame(dt);
                if (frames != 3) return;
                SDL_HideWindow(host.window().window());
                closer = std::thread([] {
                    SDL_Delay(300);
                    SDL_Event quit{};
                    quit.type = SDL_QUIT;
                    SDL_PushEvent(&quit);
                });
            },
            [] {});
        if (closer.joinable()) closer.join();
        return hidden;
    };
    EXPECT_EQ(hiddenFrames(), 0);
}

TEST_F(HostFixture, AWindowShownAgainShowsTheFrameAtOnce) {
    open();
    ASSERT_TRUE(step());
    SDL_HideWindow(host.window().window());
    ASSERT_TRUE(step([&] { image->color = Color{0, 0, 1, 1}; }));
    SDL_ShowWindow(host.window().window());
    host.wait(engine);  // returns: the window is visible
    ASSERT_TRUE(step());
    EXPECT_EQ(host.presents(), 2u);
}

TEST_F(HostFixture, TheLoopEndsWhenTheGameQuits) {
    open();
    ASSERT_TRUE(step());
    EXPECT_FALSE(step([&] { engine.app.quit(); }));
    EXPECT_FALSE(step());
}

TEST_F(HostFixture, TheLoopEndsOnATerminationSignal) {
    // A signal's request is for the whole process and never forgotten: raise it in a child.
    EXPECT_EXIT(
        {
            installQuitSignals();
            open();
            if (!step()) std::exit(2);
            std::raise(SIGTERM);
            std::exit(step() ? 3 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vel

#endif  // VELMORA_HAVE_SDL
