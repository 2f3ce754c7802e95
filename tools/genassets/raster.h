// Canvas: premultiplied float RGBA at `ss` times the output resolution, filled through signed
// distances with anti-aliased edges, resolved to 8-bit RGBA and saved as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "math.h"
#include "output.h"

namespace gen {

inline float g_px = 1.f / 3.f;  // size of one sample in output pixels (for anti-aliasing inside paints)

struct Canvas {
    int w, h, ss, sw, sh;
    std::vector<Col> px;
    Canvas(int w_, int h_, int ss_) : w(w_), h(h_), ss(ss_), sw(w_ * ss_), sh(h_ * ss_) {
        px.resize(size_t(sw) * size_t(sh));
        g_px = 1.f / float(ss);
    }
    void put(size_t i, Col c, float cov) {
        float a = clamp01(c.a * cov);
        if (a <= 0) return;
        Col& d = px[i];
        d.r = c.r * a + d.r * (1 - a);
        d.g = c.g * a + d.g * (1 - a);
        d.b = c.b * a + d.b * (1 - a);
        d.a = a + d.a * (1 - a);
    }
};

struct Rect {
    float x0 = -1e9f, y0 = -1e9f, x1 = 1e9f, y1 = 1e9f;
};

template <class F>
void forPixels(Canvas& cv, Rect r, F&& f) {
    int ix0 = std::max(0, int(std::floor(std::max(r.x0, -1e6f) * float(cv.ss))));
    int iy0 = std::max(0, int(std::floor(std::max(r.y0, -1e6f) * float(cv.ss))));
    int ix1 = std::min(cv.sw, int(std::ceil(std::min(r.x1, 1e6f) * float(cv.ss))));
    int iy1 = std::min(cv.sh, int(std::ceil(std::min(r.y1, 1e6f) * float(cv.ss))));
    const float inv = 1.f / float(cv.ss);
    for (int iy = iy0; iy < iy1; ++iy)
        for (int ix = ix0; ix < ix1; ++ix)
            f(size_t(iy) * size_t(cv.sw) + size_t(ix),
              V2{(float(ix) + 0.5f) * inv, (float(iy) + 0.5f) * inv});
}

// Coverage of a sample at signed distance d (negative inside) with a one-sample wide edge.
inline float cov(float d) {
    return clamp01(0.5f - d / g_px);
}

// Fills shape `sdf` with `paint(p)`, anti-aliased from the distance.
template <class S, class P>
void fill(Canvas& cv, S&& sdf, P&& paint, Rect r = {}) {
    forPixels(cv, r, [&](size_t i, V2 p) {
        float c = cov(sdf(p));
        if (c > 0) cv.put(i, paint(p), c);
    });
}
template <class S>
void fillCol(Canvas& cv, S&& sdf, Col c, Rect r = {}) {
    fill(
        cv, sdf, [c](V2) { return c; }, r);
}
// Soft-edged fill (shadows, glows): coverage ramps over `soft` pixels either side of the edge.
template <class S>
void fillSoft(Canvas& cv, S&& sdf, Col c, float soft, Rect r = {}) {
    forPixels(cv, r, [&](size_t i, V2 p) {
        float k = 1 - smooth(-soft, soft, sdf(p));
        if (k > 0) cv.put(i, c, k);
    });
}
// The paint decides the alpha itself.
template <class P>
void paintAll(Canvas& cv, P&& paint, Rect r = {}) {
    forPixels(cv, r, [&](size_t i, V2 p) { cv.put(i, paint(p), 1); });
}
struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
};
// Blends `src` over `dst` (same size) at `opacity`.
void composite(Canvas& dst, const Canvas& src, float opacity);
// Averages the samples of each output pixel into straight 8-bit RGBA.
Image resolve(const Canvas& cv);
void rotate180(Image& im);
// Writes OUTDIR/sprites/NAME.png; a failure is counted in `out`.
void savePng(Output& out, const Image& im, const std::string& name);
// Resolves the canvas and saves it, turned half round when `rotated`.
void save(Output& out, const Canvas& cv, const std::string& name, bool rotated = false);

}  // namespace gen
