#include "host/sdl/text_fit.h"

#include <vector>

namespace vel::sdl {

namespace {

using Line = std::vector<std::string_view>;

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

std::string joined(const Line& line) {
    std::string s;
    for (std::string_view w : line) {
        if (!s.empty()) s += ' ';
        s += w;
    }
    return s;
}

// Greedy lines of at most `width` (a word wider than that gets a line of its own).
std::vector<Line> wrap(const std::vector<std::string_view>& ws, int width,
                       const std::function<int(std::string_view)>& measure) {
    std::vector<Line> lines;
    Line line;
    for (std::string_view w : ws) {
        Line longer = line;
        longer.push_back(w);
        if (!line.empty() && measure(joined(longer)) > width) {
            lines.push_back(std::move(line));
            line = {w};
        } else {
            line = std::move(longer);
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

}  // namespace

TextFit fitText(std::string_view text, int width, const std::function<int(std::string_view)>& measure,
                float maxShrink) {
    TextFit fit;
    fit.text.assign(text);
    const int full = measure(text);
    if (width <= 0 || full <= width) return fit;
    if (static_cast<float>(full) * maxShrink <= static_cast<float>(width)) {
        fit.scale = static_cast<float>(width) / static_cast<float>(full);
        return fit;
    }
    const std::vector<std::string_view> ws = words(text);
    const size_t n = wrap(ws, width, measure).size();
    // The narrowest width that still needs no more lines: the lines come out about equally long.
    int lo = 1, hi = width;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (wrap(ws, mid, measure).size() <= n)
            hi = mid;
        else
            lo = mid + 1;
    }
    std::vector<Line> lines = wrap(ws, lo, measure);
    // A word alone on the last line takes the one before it along, where the two fit.
    if (lines.size() >= 2 && lines.back().size() == 1 && lines[lines.size() - 2].size() >= 2) {
        Line& before = lines[lines.size() - 2];
        Line last{before.back(), lines.back().front()};
        if (measure(joined(last)) <= width) {
            before.pop_back();
            lines.back() = std::move(last);
        }
    }
    fit.text.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) fit.text += '\n';
        fit.text += joined(lines[i]);
    }
    fit.lines = static_cast<int>(lines.size());
    return fit;
}

}  // namespace vel::sdl
