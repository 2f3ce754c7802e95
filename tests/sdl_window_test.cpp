// The SDL host's window picks its renderer by what would draw it: OpenGL run on the CPU is recognised by
// its renderer string and replaced by the software renderer (frames composed by the game itself), unless
// a renderer is asked for by name.
#ifdef VELMORA_HAVE_SDL

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "host/sdl/sdl_blit.h"
#include "host/sdl/sdl_rasteriser.h"
#include "host/sdl/sdl_window.h"

namespace vel {
namespace {

TEST(PlayerWindow, CpuRasterisersAreToldFromGpus) {
    struct Case {
        const char* renderer;
        bool cpu;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Google SwiftShader", true},
        {"SwiftShader Device (Subzero) (0x0000C0DE)", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        {"LLVMPIPE", true},
        // GPUs, some of whose drivers are built with LLVM too.
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"Apple M1", false},
        {"D3D12 (NVIDIA GeForce RTX 3060)", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(sdl::isCpuRasteriser(c.renderer), c.cpu) << c.renderer;
}

// Sets an environment variable for one test and puts back what was there.
struct ScopedEnv {
    std::string name;
    std::optional<std::string> old;
    ScopedEnv(const char* n, const char* value) : name(n) {
        if (const char* v = std::getenv(n)) old = v;
        if (value)
            SDL_setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~ScopedEnv() {
        if (old)
            SDL_setenv(name.c_str(), old->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

struct WindowFixture : ::testing::Test {
    ScopedEnv video{"SDL_VIDEODRIVER", "offscreen"};
    ScopedEnv render{"SDL_RENDER_DRIVER", nullptr};
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
    static sdl::WindowOptions options(bool avoid) {
        sdl::WindowOptions o;
        o.width = 180, o.height = 320;
        o.avoidCpuOpenGl = avoid;
        return o;
    }
};

// For tests that start OpenGL: what the system's driver allocates and never frees is its own.
struct DriverAllocationsIgnored {
#if defined(__SANITIZE_ADDRESS__)
    DriverAllocationsIgnored() {
        __lsan_disable();
    }
    ~DriverAllocationsIgnored() {
        __lsan_enable();
    }
#endif
};
struct OpenGlWindowFixture : WindowFixture {
    DriverAllocationsIgnored ignored;
};

TEST_F(OpenGlWindowFixture, OpenGlOnTheCpuGivesWayToTheSoftwareRenderer) {
    std::string rasteriser;
    {
        sdl::Window plain;
        std::string error;
        ASSERT_TRUE(plain.open(options(false), error)) << error;
        rasteriser = plain.rasteriser();
        EXPECT_FALSE(plain.cpuComposed());
    }
    if (!sdl::isCpuRasteriser(rasteriser))
        GTEST_SKIP() << "OpenGL here is not run on the CPU (\"" << rasteriser << "\")";
    sdl::Window w;
    std::string error;
    ASSERT_TRUE(w.open(options(true), error)) << error;
    EXPECT_TRUE(w.cpuComposed());
    EXPECT_TRUE(w.software());
    EXPECT_EQ(w.rendererName(), "software");
    EXPECT_EQ(w.rasteriser(), rasteriser);
    EXPECT_TRUE((SDL_GetWindowFlags(w.window()) & SDL_WINDOW_SHOWN) != 0) << "the window shows once settled";
    int ow = 0, oh = 0;
    w.outputSize(ow, oh);
    EXPECT_GT(ow, 0);
    EXPECT_GT(oh, 0);
}

TEST_F(OpenGlWindowFixture, ARendererAskedForByNameIsKept) {
    std::string name, error;
    {
        sdl::Window probe;
        ASSERT_TRUE(probe.open(options(false), error)) << error;
        name = probe.rendererName();
    }
    if (name == "software") GTEST_SKIP() << "no other renderer starts here";
    ScopedEnv asked{"SDL_RENDER_DRIVER", name.c_str()};
    sdl::Window w;
    ASSERT_TRUE(w.open(options(true), error)) << error;
    EXPECT_EQ(w.rendererName(), name);
    EXPECT_FALSE(w.cpuComposed());
}

// On the software renderer a composed frame is made in the window's own framebuffer (no copy on its
// way out), and what is shown is that frame; at a size the framebuffer does not have, it goes through a
// texture as before.
TEST_F(WindowFixture, ComposedFramesAreMadeInTheWindowsFramebuffer) {
    ScopedEnv asked{"SDL_RENDER_DRIVER", "software"};
    sdl::Window w;
    std::string error;
    ASSERT_TRUE(w.open(options(true), error)) << error;
    ASSERT_TRUE(w.software());
    int ow = 0, oh = 0;
    w.outputSize(ow, oh);
    sdl::Blitter blit(w.renderer(), true);
    struct Case {
        int w, h;
        bool inWindow;
        Color colour;
    };
    for (const Case& c : {Case{ow, oh, true, Color::red()}, Case{ow / 2, oh / 2, false, Color{0, 0, 1, 1}},
                          Case{ow, oh, true, Color{0, 1, 0, 1}}}) {
        SCOPED_TRACE(c.w);
        blit.begin(c.w, c.h, Color::black());
        blit.fill({0, 0, static_cast<float>(c.w), static_cast<float>(c.h)}, c.colour);
        EXPECT_EQ(blit.composesInWindow(), c.inWindow);
        blit.end();
        SDL_RenderPresent(w.renderer());
        Uint32 px = 0;
        const SDL_Rect one{1, 1, 1, 1};
        ASSERT_EQ(SDL_RenderReadPixels(w.renderer(), &one, SDL_PIXELFORMAT_ARGB8888, &px, 4), 0)
            << SDL_GetError();
        EXPECT_EQ(px & 0xffffffu, 0xffffffu & ((static_cast<Uint32>(c.colour.r * 255) << 16) |
                                               (static_cast<Uint32>(c.colour.g * 255) << 8) |
                                               static_cast<Uint32>(c.colour.b * 255)));
    }
}

#ifdef __linux__
// The process's mappings of an OpenGL driver (Mesa's drivers and their EGL/GLX front ends).
int openGlDriverMappings() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    int n = 0;
    while (std::getline(maps, line))
        for (const char* lib : {"_dri.so", "libEGL_mesa", "libGLX_mesa", "libgallium"})
            if (line.find(lib) != std::string::npos) ++n;
    return n;
}

// The software renderer draws into the window's framebuffer without SDL first trying OpenGL to decide
// where that framebuffer lives (which loads the whole driver, tens of megabytes, and never unloads it).
TEST_F(WindowFixture, TheSoftwareRendererLoadsNoOpenGlDriver) {
    ASSERT_EQ(openGlDriverMappings(), 0) << "loaded before the test";
    ScopedEnv asked{"SDL_RENDER_DRIVER", "software"};
    sdl::Window w;
    std::string error;
    ASSERT_TRUE(w.open(options(true), error)) << error;
    ASSERT_TRUE(w.software());
    EXPECT_EQ(openGlDriverMappings(), 0);
}
#endif

}  // namespace
}  // namespace vel

#endif  // VELMORA_HAVE_SDL
