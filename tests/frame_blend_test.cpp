// The composed frame's row blending: four or eight pixels at a time (whatever the CPU has) gives the
// pixels that blending them one by one gives, for every length of row and mix of clear, solid and
// see-through pixels.
#include "host/sdl/frame_blend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace vel {
namespace {

using sdl::over;
using sdl::tinted;

// Straight-alpha pixels whose alphas come in runs of clear, solid and anything (the vector paths skip
// all-clear and copy all-solid groups).
std::vector<uint32_t> pixels(std::mt19937& rng, int n) {
    std::vector<uint32_t> out(static_cast<size_t>(n));
    int kind = 0, left = 0;
    for (uint32_t& p : out) {
        if (left-- <= 0) kind = static_cast<int>(rng() % 3), left = static_cast<int>(rng() % 12);
        const uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : rng() & 0xff;
        p = (a << 24) | (rng() & 0xffffff);
    }
    return out;
}

std::vector<uint32_t> frame(std::mt19937& rng, int n) {
    std::vector<uint32_t> out(static_cast<size_t>(n));
    for (uint32_t& p : out) p = 0xff000000u | (rng() & 0xffffff);
    return out;
}

TEST(FrameBlend, RowsAtATimeGiveThePixelsOneAtATimeGives) {
    std::mt19937 rng(18);
    const uint32_t tints[] = {0xffffffffu, 0x80ffffffu, 0xeb0f121eu, 0x00ffffffu, 0xff336699u, 0x01020304u};
    for (int n = 0; n <= 41; ++n) {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(testing::Message() << "row of " << n << ", round " << round);
            const std::vector<uint32_t> s = pixels(rng, n), d0 = frame(rng, n);

            std::vector<uint32_t> d = d0, want = d0;
            sdl::blendRow(d.data(), s.data(), n);
            for (int i = 0; i < n; ++i) {
                const uint32_t a = s[static_cast<size_t>(i)] >> 24;
                if (a == 255)
                    want[static_cast<size_t>(i)] = s[static_cast<size_t>(i)];
                else if (a)
                    want[static_cast<size_t>(i)] =
                        over(s[static_cast<size_t>(i)], d0[static_cast<size_t>(i)]);
            }
            ASSERT_EQ(d, want) << "blendRow";

            const uint32_t tint = tints[static_cast<size_t>(round) % std::size(tints)];
            d = d0, want = d0;
            sdl::blendRowTinted(d.data(), s.data(), n, tint);
            for (int i = 0; i < n; ++i) {
                if (!(s[static_cast<size_t>(i)] >> 24)) continue;
                const uint32_t p = tinted(s[static_cast<size_t>(i)], tint);
                // A tinted pixel gone clear leaves the frame as it was (alpha 255 kept).
                want[static_cast<size_t>(i)] = (p >> 24) == 255 ? p : over(p, d0[static_cast<size_t>(i)]);
            }
            ASSERT_EQ(d, want) << "blendRowTinted, tint " << std::hex << tint;

            const uint32_t colour = s.empty() ? 0x80406080u : (s[0] | 0x01000000u);
            d = d0, want = d0;
            sdl::fillRow(d.data(), n, colour);
            for (int i = 0; i < n; ++i)
                want[static_cast<size_t>(i)] = over(colour, d0[static_cast<size_t>(i)]);
            ASSERT_EQ(d, want) << "fillRow, colour " << std::hex << colour;
        }
    }
}

}  // namespace
}  // namespace vel
