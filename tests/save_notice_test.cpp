// The player's line for a save that failed: each distinct fault shown once for a few seconds, drawn at
// the bottom of the screen over the game.
#ifdef VELMORA_HAVE_SDL

#include "host/sdl/save_notice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/sdl/sdl_draw.h"
#include "runtime/engine.h"

namespace vel::sdl {
namespace {

TEST(SaveNotice, EachFaultIsShownOnceForAFewSeconds) {
    const std::string full =
        "velmora: cannot write the save file \"/d/save.dat\": writing \"/d/save.dat.tmp\": "
        "No space left on device";
    const std::string ro =
        "velmora: cannot write the save file \"/d/save.dat\": cannot create "
        "\"/d/save.dat.tmp\": Read-only file system";
    struct Step {
        double at;
        const std::string* fault;  // null: saving works
        const char* shows;
    };
    const Step steps[] = {
        {0, nullptr, ""},
        {1, &full, "Progress not saved: No space left on device"},
        {1 + SaveNotice::kSeconds - 0.1, &full, "Progress not saved: No space left on device"},
        {1 + SaveNotice::kSeconds, &full, ""},  // gone, and not shown again while the fault lasts
        {30, &full, ""},
        {31, &ro, "Progress not saved: Read-only file system"},  // a different fault is shown
        {40, nullptr, ""},
        {41, &ro, "Progress not saved: Read-only file system"},  // it came back after saving worked
    };
    SaveNotice n;
    for (const Step& s : steps) {
        n.update(s.fault ? *s.fault : std::string(), s.at);
        EXPECT_EQ(n.text(), s.shows) << "at " << s.at;
    }
}

TEST(SaveNotice, IsDrawnAtTheBottomOverTheGame) {
    Engine engine;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    {
        Drawer drawer(renderer);
        const uint64_t plain = drawer.signature(engine, 540, 960);
        drawer.setNotice("Progress not saved: No space left on device");
        EXPECT_NE(drawer.signature(engine, 540, 960), plain);  // the frame is drawn again for it
        drawer.draw(engine, 540, 960);
        SDL_RenderFlush(renderer);
        EXPECT_GT(drawer.stats().texts, 0);
        // Something lit in the bottom strip, nothing above it.
        auto lit = [&](int y0, int y1) {
            int n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < 540; ++x)
                    n += (static_cast<const Uint32*>(surface->pixels)[y * (surface->pitch / 4) + x] &
                          0xffffff) != 0;
            return n;
        };
        EXPECT_GT(lit(960 - 32, 960), 50);
        EXPECT_EQ(lit(0, 960 - 40), 0);
        drawer.setNotice("");
        EXPECT_EQ(drawer.signature(engine, 540, 960), plain);
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

}  // namespace
}  // namespace vel::sdl

#endif
