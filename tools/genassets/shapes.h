// Signed distance shapes (negative inside) in output pixel units, glyph outlines from a TrueType
// font, baked fields, and the light that shades raised surfaces.
#pragma once

#include <stb/stb_truetype.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "math.h"
#include "raster.h"

namespace gen {

inline float sdCircle(V2 p, V2 c, float r) {
    return len(p - c) - r;
}
inline float sdBox(V2 p, V2 c, V2 half, float r) {
    V2 q = vabs(p - c) - half + V2{r, r};
    return len(V2{std::max(q.x, 0.f), std::max(q.y, 0.f)}) + std::min(std::max(q.x, q.y), 0.f) - r;
}
inline float sdSeg(V2 p, V2 a, V2 b) {
    V2 pa = p - a, ba = b - a;
    float h = clamp01(dot(pa, ba) / dot(ba, ba));
    return len(pa - ba * h);
}
inline float sdEllipse(V2 p, V2 c, V2 r) {
    V2 q = p - c;
    float k0 = len(V2{q.x / r.x, q.y / r.y});
    float k1 = len(V2{q.x / (r.x * r.x), q.y / (r.y * r.y)});
    return k1 > 1e-6f ? k0 * (k0 - 1) / k1 : -std::min(r.x, r.y);
}
// Arc of radius r around c, centred on direction `dir` (radians), spanning +-half, stroke half-width w.
inline float sdArc(V2 p, V2 c, float r, float dir, float half, float w) {
    V2 q = rot(p - c, -dir);
    float ang = rt::atan2(q.y, q.x);
    if (std::fabs(ang) <= half) return std::fabs(len(q) - r) - w;
    V2 e1{r * rt::cos(half), r * rt::sin(half)}, e2{e1.x, -e1.y};
    return std::min(len(q - e1), len(q - e2)) - w;
}
inline float smin(float a, float b, float k) {
    float h = clamp01(0.5f + 0.5f * (b - a) / k);
    return mixf(b, a, h) - k * h * (1 - h);
}

using Poly = std::vector<V2>;

// Several closed contours with even-odd filling (glyph outlines).
struct Shape {
    std::vector<Poly> contours;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    void bounds() {
        x0 = y0 = 1e9f, x1 = y1 = -1e9f;
        for (auto& c : contours)
            for (auto& v : c)
                x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x),
                y1 = std::max(y1, v.y);
    }
    void translate(V2 d) {
        for (auto& c : contours)
            for (auto& v : c) v = v + d;
        bounds();
    }
    void centreAt(V2 c) { translate(c - V2{(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}); }
};

struct Font {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    bool ok = false;
};

// A distance field sampled once on a grid, for expensive shapes used by several layers.
struct Field {
    int w = 0, h = 0;
    float ss = 1;
    std::vector<float> v;
    float operator()(V2 p) const {
        float fx = p.x * ss - 0.5f, fy = p.y * ss - 0.5f;
        int x = std::clamp(int(std::floor(fx)), 0, w - 2), y = std::clamp(int(std::floor(fy)), 0, h - 2);
        float tx = clamp01(fx - float(x)), ty = clamp01(fy - float(y));
        auto at = [&](int i, int j) { return v[size_t(j) * size_t(w) + size_t(i)]; };
        return mixf(mixf(at(x, y), at(x + 1, y), tx), mixf(at(x, y + 1), at(x + 1, y + 1), tx), ty);
    }
};
template <class F>
Field bake(int w, int h, int ss, F&& f) {
    Field fd{w * ss, h * ss, float(ss), {}};
    fd.v.resize(size_t(fd.w) * size_t(fd.h));
    for (int y = 0; y < fd.h; ++y)
        for (int x = 0; x < fd.w; ++x)
            fd.v[size_t(y) * size_t(fd.w) + size_t(x)] =
                f(V2{(float(x) + 0.5f) / fd.ss, (float(y) + 0.5f) / fd.ss});
    return fd;
}

template <class S>
inline V2 gradient(S&& f, V2 p, float e = 0.4f) {
    return V2{f(p + V2{e, 0}) - f(p - V2{e, 0}), f(p + V2{0, e}) - f(p - V2{0, e})} / (2 * e);
}

// Light comes from the upper left of the screen; flipped while drawing sprites that get rotated.
inline V3 g_light = norm3({-0.5f, -0.62f, 0.6f});
inline V2 shadowDir() {
    return norm(V2{-g_light.x, -g_light.y});
}

// Paint helpers: lay `top` onto `base` where distance d < 0, anti-aliased at sample size.
inline Col lay(Col base, Col top, float d) {
    return mixRgb(base, top, cov(d) * top.a);
}

// Four-pointed sparkle.
inline float sdSparkle(V2 p, V2 c, float r) {
    V2 q = vabs(p - c);
    float a = rt::pow(q.x / r, 0.5f) + rt::pow(q.y / r, 0.5f);
    return (a - 1) * r * 0.25f;
}

float sdPoly(const Poly& v, V2 p);
float sdShape(const Shape& s, V2 p);
Font loadFont(const char* path);
// Outline of `text`, baseline at y = 0, x from 0; sx/sy scale font units of one em to pixels,
// `skew` slants it (italic) and `track` adds space between letters.
Shape textShape(const Font& f, const std::string& text, float emX, float emY, float skew, float track);
// Polygon from (y, half-width) pairs of the right side, top to bottom, mirrored about x = cx.
Poly mirrored(float cx, std::initializer_list<std::pair<float, float>> right);
Poly starPoly(V2 c, float ro, float ri, int n, float a0);
// Shades a raised surface whose rounded rim is `bevel` pixels wide: d is the distance to its
// edge (negative inside) and g the gradient of d.
Col bevelShade(Col base, float d, V2 g, float bevel, float gloss, float shin);

}  // namespace gen
