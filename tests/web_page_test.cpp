// The browser page's readings as the game takes them: device motion as tilt, CSS safe-area insets as the
// screen's safe area. Both are plain conversions, compiled and checked in the native build too.
#ifdef VELMORA_HAVE_SDL

#include "host/sdl/web_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vel::sdl {
namespace {

constexpr double kG = 9.80665;

struct MotionCase {
    const char* what;
    double x, y, z;
    bool ios;
    Vec3 want;
};

TEST(WebPage, DeviceMotionBecomesTheGamesTilt) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const MotionCase cases[] = {
        // W3C axes (Android browsers): upright in portrait reads +g on y, leaning right reads -x.
        {"upright", 0, kG, 0, false, {0, -1, 0}},
        {"leaning right", -0.5 * kG, kG, 0, false, {0.5f, -1, 0}},
        {"leaning left", 0.5 * kG, kG, 0, false, {-0.5f, -1, 0}},
        {"flat on its back", 0, 0, kG, false, {0, 0, -1}},
        // iOS reports the same pose with every sign turned.
        {"iOS upright", 0, -kG, 0, true, {0, -1, 0}},
        {"iOS leaning right", 0.5 * kG, -kG, 0, true, {0.5f, -1, 0}},
        // A broken reading never reaches the car as a huge or missing number.
        {"shaken hard", -100 * kG, 100 * kG, 0, false, {4, -4, 0}},
        {"no numbers", nan, inf, -inf, false, {0, 0, 0}},
    };
    for (const MotionCase& c : cases) {
        const Vec3 t = tiltFromDeviceMotion(c.x, c.y, c.z, c.ios);
        EXPECT_NEAR(t.x, c.want.x, 1e-5) << c.what;
        EXPECT_NEAR(t.y, c.want.y, 1e-5) << c.what;
        EXPECT_NEAR(t.z, c.want.z, 1e-5) << c.what;
    }
}

struct InsetCase {
    const char* what;
    float w, h, top, right, bottom, left;
    Rect want;
};

TEST(WebPage, SafeAreaInsetsBecomeTheCanvasSafeArea) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Rect full{0, 0, 1080, 1920};
    const InsetCase cases[] = {
        {"no insets", 540, 960, 0, 0, 0, 0, full},
        // 540 CSS pixels across the 1080-wide canvas: each CSS pixel is two canvas units.
        {"notch on top", 540, 960, 44, 0, 0, 0, {0, 0, 1080, 1832}},
        {"home bar below", 540, 960, 0, 0, 34, 0, {0, 68, 1080, 1852}},
        {"rounded sides", 540, 960, 0, 10, 0, 20, {40, 0, 1020, 1920}},
        // A desktop window letterboxes the canvas: insets inside the bars leave it whole.
        {"wide window, insets in the bars", 1920, 1080, 0, 30, 0, 30, full},
        {"wide window, notch over the picture", 1920, 1080, 54, 0, 0, 0, {0, 0, 1080, 1824}},
        // Nonsense from the page: an empty area rather than a negative one, or the whole canvas.
        {"insets larger than the page", 540, 960, 600, 0, 600, 0, {0, 1200, 1080, 0}},
        {"negative and missing insets", 540, 960, -20, nan, 0, -5, full},
        {"no size yet", 0, 0, 44, 0, 0, 0, full},
        {"size not a number", nan, 960, 44, 0, 0, 0, full},
    };
    for (const InsetCase& c : cases) {
        const Rect r = safeAreaFromInsets(c.w, c.h, c.top, c.right, c.bottom, c.left);
        EXPECT_NEAR(r.x, c.want.x, 0.01) << c.what;
        EXPECT_NEAR(r.y, c.want.y, 0.01) << c.what;
        EXPECT_NEAR(r.width, c.want.width, 0.01) << c.what;
        EXPECT_NEAR(r.height, c.want.height, 0.01) << c.what;
    }
}

}  // namespace
}  // namespace vel::sdl

#endif  // VELMORA_HAVE_SDL
