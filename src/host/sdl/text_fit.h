// How a one-paragraph label fits the width of its box: on one line when it does; a little smaller, still
// on one line, when it is only a few per cent too wide; otherwise on as few lines as wrapping needs, with
// the words spread evenly over them, so that no word is left alone on a line of its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vel::sdl {

struct TextFit {
    float scale = 1;   // of the font size: below 1 the label is drawn that much smaller, on one line
    std::string text;  // the label with a line break wherever a new line starts
    int lines = 1;
};

// `measure` gives the width of a piece of text at the full size; `maxShrink` is the smallest scale used
// to keep a label on one line.
TextFit fitText(std::string_view text, int width, const std::function<int(std::string_view)>& measure,
                float maxShrink = 0.85f);

}  // namespace vel::sdl
