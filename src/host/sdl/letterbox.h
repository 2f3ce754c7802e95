// Where the portrait canvas sits in the window: the largest 1080x1920 rectangle that fits, centred, drawn
// at the window's real pixel resolution so that everything stays crisp at any size and on high-DPI screens.
#pragma once

#include <algorithm>

#include "engine/math.h"

namespace vel::sdl {

struct Letterbox {
    static constexpr float kCanvasW = 1080, kCanvasH = 1920;

    int outW = 1080, outH = 1920;  // drawable size in pixels
    float x = 0, y = 0;            // top-left of the canvas in drawable pixels
    float scale = 1;               // drawable pixels per canvas unit

    // Fits the canvas into a drawable of `w` x `h` pixels.
    static Letterbox fit(int w, int h) {
        Letterbox l;
        l.outW = std::max(1, w), l.outH = std::max(1, h);
        l.scale = std::min(static_cast<float>(l.outW) / kCanvasW, static_cast<float>(l.outH) / kCanvasH);
        l.x = (static_cast<float>(l.outW) - kCanvasW * l.scale) * 0.5f;
        l.y = (static_cast<float>(l.outH) - kCanvasH * l.scale) * 0.5f;
        return l;
    }
    // Canvas point (origin lower-left, y up) to drawable pixels (origin top-left, y down).
    Vec2 toPixels(Vec2 c) const { return {x + c.x * scale, y + (kCanvasH - c.y) * scale}; }
    // Drawable pixels to a canvas point.
    Vec2 toCanvas(Vec2 p) const { return {(p.x - x) / scale, kCanvasH - (p.y - y) / scale}; }
    // A canvas rectangle as drawable pixels: x, y of the top-left corner, width, height.
    Rect toPixelRect(const Rect& r) const {
        return {x + r.x * scale, y + (kCanvasH - r.y - r.height) * scale, r.width * scale, r.height * scale};
    }
    // The canvas area in drawable pixels (top-left origin).
    Rect viewport() const { return {x, y, kCanvasW * scale, kCanvasH * scale}; }
};

}  // namespace vel::sdl
