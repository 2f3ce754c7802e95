// Labels fitted to the width of their box: one line when they fit, a little smaller when they nearly do,
// else spread evenly over lines with no word left alone on the last one.
#ifdef VELMORA_HAVE_SDL

#include "host/sdl/text_fit.h"

#include <gtest/gtest.h>

namespace vel::sdl {
namespace {

// Every character 10 units wide.
int tenEach(std::string_view t) {
    return static_cast<int>(t.size()) * 10;
}

TEST(TextFit, LabelsFitTheirBoxWithoutALonelyWord) {
    struct Case {
        const char* text;
        int width;
        float maxShrink;
        float scale;  // expected
        const char* lines;
    } cases[] = {
        {"TOTALITY POINTS", 200, 0.85f, 1, "TOTALITY POINTS"},             // fits
        {"TOTALITY POINTS", 150, 0.85f, 1, "TOTALITY POINTS"},             // exactly
        {"TOTALITY POINTS", 140, 0.85f, 140.0f / 150, "TOTALITY POINTS"},  // nearly: a little smaller
        // Greedy wrapping would leave "RETRY" alone; the words go evenly over two lines instead.
        {"AN AD WILL BE SHOWN ON THE NEXT RETRY", 320, 1, 1, "AN AD WILL BE SHOWN\nON THE NEXT RETRY"},
        {"AN AD WILL BE SHOWN ON THE NEXT RETRY", 330, 0.85f, 330.0f / 370,
         "AN AD WILL BE SHOWN ON THE NEXT RETRY"},
        // Three lines, the last word taking its neighbour along.
        {"ONE TWO THREE FOUR FIVE SIX SEVEN", 130, 1, 1, "ONE TWO THREE\nFOUR FIVE\nSIX SEVEN"},
        // A word wider than the box keeps a line of its own.
        {"SUPERCALIFRAGILISTIC GO", 100, 1, 1, "SUPERCALIFRAGILISTIC\nGO"},
        {"A  B", 20, 1, 1, "A\nB"},  // doubled spaces are one break
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width));
        const TextFit f = fitText(c.text, c.width, tenEach, c.maxShrink);
        EXPECT_FLOAT_EQ(f.scale, c.scale);
        EXPECT_EQ(f.text, c.lines);
        int lines = 1;
        for (const char* p = c.lines; *p; ++p) lines += *p == '\n';
        EXPECT_EQ(f.lines, lines);
    }
}

}  // namespace
}  // namespace vel::sdl

#endif
