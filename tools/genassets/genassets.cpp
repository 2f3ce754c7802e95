// genassets: draws VELMORA's sprites and synthesises its sounds and music.
//
// Usage:  genassets OUTDIR        (normally: genassets assets)
// Writes OUTDIR/sprites/*.png (RGBA) and OUTDIR/sounds/*.ogg (Ogg Vorbis, mono, 22050 Hz).
// Build:  cmake --build build/release --target genassets && build/release/tools/genassets assets
//
// Everything is deterministic: shapes are signed-distance functions rendered with supersampling,
// noise comes from integer hashes with fixed seeds, and sounds from fixed-seed synthesis.
// Text on the logo, the multiplier tokens and the race number uses the outlines of
// DejaVuSans-Bold (fonts-dejavu-core) turned into distance fields.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

namespace {

constexpr float kPi = 3.14159265358979f;
// Output root, taken from argv[1] in main. savePng and writeSound append /sprites and /sounds to
// it, so it has to be set before a generator runs.
std::string g_out;

// ---------------------------------------------------------------------------------------------
// Small maths

struct V2 {
    // Mostly a position or offset in output pixels, with x to the right and y down the image.
    // Because y points down, positive angles turn clockwise on screen and "up" is negative y.
    float x = 0, y = 0;
};
inline V2 operator+(V2 a, V2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline V2 operator-(V2 a, V2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline V2 operator-(V2 a) {
    return {-a.x, -a.y};
}
inline V2 operator*(V2 a, float s) {
    return {a.x * s, a.y * s};
}
inline V2 operator*(float s, V2 a) {
    return {a.x * s, a.y * s};
}
inline V2 operator/(V2 a, float s) {
    return {a.x / s, a.y / s};
}
inline float dot(V2 a, V2 b) {
    return a.x * b.x + a.y * b.y;
}
// Signed area spanned by a and b. When b has unit length, the magnitude is the distance of point a
// from the line through the origin along b, which is how the cross car measures its X stripes.
inline float cross(V2 a, V2 b) {
    return a.x * b.y - a.y * b.x;
}
inline float len(V2 a) {
    return std::sqrt(dot(a, a));
}
inline V2 vabs(V2 a) {
    return {std::fabs(a.x), std::fabs(a.y)};
}
// Lengths up to 1e-9 give the zero vector instead of a division by zero, so a caller may pass the
// difference of two equal points.
inline V2 norm(V2 a) {
    float l = len(a);
    return l > 1e-9f ? a / l : V2{0, 0};
}
// Turns the x axis towards the y axis: rot({1, 0}, pi/2) is {0, 1}, a clockwise quarter turn on
// screen. Shapes are rotated by applying the opposite angle to the sample point, so a call with
// -ang draws the shape turned by +ang.
inline V2 rot(V2 p, float a) {
    float c = std::cos(a), s = std::sin(a);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}
inline float clamp01(float x) {
    return std::clamp(x, 0.f, 1.f);
}
inline float mixf(float a, float b, float t) {
    return a + (b - a) * t;
}
// Smoothstep with flat ends. e0 may be larger than e1, which reverses the ramp: smooth(60, 0, x)
// is 1 at x = 0 and 0 from x = 60 on, as numerator and denominator change sign together. The two
// edges must differ, since their difference divides.
inline float smooth(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
// Uses floor, so negative input works too: -0.25 gives 0.75. Repeating patterns therefore run on
// across zero without a mirrored period.
inline float fract(float x) {
    return x - std::floor(x);
}

struct V3 {
    float x = 0, y = 0, z = 0;
};
// Has no check for a zero vector. The callers keep it non-zero: bevelShade passes a z of 1 for the
// normal and adds 1 to the light's positive z for the half vector.
inline V3 norm3(V3 v) {
    float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}
inline float dot3(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Colours are straight (not premultiplied) RGBA in 0..1.
struct Col {
    float r = 0, g = 0, b = 0, a = 0;
};
// Reads 0xRRGGBB: hex(0xff8000) gives r = 1, g = 128/255 and b = 0. The alpha comes in separately.
Col hex(uint32_t h, float a = 1) {
    return {float((h >> 16) & 255) / 255.f, float((h >> 8) & 255) / 255.f, float(h & 255) / 255.f, a};
}
Col mix(Col a, Col b, float t) {
    return {mixf(a.r, b.r, t), mixf(a.g, b.g, t), mixf(a.b, b.b, t), mixf(a.a, b.a, t)};
}
// Blends the colour but keeps the alpha of a and ignores that of b. Decoration painted onto a
// translucent body therefore leaves it as translucent as before.
Col mixRgb(Col a, Col b, float t) {
    return {mixf(a.r, b.r, t), mixf(a.g, b.g, t), mixf(a.b, b.b, t), a.a};
}
Col shade(Col c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}
Col withA(Col c, float a) {
    return {c.r, c.g, c.b, a};
}
// Adds without clamping. Values above 1 survive in the float canvas and are cut off in resolve,
// after the samples have been averaged.
Col lift(Col c, float k) {
    return {c.r + k, c.g + k, c.b + k, c.a};
}
Col grey(float v, float a = 1) {
    return {v, v, v, a};
}
Col hsv(float h, float s, float v) {
    // The hue is in turns and wraps, so 1.25 equals 0.25. Scaling by 6 splits the circle into
    // sectors; the default case takes sector 5, and also 6 should rounding push fract up to 1.
    h = fract(h) * 6;
    int i = int(h);
    float f = h - float(i), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0:
            return {v, t, p, 1};
        case 1:
            return {q, v, p, 1};
        case 2:
            return {p, v, t, 1};
        case 3:
            return {p, q, v, 1};
        case 4:
            return {t, p, v, 1};
        default:
            return {v, p, q, 1};
    }
}

// Deterministic hashing and random numbers (no library distributions, so output is stable).
inline uint32_t hash32(uint32_t x) {
    // Each step, a shift-xor or a multiplication by an odd constant, can be undone modulo 2^32, so
    // different inputs give different outputs. Changing a constant or shift changes the noise in
    // the generated sprites.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
// Hashes y first and folds x into the result, so swapping the coordinates gives another value.
// Keeping 24 bits makes the float exact and below 1: the largest result is 16777215/16777216. The
// casts to unsigned let negative coordinates wrap in a defined way.
inline float hash2(int x, int y, uint32_t seed) {
    uint32_t h = hash32(uint32_t(x) * 0x8da6b343U ^ hash32(uint32_t(y) * 0xd8163841U ^ seed));
    return float(h >> 8) / 16777216.f;
}
// Xorshift generator. Its state must not be zero, because shifts and xors would then keep it zero
// for good; the added constant lets seed 0 start at 0x1234567. Draws depend on their order, so an
// extra draw in the middle of a generator changes what follows from the same Rng.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ULL + 0x1234567ULL) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return uint32_t(s >> 11);
    }
    // Uses 24 bits, which a float holds exactly, so the result lies in 0..1 and never reaches 1.
    float uni() { return float(next() & 0xFFFFFF) / 16777216.f; }
    float range(float a, float b) { return a + (b - a) * uni(); }
};

// Value noise on a lattice of unit cells; `period` > 0 wraps the lattice so the noise tiles.
float vnoise(V2 p, int period, uint32_t seed) {
    // floor rather than a plain cast keeps cells right below zero: -0.3 lies in cell -1 at
    // position 0.7, where a cast would put it into cell 0.
    float fx = std::floor(p.x), fy = std::floor(p.y);
    int ix = int(fx), iy = int(fy);
    float tx = p.x - fx, ty = p.y - fy;
    // Quintic fade: its slope and curvature are zero at 0 and 1, so neighbouring cells meet
    // without a visible crease.
    tx = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
    ty = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
    // The double modulo brings negative cells into 0..period-1. With period 16, cell -1 becomes 15
    // and cell 16 becomes 0, so the right-hand edge reads the same corner values as the left.
    auto w = [&](int v) { return period > 0 ? ((v % period) + period) % period : v; };
    float a = hash2(w(ix), w(iy), seed), b = hash2(w(ix + 1), w(iy), seed);
    float c = hash2(w(ix), w(iy + 1), seed), d = hash2(w(ix + 1), w(iy + 1), seed);
    return mixf(mixf(a, b, tx), mixf(c, d, tx), ty);
}
// Fractal sum of value noise in 0..1; `period` (in cells of the first octave) keeps it tileable.
float fbm(V2 p, int oct, int period, uint32_t seed) {
    float s = 0, amp = 0.5f, tot = 0;
    for (int i = 0; i < oct; ++i) {
        // Each octave gets its own seed; with a shared one the same lattice values would line up
        // around the origin and show as a pattern.
        s += amp * vnoise(p, period, seed + uint32_t(i) * 101U);
        tot += amp;
        p = p * 2.f;
        // Position and period double together, so each octave repeats over the same distance.
        // genRoad passes pixels / 32 with period 16, which is 512 px; the next octave has 32 cells
        // of 16 px, again 512.
        if (period > 0) period *= 2;
        amp *= 0.5f;
    }
    // Dividing by the summed amplitudes keeps the range at 0..1 whatever the octave count: three
    // octaves add up to 0.5 + 0.25 + 0.125 = 0.875. `oct` must be at least 1.
    return s / tot;
}

// ---------------------------------------------------------------------------------------------
// Canvas: premultiplied float RGBA at `ss` times the output resolution.

float g_px = 1.f / 3.f;  // size of one sample in output pixels (for anti-aliasing inside paints)

// Creating a Canvas also sets the global g_px, from which cov takes its edge width. Two canvases
// in use at the same time therefore need the same `ss`, as cv and layer in genCars have; otherwise
// the one made last decides the edge width for both.
struct Canvas {
    int w, h, ss, sw, sh;
    std::vector<Col> px;
    Canvas(int w_, int h_, int ss_) : w(w_), h(h_), ss(ss_), sw(w_ * ss_), sh(h_ * ss_) {
        px.resize(size_t(sw) * size_t(sh));
        g_px = 1.f / float(ss);
    }
    // Source-over blending. The colour arrives straight and is stored premultiplied, so it is
    // multiplied by alpha here: white at alpha 0.5 on an empty sample stores r = 0.5, a = 0.5, and
    // on opaque black r = 0.5, a = 1.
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

// Region to draw, in output pixels. The default is larger than any canvas here and forPixels clips
// it, so passing a smaller one just saves time.
struct Rect {
    float x0 = -1e9f, y0 = -1e9f, x1 = 1e9f, y1 = 1e9f;
};

// Calls f(index, centre) for the samples in `r` that lie on the canvas. Centres are in output
// pixels: at ss = 3 the first sample is at 0.5 / 3 = 0.167. Shapes are thus written in sprite
// coordinates and don't depend on the supersampling.
template <class F>
void forPixels(Canvas& cv, Rect r, F&& f) {
    // The limits are cut to a million either way before scaling, so the default Rect's 1e9 cannot
    // overflow the conversion to int.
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
    // Exactly on the edge the coverage is one half. At ss = 3, g_px is 1/3, so it reaches 1 at d =
    // -1/6 and 0 at d = +1/6. This works only if d is close to a true distance in output pixels.
    return clamp01(0.5f - d / g_px);
}

// Fills shape `sdf` with `paint(p)`, anti-aliased from the distance.
template <class S, class P>
void fill(Canvas& cv, S&& sdf, P&& paint, Rect r = {}) {
    forPixels(cv, r, [&](size_t i, V2 p) {
        // The paint runs only where there is coverage, so costly liveries are not evaluated
        // outside their shape.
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
// src is already premultiplied, so its colour is scaled by the opacity alone; multiplying by alpha
// once more would darken translucent parts. Both canvases must have the same size and `ss`,
// because one index serves both.
void composite(Canvas& dst, const Canvas& src, float opacity) {
    for (size_t i = 0; i < dst.px.size(); ++i) {
        const Col& s = src.px[i];
        Col& d = dst.px[i];
        float a = s.a * opacity;
        d.r = s.r * opacity + d.r * (1 - a);
        d.g = s.g * opacity + d.g * (1 - a);
        d.b = s.b * opacity + d.b * (1 - a);
        d.a = a + d.a * (1 - a);
    }
}

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
};
// Averages each ss x ss block while still premultiplied and divides by alpha only afterwards, so
// empty samples don't darken the edges. Example at ss = 3: three opaque red samples of nine
// average to r = 1/3, a = 1/3, which is stored as pure red with alpha 85.
Image resolve(const Canvas& cv) {
    Image im{cv.w, cv.h, std::vector<uint8_t>(size_t(cv.w) * size_t(cv.h) * 4)};
    const float n = float(cv.ss * cv.ss);
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            Col s;
            for (int j = 0; j < cv.ss; ++j)
                for (int i = 0; i < cv.ss; ++i) {
                    const Col& c = cv.px[size_t(y * cv.ss + j) * size_t(cv.sw) + size_t(x * cv.ss + i)];
                    s.r += c.r, s.g += c.g, s.b += c.b, s.a += c.a;
                }
            s.r /= n, s.g /= n, s.b /= n, s.a /= n;
            uint8_t* o = &im.rgba[(size_t(y) * size_t(cv.w) + size_t(x)) * 4];
            float a = clamp01(s.a);
            auto q = [](float v) { return uint8_t(std::lround(clamp01(v) * 255.f)); };
            // Below this alpha the division would blow up rounding noise, so nearly clear pixels
            // get black as their colour.
            if (a > 1e-5f) {
                o[0] = q(s.r / a), o[1] = q(s.g / a), o[2] = q(s.b / a);
            } else {
                o[0] = o[1] = o[2] = 0;
            }
            o[3] = q(a);
        }
    return im;
}
// Reversing the order of all pixels flips both axes at once, which is a half turn. n / 2 swaps are
// enough; with an odd count the middle pixel stays where it is.
void rotate180(Image& im) {
    size_t n = size_t(im.w) * size_t(im.h);
    for (size_t i = 0; i < n / 2; ++i)
        for (int k = 0; k < 4; ++k)
            std::swap(im.rgba[i * 4 + size_t(k)], im.rgba[(n - 1 - i) * 4 + size_t(k)]);
}
// Counts images and sounds that could not be written or failed their check. The run goes on after
// a failure, and main turns a non-zero count into exit status 1.
int g_failures = 0;
void savePng(const Image& im, const std::string& name) {
    std::string path = g_out + "/sprites/" + name + ".png";
    if (!stbi_write_png(path.c_str(), im.w, im.h, 4, im.rgba.data(), im.w * 4)) {
        std::fprintf(stderr, "genassets: cannot write %s\n", path.c_str());
        ++g_failures;
        return;
    }
    std::printf("  %-28s %4dx%-4d %7ju bytes\n", (name + ".png").c_str(), im.w, im.h,
                std::uintmax_t(std::filesystem::file_size(path)));
}
// `rotated` turns the finished image by a half turn. The shading turns with it, which is why
// genCars flips the light before it draws such sprites.
void save(const Canvas& cv, const std::string& name, bool rotated = false) {
    Image im = resolve(cv);
    if (rotated) rotate180(im);
    savePng(im, name);
}

// ---------------------------------------------------------------------------------------------
// Signed distance shapes (negative inside), in output pixel units.

float sdCircle(V2 p, V2 c, float r) {
    return len(p - c) - r;
}
// `half` is the full half-size including the rounding: the box is shrunk by r and the distance
// then reduced by r. The first term measures to a corner or side from outside, the second to the
// nearest side from inside. r should not exceed the smaller half-size; equal to it, as in the
// button, it makes a pill.
float sdBox(V2 p, V2 c, V2 half, float r) {
    V2 q = vabs(p - c) - half + V2{r, r};
    return len(V2{std::max(q.x, 0.f), std::max(q.y, 0.f)}) + std::min(std::max(q.x, q.y), 0.f) - r;
}
// h is the position along the segment, held to 0..1, so subtracting a width from the result gives
// a line with round ends. The end points must differ, because the squared length divides.
float sdSeg(V2 p, V2 a, V2 b) {
    V2 pa = p - a, ba = b - a;
    float h = clamp01(dot(pa, ba) / dot(ba, ba));
    return len(pa - ba * h);
}
// An approximation: k0 is 1 on the rim and k1 corrects for the slope. For a circle it is exact,
// since k0 = l / r and k1 = l / r^2 give l - r. At the centre k1 vanishes, so the smaller radius
// is returned as the depth.
float sdEllipse(V2 p, V2 c, V2 r) {
    V2 q = p - c;
    float k0 = len(V2{q.x / r.x, q.y / r.y});
    float k1 = len(V2{q.x / (r.x * r.x), q.y / (r.y * r.y)});
    return k1 > 1e-6f ? k0 * (k0 - 1) / k1 : -std::min(r.x, r.y);
}
// Arc of radius r around c, centred on direction `dir` (radians), spanning +-half, stroke half-width w.
float sdArc(V2 p, V2 c, float r, float dir, float half, float w) {
    // Turning the arc so that its middle lies on +x makes one comparison of the absolute angle do
    // for both ends. Beyond the span the distance goes to the nearer end point, which gives round
    // caps. Direction 0 is right, pi left, and positive angles go down the screen.
    V2 q = rot(p - c, -dir);
    float ang = std::atan2(q.y, q.x);
    if (std::fabs(ang) <= half) return std::fabs(len(q) - r) - w;
    V2 e1{r * std::cos(half), r * std::sin(half)}, e2{e1.x, -e1.y};
    return std::min(len(q - e1), len(q - e2)) - w;
}
// Minimum with a rounded joint. Where a equals b the result is k / 4 lower, which fills the
// crease; where they differ by k or more it is the plain minimum.
inline float smin(float a, float b, float k) {
    float h = clamp01(0.5f + 0.5f * (b - a) / k);
    return mixf(b, a, h) - k * h * (1 - h);
}

using Poly = std::vector<V2>;
// Signed distance to a closed polygon in either winding. The loop visits the edge from each corner
// to its predecessor, starting with the closing edge, keeps the smallest squared distance and
// flips the sign for each edge that passes beside the point. An odd number of flips means inside,
// shown as negative.
float sdPoly(const Poly& v, V2 p) {
    float d = dot(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        V2 e = v[j] - v[i], w = p - v[i];
        V2 b = w - e * clamp01(dot(w, e) / dot(e, e));
        // Keep d as the first argument: an edge between two equal points gives NaN here, and
        // std::min(d, NaN) returns d. shieldPoly relies on this, as its shoulder point occurs
        // twice in a row.
        d = std::min(d, dot(b, b));
        // The height test is half open, one end included and the other not, so a corner level with
        // p counts for one of its two edges and the sign stays right there.
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}
// Polygon from (y, half-width) pairs of the right side, top to bottom, mirrored about x = cx.
Poly mirrored(float cx, std::initializer_list<std::pair<float, float>> right) {
    // Walks the right side forwards and then the left side backwards, so the points form one ring.
    // With cx = 64 the pair {19, 27} becomes (91, 19) and (37, 19).
    Poly p;
    for (auto& [y, hw] : right) p.push_back({cx + hw, y});
    std::vector<std::pair<float, float>> r(right);
    for (auto it = r.rbegin(); it != r.rend(); ++it) p.push_back({cx - it->second, it->first});
    return p;
}
// Gives 2n corners, alternating between the outer and inner radius. Angles run clockwise from
// straight up, so with a0 = 0 the first tip is at (c.x, c.y - ro).
Poly starPoly(V2 c, float ro, float ri, int n, float a0) {
    Poly p;
    for (int i = 0; i < 2 * n; ++i) {
        float a = a0 + kPi * float(i) / float(n);
        float r = (i % 2 == 0) ? ro : ri;
        p.push_back({c.x + r * std::sin(a), c.y - r * std::cos(a)});
    }
    return p;
}

// Several closed contours with even-odd filling (glyph outlines).
struct Shape {
    std::vector<Poly> contours;
    // The box starts inside out, so the first point replaces all four values. Call bounds() again
    // after changing the contours, because sdShape skips far points by this box and centreAt
    // positions by it.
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
    // Centres the box of the visible outline, not the baseline or the advance width, so digits and
    // letters look centred in a roundel or token.
    void centreAt(V2 c) { translate(c - V2{(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}); }
};
float sdShape(const Shape& s, V2 p) {
    // More than 48 px away from the box its distance is returned instead of walking all the edges.
    // It is never larger than the true distance but jumps at that limit, so outlines and shadows
    // built on this must stay well under 48 px wide.
    float bx = std::max({s.x0 - p.x, p.x - s.x1, 0.f}), by = std::max({s.y0 - p.y, p.y - s.y1, 0.f});
    float bd = std::sqrt(bx * bx + by * by);
    if (bd > 48) return bd;
    // One sign is shared by all contours: a point in the hole of a letter O is inside both the
    // outer and the inner ring, gets flipped twice and ends up outside.
    float d = 1e30f, sg = 1;
    for (auto& v : s.contours) {
        for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
            V2 e = v[j] - v[i], w = p - v[i];
            float ee = dot(e, e);
            // An edge without length would divide by zero and adds nothing to the distance.
            if (ee < 1e-12f) continue;
            V2 b = w - e * clamp01(dot(w, e) / ee);
            d = std::min(d, dot(b, b));
            bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sg = -sg;
        }
    }
    return sg * std::sqrt(d);
}

struct Font {
    // `info` keeps a pointer into these bytes, so they must live unchanged as long as it is used.
    // Moving a Font keeps the buffer in place; a copy's `info` would still point into the buffer
    // of the Font it was copied from.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    bool ok = false;
};
// `ok` stays false if the file cannot be opened, is empty or is rejected by stb_truetype. main
// checks it before it hands the font to a generator.
Font loadFont(const char* path) {
    Font f;
    std::ifstream in(path, std::ios::binary);
    if (!in) return f;
    f.data.assign(std::istreambuf_iterator<char>(in), {});
    f.ok = !f.data.empty() &&
           stbtt_InitFont(&f.info, f.data.data(), stbtt_GetFontOffsetForIndex(f.data.data(), 0));
    return f;
}
// Outline of `text`, baseline at y = 0, x from 0; sx/sy scale font units of one em to pixels,
// `skew` slants it (italic) and `track` adds space between letters.
Shape textShape(const Font& f, const std::string& text, float emX, float emY, float skew, float track) {
    Shape s;
    int unitsPerEm = 0;
    {
        // For an em of one pixel stb returns pixels per font unit, so the reciprocal is the number
        // of units per em: 1/2048 gives 2048. Working in units per em lets emX and emY stretch the
        // letters separately.
        float sc = stbtt_ScaleForMappingEmToPixels(&f.info, 1.f);
        unitsPerEm = int(std::lround(1.f / sc));
    }
    float kx = emX / float(unitsPerEm), ky = emY / float(unitsPerEm);
    float pen = 0;
    for (size_t ci = 0; ci < text.size(); ++ci) {
        // Looks up one char at a time as a code point, so the text must be plain ASCII.
        int g = stbtt_FindGlyphIndex(&f.info, text[ci]);
        stbtt_vertex* v = nullptr;
        int n = stbtt_GetGlyphShape(&f.info, g, &v);
        // Font y points up and image y down, hence the minus. The slant shifts x in proportion to
        // the height above the baseline: with skew 0.2, a point 100 px up moves 20 px to the right
        // and the baseline stays put.
        auto tp = [&](float x, float y) { return V2{pen + x * kx + skew * y * ky, -y * ky}; };
        V2 last;
        for (int i = 0; i < n; ++i) {
            const stbtt_vertex& e = v[i];
            V2 to = tp(e.x, e.y);
            if (e.type == STBTT_vmove) {
                s.contours.emplace_back();
                s.contours.back().push_back(to);
            } else if (e.type == STBTT_vline) {
                s.contours.back().push_back(to);
            } else if (e.type == STBTT_vcurve) {
                V2 c = tp(e.cx, e.cy);
                // Ten straight pieces stand in for the curve. k starts at 1 because the curve's
                // first point, `last`, was already added by the vertex before.
                for (int k = 1; k <= 10; ++k) {
                    float t = float(k) / 10.f, u = 1 - t;
                    s.contours.back().push_back(last * (u * u) + c * (2 * u * t) + to * (t * t));
                }
            } else if (e.type == STBTT_vcubic) {
                V2 c1 = tp(e.cx, e.cy), c2 = tp(e.cx1, e.cy1);
                for (int k = 1; k <= 14; ++k) {
                    float t = float(k) / 14.f, u = 1 - t;
                    s.contours.back().push_back(last * (u * u * u) + c1 * (3 * u * u * t) +
                                                c2 * (3 * u * t * t) + to * (t * t * t));
                }
            }
            last = to;
        }
        // stb allocated the vertex list for this glyph, so it is released before the next one is
        // loaded.
        stbtt_FreeShape(&f.info, v);
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&f.info, g, &adv, &lsb);
        // The advance and the kerning towards the next letter are in font units and scale with kx,
        // while `track` is already in pixels.
        pen += float(adv) * kx + track;
        if (ci + 1 < text.size())
            pen += float(stbtt_GetGlyphKernAdvance(&f.info, g, stbtt_FindGlyphIndex(&f.info, text[ci + 1]))) *
                   kx;
    }
    // sdShape joins the last point to the first by itself, so an end point that repeats the start
    // is dropped instead of leaving an edge of no length.
    for (auto& c : s.contours)
        if (c.size() > 1 && len(c.front() - c.back()) < 1e-4f) c.pop_back();
    s.bounds();
    return s;
}

// A distance field sampled once on a grid, for expensive shapes used by several layers.
struct Field {
    int w = 0, h = 0;
    float ss = 1;
    std::vector<float> v;
    float operator()(V2 p) const {
        // Grid values belong to sample centres at (i + 0.5) / ss, so half a cell is taken off: at
        // ss = 2, p.x = 0.25 gives 0. Positions off the grid read the border values, and the - 2
        // leaves room for the right-hand neighbour, so the grid needs at least two samples each
        // way.
        float fx = p.x * ss - 0.5f, fy = p.y * ss - 0.5f;
        int x = std::clamp(int(std::floor(fx)), 0, w - 2), y = std::clamp(int(std::floor(fy)), 0, h - 2);
        float tx = clamp01(fx - float(x)), ty = clamp01(fy - float(y));
        auto at = [&](int i, int j) { return v[size_t(j) * size_t(w) + size_t(i)]; };
        return mixf(mixf(at(x, y), at(x + 1, y), tx), mixf(at(x, y + 1), at(x + 1, y + 1), tx), ty);
    }
};
template <class F>
Field bake(int w, int h, int ss, F&& f) {
    // Calls f once per grid point. With the same `ss` as the canvas the grid points coincide with
    // the canvas samples, so unshifted lookups return the value as computed.
    Field fd{w * ss, h * ss, float(ss), {}};
    fd.v.resize(size_t(fd.w) * size_t(fd.h));
    for (int y = 0; y < fd.h; ++y)
        for (int x = 0; x < fd.w; ++x)
            fd.v[size_t(y) * size_t(fd.w) + size_t(x)] =
                f(V2{(float(x) + 0.5f) / fd.ss, (float(y) + 0.5f) / fd.ss});
    return fd;
}

// Central differences with four calls of f, `e` pixels to each side. For a distance field the
// result points outward with a length near 1, which is what bevelShade expects.
template <class S>
V2 gradient(S&& f, V2 p, float e = 0.4f) {
    return V2{f(p + V2{e, 0}) - f(p - V2{e, 0}), f(p + V2{0, e}) - f(p - V2{0, e})} / (2 * e);
}

// Light comes from the upper left of the screen; flipped while drawing sprites that get rotated.
V3 g_light = norm3({-0.5f, -0.62f, 0.6f});
// Points away from the light on screen: light from (-0.5, -0.62) gives (0.63, 0.78), down and to
// the right. It reads g_light at each call, so it follows the flip made for the traffic sprites.
V2 shadowDir() {
    return norm(V2{-g_light.x, -g_light.y});
}

// Shades a raised surface whose rounded rim is `bevel` pixels wide: d is the distance to its
// edge (negative inside) and g the gradient of d.
Col bevelShade(Col base, float d, V2 g, float bevel, float gloss, float shin) {
    // s runs from 0 at the edge to 1 at depth `bevel`, and everything deeper is flat. The rim has
    // the slope of a quarter circle, u / sqrt(1 - u^2): half way in that is 0.5 / 0.866 = 0.58. It
    // would be infinite at the edge, so it is capped at 3.
    float s = clamp01(-d / bevel), u = 1 - s;
    float slope = std::min(u / std::sqrt(std::max(1 - u * u, 0.04f)), 3.f);
    V3 n = norm3({g.x * slope, g.y * slope, 1});
    const float amb = 0.42f;
    float ndl = std::max(0.f, dot3(n, g_light));
    // Divides by what a flat surface receives, so the flat middle of a part gets k = 1 and keeps
    // its paint colour. Slopes towards the light become brighter than the paint and those turned
    // away darker.
    float k = (amb + (1 - amb) * ndl) / (amb + (1 - amb) * g_light.z);
    // Half-way vector between the light and a viewer looking straight down. The highlight is added
    // to all three channels alike and so is white; a larger `shin` makes it smaller.
    V3 hv = norm3({g_light.x, g_light.y, g_light.z + 1});
    float specular = std::pow(std::max(0.f, dot3(n, hv)), shin) * gloss;
    return {base.r * k + specular, base.g * k + specular, base.b * k + specular, base.a};
}

// Paint helpers: lay `top` onto `base` where distance d < 0, anti-aliased at sample size.
Col lay(Col base, Col top, float d) {
    return mixRgb(base, top, cov(d) * top.a);
}

// ---------------------------------------------------------------------------------------------
// Cars

enum class Style { Hatch, Sedan, Sport, Van, Armored };

// Measurements in pixels of the 128 x 256 sprite, nose at small y and middle at x = 64. The
// polygons are outlines before rounding, so the visible body and glass reach bodyR and glassR
// further. headX and tailLX are offsets from the middle; the axle, light, mirror and glass values
// are heights in the sprite.
struct CarGeom {
    Poly body;
    float bodyR = 8;
    Poly glass;
    float glassR = 6;
    V2 roofC, roofH;
    float roofR = 10;
    float axleF = 52, axleR = 198;
    V2 tyreH{7, 17};
    float noseY = 10, tailY = 246;
    float headY = 17, headX = 27, tailLY = 240, tailLX = 28;
    float mirrorY = 86;
    float glassTop = 74, glassBot = 198;
};

// Starts from the defaults and overrides what differs. In all five styles the widest half-width
// plus bodyR is 48 (Sedan 39 + 9, Van 40 + 8, Armored 43 + 5), and drawCar places tyres and
// mirrors at fixed offsets that suit this width.
CarGeom geomFor(Style s) {
    CarGeom g;
    const float cx = 64;
    switch (s) {
        case Style::Sedan:
            g.body = mirrored(cx, {{19, 27}, {30, 37}, {70, 39}, {130, 38}, {200, 39}, {228, 37}, {237, 30}});
            g.bodyR = 9;
            g.glass = mirrored(cx, {{80, 23}, {96, 33}, {178, 33}, {192, 25}});
            g.roofC = {cx, 138}, g.roofH = {35, 34};
            g.glassTop = 74, g.glassBot = 198;
            break;
        case Style::Hatch:
            g.body = mirrored(cx, {{20, 26}, {32, 36}, {198, 38}, {230, 37}, {236, 33}});
            g.bodyR = 10;
            g.glass = mirrored(cx, {{80, 23}, {96, 33}, {206, 33}, {216, 26}});
            g.roofC = {cx, 150}, g.roofH = {35, 44};
            g.axleF = 50, g.axleR = 196;
            g.glassTop = 74, g.glassBot = 222;
            g.tailLY = 239;
            break;
        case Style::Sport:
            g.body = mirrored(cx, {{16, 16}, {30, 30}, {62, 38}, {122, 36}, {182, 39}, {226, 38}, {237, 32}});
            g.bodyR = 9;
            g.glass = mirrored(cx, {{102, 19}, {118, 29}, {164, 30}, {180, 22}});
            g.roofC = {cx, 142}, g.roofH = {32, 22};
            g.axleF = 56, g.axleR = 200;
            g.noseY = 7, g.headY = 19, g.headX = 20;
            g.mirrorY = 112;
            g.glassTop = 96, g.glassBot = 186;
            break;
        case Style::Van:
            g.body = mirrored(cx, {{16, 34}, {26, 40}, {238, 40}});
            g.bodyR = 8;
            g.glass = mirrored(cx, {{38, 32}, {48, 38}, {74, 38}, {74, 30}});
            g.glassR = 5;
            g.roofC = {cx, 155}, g.roofH = {43, 87};
            g.roofR = 8;
            g.axleF = 46, g.axleR = 204;
            g.noseY = 8, g.headY = 14, g.headX = 30, g.tailLY = 242, g.tailLX = 34;
            g.mirrorY = 46;
            g.glassTop = 33, g.glassBot = 79;
            break;
        case Style::Armored:
            g.body = mirrored(cx, {{16, 30}, {28, 43}, {226, 43}, {240, 32}});
            g.bodyR = 5;
            g.glass = mirrored(cx, {{78, 30}, {80, 36}, {90, 36}, {92, 30}});
            g.glassR = 3;
            g.roofC = {cx, 156}, g.roofH = {40, 56};
            g.roofR = 6;
            g.axleF = 50, g.axleR = 204;
            g.tyreH = {8, 19};
            g.noseY = 11, g.headY = 18, g.headX = 25, g.tailLY = 239, g.tailLX = 30;
            // A negative height means no mirrors, because drawCar draws them only above 0.
            g.mirrorY = -1;
            g.glassTop = 75, g.glassBot = 95;
            break;
    }
    return g;
}

// `paint` must be set, since drawCar calls it for the body and mirrors with sprite coordinates,
// and its alpha is the alpha of the body. `under` runs between tyres and body, `over` after
// everything else. Both may be empty.
struct CarLook {
    Style style = Style::Sedan;
    std::function<Col(V2)> paint;
    std::function<Col(V2)> roofPaint;  // empty: same as paint
    float gloss = 0.55f, shin = 24.f;
    Col glass = hex(0x1a2535);
    float glassA = 1, tyreA = 1, shadowA = 0.38f;
    Col outline = hex(0x14151b);
    float outlineW = 0.9f;
    bool lights = true, seams = true;
    std::function<void(Canvas&, const CarGeom&)> under, over;
};

// Paints from the bottom up: shadow, tyres, `under`, body, seams, glass, roof, lights, mirrors,
// outlines, `over`. The order matters because each layer hides the ones before it: the body covers
// the inner part of the tyres and the roof covers the middle of the glass.
void drawCar(Canvas& cv, const CarLook& L) {
    const CarGeom g = geomFor(L.style);
    auto body = [&](V2 p) { return sdPoly(g.body, p) - g.bodyR; };
    auto glass = [&](V2 p) { return sdPoly(g.glass, p) - g.glassR; };
    auto roof = [&](V2 p) { return sdBox(p, g.roofC, g.roofH, g.roofR); };
    const auto& roofPaint = L.roofPaint ? L.roofPaint : L.paint;
    V2 so = shadowDir() * 4.f;
    if (L.shadowA > 0)
        fillSoft(
            cv, [&](V2 p) { return body(p - so) + 1.f; }, Col{0, 0, 0.02f, L.shadowA}, 5.f);

    for (float sx : {-1.f, 1.f})
        for (float ay : {g.axleF, g.axleR}) {
            // The tyre centre is 45 px from the middle and the tyre 7 px to each side, so it
            // reaches 52 px and shows 4 px beyond a body 48 px wide on each side.
            V2 c{64 + sx * 45, ay};
            auto tyre = [=](V2 p) { return sdBox(p, c, g.tyreH, 4); };
            fill(cv, tyre, [&](V2 p) {
                // Multiplying by sx makes this grow towards the outside on both sides, so left and
                // right tyres catch light on their outer edges.
                float out = (p.x - c.x) * sx;
                Col k = mixRgb(hex(0x1b1c21), hex(0x3a3c44), smooth(1, 6, out));
                return withA(k, L.tyreA);
            });
        }
    if (L.under) L.under(cv, g);

    fill(cv, body,
         [&](V2 p) { return bevelShade(L.paint(p), body(p), gradient(body, p), 16, L.gloss, L.shin); });
    if (L.seams) {
        // Hood and boot lids and door lines: faint dark seams give the body its panels.
        Col seam{0, 0, 0, 0.22f};
        float hy = g.glassTop - 6, by = g.glassBot + 6;
        float hwTop = 30;
        auto seamSd = [&](V2 p) {
            float d = 1e9f;
            d = std::min(d, sdSeg(p, {64 - hwTop, hy}, {64 + hwTop, hy}));
            // Leaves the boot line out if it would come within 14 px of the tail. With tailY at
            // 246 the limit is 232; the hatchback comes closest with 222 + 6 = 228.
            if (by < g.tailY - 14) d = std::min(d, sdSeg(p, {64 - hwTop, by}, {64 + hwTop, by}));
            float dy = (g.glassTop + g.glassBot) * 0.5f + 4;
            d = std::min(d, sdSeg(p, {64 - 45, dy}, {64 - 42, dy}));
            d = std::min(d, sdSeg(p, {64 + 42, dy}, {64 + 45, dy}));
            return d - 0.55f;
        };
        fillCol(cv, seamSd, seam);
    }

    fill(cv, glass, [&](V2 p) {
        float d = glass(p);
        float t = clamp01((p.y - g.glassTop) / (g.glassBot - g.glassTop));
        Col c = mixRgb(lift(L.glass, 0.12f), L.glass, t);
        // Diagonal reflections that repeat every 46 units of 0.9 x + y. The streak fills the first
        // 18% of a period and follows half a sine wave, so it fades in and out without an edge.
        float band = fract((p.x * 0.9f + p.y) / 46.f);
        if (band < 0.18f) c = lift(c, 0.16f * std::sin(band / 0.18f * kPi));
        c = shade(c, 0.55f + 0.45f * smooth(0, 5, -d));
        return withA(c, L.glassA);
    });
    // The roof lies on the glass and leaves a rim showing as windows. On the sedan the glass
    // reaches 39 px from the middle and y 74 to 198, the roof 35 px and y 104 to 172, so 30 px
    // remain as the windscreen and 4 px on each side.
    fill(cv, roof,
         [&](V2 p) { return bevelShade(roofPaint(p), roof(p), gradient(roof, p), 9, L.gloss, L.shin); });

    if (L.lights) {
        for (float sx : {-1.f, 1.f}) {
            V2 hc{64 + sx * g.headX, g.headY};
            auto head = [=](V2 p) { return sdBox(p, hc, {8, 3.2f}, 3); };
            fill(cv, head, [&](V2 p) {
                Col c = mixRgb(hex(0xfffbe6), hex(0xffd766), smooth(-3, 3, (p.y - hc.y)));
                return bevelShade(c, head(p), gradient(head, p), 2.5f, 0.9f, 12);
            });
            // The absolute distance less 0.5 is negative within half a pixel on either side of the
            // edge, which turns a filled shape into a line one pixel wide. The other outlines use
            // the same step with their own half-width.
            fillCol(
                cv, [&](V2 p) { return std::fabs(head(p)) - 0.5f; }, Col{0, 0, 0, 0.5f});
            V2 tc{64 + sx * g.tailLX, g.tailLY};
            auto tail = [=](V2 p) { return sdBox(p, tc, {9, 2.6f}, 2.4f); };
            fill(cv, tail,
                 [&](V2 p) { return bevelShade(hex(0xff2b2b), tail(p), gradient(tail, p), 2.5f, 0.8f, 12); });
            fillCol(
                cv, [&](V2 p) { return std::fabs(tail(p)) - 0.5f; }, Col{0.2f, 0, 0, 0.6f});
        }
    }
    if (g.mirrorY > 0) {
        for (float sx : {-1.f, 1.f}) {
            V2 mc{64 + sx * 49.5f, g.mirrorY};
            auto mir = [=](V2 p) { return sdEllipse(p, mc, {5, 3.4f}); };
            fill(cv, mir,
                 [&](V2 p) { return bevelShade(L.paint(p), mir(p), gradient(mir, p), 3, L.gloss, L.shin); });
            fillCol(
                cv, [&](V2 p) { return std::fabs(mir(p)) - 0.6f; }, withA(L.outline, L.outline.a * 0.9f));
        }
    }
    // Drawn after the paint, glass and lights, so the outline stays crisp on top of them. Half of
    // its width falls outside the body.
    fillCol(
        cv, [&](V2 p) { return std::fabs(body(p)) - L.outlineW; }, L.outline);
    fillCol(
        cv, [&](V2 p) { return std::fabs(glass(p)) - 0.5f; }, Col{0, 0, 0, 0.35f * L.glassA});
    if (L.over) L.over(cv, g);
}

// The same outline as `body` in drawCar, for liveries and effects that follow the edge. Change
// both together, or pinstripes and glow lines will leave the body's shape.
float bodySd(const CarGeom& g, V2 p) {
    return sdPoly(g.body, p) - g.bodyR;
}

// Emissive stroke with a glow around it (neon lines, light bars).
template <class S>
void glowStroke(Canvas& cv, S&& sd, Col c, float width, float glow) {
    // The halo comes first so that the solid line covers its centre. It has alpha 0.7 up to the
    // line's edge and 0.7 / e = 0.26 at `glow` pixels beyond. The line is then filled, and its
    // inner 40% again in near white, which makes it look lit.
    paintAll(cv, [&](V2 p) {
        float d = std::max(sd(p) - width, 0.f);
        float a = std::exp(-(d * d) / (glow * glow)) * 0.7f;
        return withA(c, a);
    });
    fillCol(
        cv, [&](V2 p) { return sd(p) - width; }, c);
    fillCol(
        cv, [&](V2 p) { return sd(p) - width * 0.4f; }, mix(c, Col{1, 1, 1, 1}, 0.7f));
}

// Four-pointed sparkle.
float sdSparkle(V2 p, V2 c, float r) {
    // The edge is where the square roots of |x| / r and |y| / r add up to 1, a star with hollow
    // sides and tips r away on the axes. The value is not a true distance, just a scaled one
    // running from -r / 4 in the middle to 0 on the edge, so use it for filling and not for
    // outlines of a given width.
    V2 q = vabs(p - c);
    float a = std::pow(q.x / r, 0.5f) + std::pow(q.y / r, 0.5f);
    return (a - 1) * r * 0.25f;
}

// `name` becomes the PNG's file name, and genCars also recognises the phantom car by it.
struct NamedCar {
    std::string name;
    CarLook look;
};

// Chalk strokes for the chalky car: polylines turned into segments.
struct Stroke {
    // Points in sprite pixels; w is half the width of the line.
    V2 a, b;
    Col c;
    float w;
};

// n points make n - 1 segments, and a single point makes none. A closed figure has to repeat its
// first point at the end, as the star does.
void addPolyline(std::vector<Stroke>& out, const std::vector<V2>& pts, Col c, float w) {
    for (size_t i = 1; i < pts.size(); ++i) out.push_back({pts[i - 1], pts[i], c, w});
}

// Only collects looks; the drawing happens later in genCars. The paint functions therefore hold
// what they need by value or through a shared_ptr, because the locals here are gone by the time
// they run. The font is needed just while the outlines of the number 5 are built.
std::vector<NamedCar> playerCars(const Font& font) {
    std::vector<NamedCar> cars;
    auto plain = [](Col c) { return [c](V2) { return c; }; };

    {  // Stock: plain red hatchback.
        CarLook l;
        l.style = Style::Hatch;
        l.paint = plain(hex(0xe0302b));
        cars.push_back({"stockCarSprite", l});
    }
    {  // Blue: blue saloon with twin white racing stripes.
        CarLook l;
        l.style = Style::Sedan;
        // Two stripes, 5 to 13 px from the middle on either side. The added 1 or -1 turns the
        // distance into a switch between full and no coverage, so the stripe edges are smoothed by
        // the supersampling alone.
        l.paint = [](V2 p) {
            Col c = hex(0x1f63e0);
            float dx = std::fabs(p.x - 64);
            return lay(c, hex(0xf4f7ff),
                       std::max(std::fabs(dx - 9) - 4.f, 0.f) - 0.001f + (dx > 13 || dx < 5 ? 1.f : -1.f));
        };
        cars.push_back({"blueCarSprite", l});
    }
    {  // Lucky: green with a four-leaf clover on the roof and hood.
        CarLook l;
        l.style = Style::Hatch;
        // Four leaves turned 45 degrees off the axes, each made of two circles melted into a third
        // nearer the centre, plus a slanted stalk. The leaves reach about s from the centre, since
        // 0.70 s + 0.3 s is close to s.
        auto clover = [](V2 p, V2 c, float s) {
            V2 q = p - c;
            float d = 1e9f;
            for (int i = 0; i < 4; ++i) {
                V2 o = rot(V2{0, -s * 0.52f}, float(i) * kPi * 0.5f + kPi * 0.25f);
                V2 a = rot(V2{-s * 0.22f, -s * 0.66f}, float(i) * kPi * 0.5f + kPi * 0.25f);
                V2 b = rot(V2{s * 0.22f, -s * 0.66f}, float(i) * kPi * 0.5f + kPi * 0.25f);
                float leaf = std::min(sdCircle(q, a, s * 0.3f), sdCircle(q, b, s * 0.3f));
                leaf = smin(leaf, sdCircle(q, o * 0.55f, s * 0.2f), s * 0.15f);
                d = std::min(d, leaf);
            }
            d = std::min(d, sdSeg(q, {0, 0}, {s * 0.35f, s * 1.05f}) - s * 0.07f);
            return d;
        };
        l.paint = [clover](V2 p) {
            Col c = hex(0x2aa24a);
            c = mixRgb(c, hex(0x3fc463), 0.25f * smooth(60, 0, std::fabs(p.x - 64)));
            // The smaller of the two distances draws both clovers at once. The dark colour goes on
            // first, 1.6 px wider, and the light one on top leaves that margin as a rim.
            float d = std::min(clover(p, {64, 46}, 22), clover(p, {64, 150}, 30));
            c = lay(c, hex(0x125c26), d - 1.6f);
            c = lay(c, hex(0xe8ffd9), d);
            return c;
        };
        cars.push_back({"luckyCarSprite", l});
    }
    {  // Punk: hot pink with metal spikes and a lime mohawk.
        CarLook l;
        l.style = Style::Sport;
        l.paint = [](V2 p) {
            Col c = hex(0xff2f93);
            // Black jagged zig-zag band on the hood.
            float zig = 40 + 6 * std::fabs(fract((p.x - 64) / 16.f) * 2 - 1);
            float d = std::fabs(p.y - zig) - 3.5f;
            c = lay(c, hex(0x141018), d);
            return c;
        };
        // Drawn before the body, which then covers whatever part of the spikes it overlaps. y runs
        // from 70 to 180 in steps of 22, which makes six spikes a side.
        l.under = [](Canvas& cv, const CarGeom& g) {
            for (float sx : {-1.f, 1.f})
                for (float y = 70; y <= 180; y += 22) {
                    float edge = 64 + sx * 47;
                    Poly sp{{edge, y - 6}, {edge + sx * 11, y}, {edge, y + 6}};
                    auto sd = [sp](V2 p) { return sdPoly(sp, p) - 0.6f; };
                    fill(cv, sd, [&](V2 p) {
                        return bevelShade(hex(0xc9ced8), sd(p), gradient(sd, p), 3, 1.0f, 10);
                    });
                    fillCol(
                        cv, [&](V2 p) { return std::fabs(sd(p)) - 0.5f; }, hex(0x22232a));
                }
            (void)g;
        };
        l.over = [](Canvas& cv, const CarGeom& g) {
            // The spikes are 12 px long but 9 px apart and drawn from front to back, so each tip
            // overlaps the base of the one ahead by 3 px.
            for (int i = 0; i < 5; ++i) {
                float y = g.roofC.y - g.roofH.y + 4 + float(i) * 9.f;
                Poly sp{{64 - 6, y + 10}, {64, y - 2}, {64 + 6, y + 10}};
                auto sd = [sp](V2 p) { return sdPoly(sp, p) - 0.8f; };
                fill(cv, sd,
                     [&](V2 p) { return bevelShade(hex(0xb6ff1a), sd(p), gradient(sd, p), 3, 0.6f, 12); });
                fillCol(
                    cv, [&](V2 p) { return std::fabs(sd(p)) - 0.55f; }, hex(0x1c2a05));
            }
            // Silver studs around the nose.
            for (float x : {40.f, 52.f, 76.f, 88.f}) {
                V2 c{x, 26};
                auto sd = [c](V2 p) { return sdCircle(p, c, 2.6f); };
                fill(cv, sd,
                     [&](V2 p) { return bevelShade(hex(0xe6e9ef), sd(p), gradient(sd, p), 2.5f, 1.2f, 10); });
            }
        };
        cars.push_back({"punkCarSprite", l});
    }
    {  // Golden: polished gold with sparkles.
        CarLook l;
        l.style = Style::Sport;
        l.gloss = 1.3f, l.shin = 14;
        l.paint = [](V2 p) {
            // Broad diagonal bands between dark and light gold. t runs through 0..1 and back once
            // every 84 units (2 pi / 0.075), and the mix stays between 0.1 and 0.95, so neither
            // end colour appears pure.
            float t = 0.5f + 0.5f * std::cos((p.x * 0.8f - p.y * 0.35f) * 0.075f);
            return mixRgb(hex(0xa8720c), hex(0xffdb5c), t * 0.85f + 0.1f);
        };
        l.glass = hex(0x2a2210);
        l.over = [](Canvas& cv, const CarGeom&) {
            for (V2 c : {V2{42, 60}, V2{88, 200}, V2{78, 132}}) {
                fillSoft(
                    cv, [c](V2 p) { return sdCircle(p, c, 2); }, Col{1, 1, 0.85f, 0.5f}, 4);
                fillCol(
                    cv, [c](V2 p) { return sdSparkle(p, c, 9); }, Col{1, 1, 0.95f, 1});
            }
        };
        cars.push_back({"goldenCarSprite", l});
    }
    {  // Armored: grey plated with rivets and slit windows.
        CarLook l;
        l.style = Style::Armored;
        l.gloss = 0.35f, l.shin = 16;
        auto plates = [](V2 p, bool roof) {
            Col c = hex(0x7b838e);
            c = mixRgb(c, hex(0x5d646e), 0.35f * fbm(p * 0.06f, 3, 0, 77));
            float d = 1e9f;
            const float ys[] = {44, 70, 110, 200, 224};
            if (!roof)
                for (float y : ys) d = std::min(d, std::fabs(p.y - y));
            // The nested absolute values fold the car about its middle, so one term gives the
            // seams at x = 42 and x = 86.
            d = std::min(d, std::fabs(std::fabs(p.x - 64) - 22));
            c = lay(c, hex(0x3b4048), d - 0.7f);
            c = lay(c, hex(0xa4acb6), std::fabs(d - 1.6f) - 0.4f);
            // Rivets along the seams.
            float rv = 1e9f;
            for (float y : ys)
                for (float x = 24; x <= 104; x += 10) rv = std::min(rv, sdCircle(p, {x, y - 4}, 1.4f));
            for (float y = 30; y <= 230; y += 12) {
                rv = std::min(rv, sdCircle(p, {64 - 26, y}, 1.4f));
                rv = std::min(rv, sdCircle(p, {64 + 26, y}, 1.4f));
            }
            c = lay(c, hex(0x30343b), rv - 0.5f);
            c = lay(c, hex(0xc8ced6), rv);
            return c;
        };
        l.paint = [plates](V2 p) { return plates(p, false); };
        l.roofPaint = [plates](V2 p) {
            Col c = plates(p, true);
            float h = sdCircle(p, {64, 150}, 13);
            c = lay(c, hex(0x3a3f47), std::fabs(h) - 1.4f);
            c = lay(c, hex(0x9aa2ac), std::fabs(h + 4) - 0.6f);
            return c;
        };
        l.glass = hex(0x101820);
        l.over = [](Canvas& cv, const CarGeom&) {
            // Front ram bar.
            auto bar = [](V2 p) { return sdBox(p, {64, 7}, {40, 3.2f}, 2.5f); };
            fill(cv, bar,
                 [&](V2 p) { return bevelShade(hex(0x3c4048), bar(p), gradient(bar, p), 2.5f, 0.8f, 10); });
            fillCol(
                cv, [&](V2 p) { return std::fabs(bar(p)) - 0.5f; }, hex(0x121317));
        };
        cars.push_back({"armoredCarSprite", l});
    }
    {  // Phantom: ghostly dark violet, drawn translucent with a glowing rim (see genCars).
        CarLook l;
        l.style = Style::Sport;
        l.paint = [](V2 p) {
            // Scaling x by 0.05 and y by 0.02 makes noise cells 20 px wide and 50 px long, so the
            // pattern looks like wisps streaming along the car.
            float n = fbm(V2{p.x * 0.05f, p.y * 0.02f}, 4, 0, 5150);
            Col c = mixRgb(hex(0x231d3b), hex(0x6d5fa8), smooth(0.45f, 0.8f, n));
            return c;
        };
        l.glass = hex(0x07060d);
        l.gloss = 0.8f;
        l.shadowA = 0.15f;
        cars.push_back({"phantomCarSprite", l});
    }
    {  // Chalky: white with pastel chalk scribbles.
        CarLook l;
        l.style = Style::Hatch;
        // Shared because std::function copies its callable: all copies of the paint then use one
        // list of several hundred segments. The list is complete before the paint is first called.
        auto strokes = std::make_shared<std::vector<Stroke>>();
        Col pink = hex(0xff7fbf), blue = hex(0x5cb8ff), yellow = hex(0xffd43b), green = hex(0x5fd35f),
            orange = hex(0xff9f43);
        {
            std::vector<V2> z;  // zig-zag across the hood
            for (int i = 0; i <= 8; ++i) z.push_back({26 + float(i) * 9.5f, (i % 2) ? 30.f : 52.f});
            addPolyline(*strokes, z, blue, 1.5f);
            std::vector<V2> sp;  // spiral on the boot
            for (int i = 0; i <= 80; ++i) {
                float t = float(i) / 80.f * 5.5f * kPi;
                float r = 2 + 2.4f * t;
                sp.push_back({84 + r * std::cos(t) * 0.6f, 232 + r * std::sin(t) * 0.3f});
            }
            addPolyline(*strokes, sp, pink, 1.4f);
            std::vector<V2> hrt;  // heart on the roof
            for (int i = 0; i <= 60; ++i) {
                float t = float(i) / 60.f * 2 * kPi;
                // Parametric heart curve. The power takes a negative sine without trouble because
                // the exponent is a whole number, and y is subtracted below since image y points
                // down.
                float x = 16 * std::pow(std::sin(t), 3.f);
                float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
                hrt.push_back({64 + x * 1.2f, 132 - y * 1.2f});
            }
            addPolyline(*strokes, hrt, pink, 1.6f);
            std::vector<V2> st;  // star on the roof
            Poly sp5 = starPoly({64, 178}, 14, 6, 5, 0.2f);
            for (auto v : sp5) st.push_back(v);
            st.push_back(sp5[0]);
            addPolyline(*strokes, st, yellow, 1.5f);
            std::vector<V2> sm;  // smiley on the hood
            for (int i = 0; i <= 40; ++i) {
                float t = float(i) / 40.f * 2 * kPi;
                sm.push_back({42 + 10 * std::cos(t), 64 + 10 * std::sin(t)});
            }
            addPolyline(*strokes, sm, green, 1.4f);
            std::vector<V2> mouth;
            for (int i = 0; i <= 12; ++i) {
                // Angles from 0.2 pi to 0.8 pi lie on the lower half of the circle, as y points
                // down, so the arc is a smile.
                float t = 0.2f * kPi + float(i) / 12.f * 0.6f * kPi;
                mouth.push_back({42 + 6 * std::cos(t), 64 + 6 * std::sin(t)});
            }
            addPolyline(*strokes, mouth, green, 1.3f);
            // A segment 0.2 px long with round ends serves as a dot. Its ends must not be equal:
            // sdSeg would give NaN, the test in `chalk` would fail and the eye would vanish.
            strokes->push_back({{38.5f, 61}, {38.5f, 61.2f}, green, 1.6f});
            strokes->push_back({{45.5f, 61}, {45.5f, 61.2f}, green, 1.6f});
            Rng r(8);
            for (int k = 0; k < 5; ++k) {  // loose squiggles down the sides
                std::vector<V2> q;
                float x0 = r.uni() < 0.5f ? 22 : 98, y0 = r.range(80, 200);
                for (int i = 0; i <= 14; ++i)
                    q.push_back({x0 + 4 * std::sin(float(i) * 1.7f + float(k)), y0 + float(i) * 2.4f});
                Col cs[] = {blue, orange, yellow, pink, green};
                addPolyline(*strokes, q, cs[k], 1.2f);
            }
            std::vector<V2> ar;  // arrow on the hood
            ar = {{70, 68}, {92, 68}};
            addPolyline(*strokes, ar, orange, 1.5f);
            addPolyline(*strokes, {{86, 63}, {92, 68}, {86, 73}}, orange, 1.5f);
        }
        auto chalk = [strokes](V2 p, Col base) {
            Col c = base;
            for (auto& s : *strokes) {
                // Strokes are laid in list order, so later ones cross over earlier ones. Noise
                // thins the colour to between 55 and 100 percent for a chalky grain, and it is
                // computed only within 1 px of a stroke.
                float d = sdSeg(p, s.a, s.b) - s.w;
                if (d < 1) {
                    float grain = 0.55f + 0.45f * vnoise(p * 1.6f, 0, 99);
                    c = mixRgb(c, s.c, cov(d) * grain);
                }
            }
            return c;
        };
        l.paint = [chalk](V2 p) {
            Col base = mixRgb(hex(0xf4f2ec), hex(0xe3e0d8), fbm(p * 0.05f, 3, 0, 41) * 0.6f);
            return chalk(p, base);
        };
        cars.push_back({"chalkyCarSprite", l});
    }
    {  // Neon: near-black with glowing cyan and magenta lines.
        CarLook l;
        l.style = Style::Sport;
        l.paint = [](V2) { return hex(0x12121c); };
        l.glass = hex(0x080812);
        l.gloss = 0.7f;
        l.over = [](Canvas& cv, const CarGeom& g) {
            glowStroke(
                cv, [&](V2 p) { return std::fabs(bodySd(g, p) + 5); }, hex(0x18f0ff), 1.0f, 3.0f);
            auto roof = [&](V2 p) { return std::fabs(sdBox(p, g.roofC, g.roofH - V2{4, 4}, g.roofR - 3)); };
            glowStroke(cv, roof, hex(0xff2bd6), 0.9f, 2.5f);
            auto hood = [&](V2 p) {
                return std::min(sdSeg(p, {58, 18}, {58, g.glassTop - 8}),
                                sdSeg(p, {70, 18}, {70, g.glassTop - 8}));
            };
            glowStroke(cv, hood, hex(0xff2bd6), 0.9f, 2.5f);
            auto boot = [&](V2 p) { return sdSeg(p, {44, 214}, {84, 214}); };
            glowStroke(cv, boot, hex(0x18f0ff), 0.9f, 2.5f);
        };
        cars.push_back({"neonCarSprite", l});
    }
    {  // Cross: orange with a big black X stripe.
        CarLook l;
        l.style = Style::Sedan;
        l.paint = [](V2 p) {
            Col c = hex(0xff8a1c);
            V2 a{20, 14}, b{108, 242};
            // Unit directions of the two diagonals. The cross product with each gives the distance
            // to that diagonal, and the smaller one describes the whole X. White reaches 10 px and
            // black 7.5 px, leaving white borders of 2.5 px.
            V2 d1 = norm(b - a), d2 = norm(V2{a.x - b.x, b.y - a.y});
            float e1 = std::fabs(cross(p - a, d1));
            float e2 = std::fabs(cross(p - V2{b.x, a.y}, d2));
            float d = std::min(e1, e2);
            c = lay(c, hex(0xffffff), d - 10);
            c = lay(c, hex(0x15151a), d - 7.5f);
            return c;
        };
        cars.push_back({"crossCarSprite", l});
    }
    {  // Tri: three-colour body, front to back.
        CarLook l;
        l.style = Style::Sedan;
        l.paint = [](V2 p) {
            Col c = p.y < 100 ? hex(0xffcf2e) : (p.y < 170 ? hex(0x22c1d6) : hex(0xff4a6e));
            c = lay(c, hex(0xffffff), std::min(std::fabs(p.y - 100), std::fabs(p.y - 170)) - 1.4f);
            return c;
        };
        cars.push_back({"triCarSprite", l});
    }
    {  // Cinco: powder-blue racer, orange centre stripe, number 5 roundel on the roof.
        CarLook l;
        l.style = Style::Sport;
        // The digit's outline is built once and shared by the copies of the livery. textShape
        // starts at the baseline and x = 0, so centreAt then moves it to the middle of the
        // roundel.
        auto five = std::make_shared<Shape>(textShape(font, "5", 44, 44, 0, 0));
        CarGeom g = geomFor(Style::Sport);
        five->centreAt(g.roofC);
        auto five2 = std::make_shared<Shape>(textShape(font, "5", 26, 26, 0, 0));
        five2->centreAt({64, 50});
        auto livery = [five, five2, g](V2 p) {
            Col c = hex(0x86c5ea);
            float dx = std::fabs(p.x - 64);
            c = lay(c, hex(0xffffff), dx - 12);
            c = lay(c, hex(0xff7a1a), dx - 10);
            float r1 = sdCircle(p, g.roofC, 19), r2 = sdCircle(p, {64, 50}, 12);
            // Nearest of the two roundels. The black disc is laid first and the white one 1.5 px
            // smaller on top, which leaves a black rim.
            float r = std::min(r1, r2);
            c = lay(c, hex(0x15151a), r);
            c = lay(c, hex(0xffffff), r + 1.5f);
            float f = std::min(sdShape(*five, p), sdShape(*five2, p));
            c = lay(c, hex(0x15151a), f);
            return c;
        };
        l.paint = livery;
        cars.push_back({"cincoCarSprite", l});
    }
    {  // Navy: deep navy with gold pinstripes.
        CarLook l;
        l.style = Style::Sedan;
        CarGeom g = geomFor(Style::Sedan);
        l.paint = [g](V2 p) {
            Col c = hex(0x1b2c63);
            float d = std::fabs(bodySd(g, p) + 6);
            c = lay(c, hex(0xe8bf4a), d - 0.8f);
            float dx = std::fabs(std::fabs(p.x - 64) - 4);
            if (p.y > 18 && p.y < 70) c = lay(c, hex(0xe8bf4a), dx - 0.8f);
            return c;
        };
        l.roofPaint = [g](V2 p) {
            Col c = hex(0x1b2c63);
            Poly st = starPoly(g.roofC, 12, 5, 5, 0);
            c = lay(c, hex(0xe8bf4a), sdPoly(st, p));
            return c;
        };
        cars.push_back({"navyCarSprite", l});
    }
    {  // Midnight: very dark blue with a starfield.
        CarLook l;
        l.style = Style::Sport;
        auto stars = std::make_shared<std::vector<std::array<float, 3>>>();
        Rng r(14);
        // The stars are placed once, when the look is built. Drawing random numbers inside the
        // paint would give each sample its own sky.
        for (int i = 0; i < 90; ++i)
            stars->push_back({r.range(14, 114), r.range(6, 250), r.range(0.4f, 1.2f)});
        l.paint = [stars](V2 p) {
            float n = fbm(p * 0.03f, 3, 0, 1404);
            Col c = mixRgb(hex(0x070b24), hex(0x2a1850), smooth(0.5f, 0.85f, n) * 0.7f);
            for (auto& s : *stars) {
                float d = sdCircle(p, {s[0], s[1]}, s[2]);
                if (d < 1) c = lay(c, hex(0xf2f6ff), d);
            }
            for (V2 s : {V2{38, 40}, V2{90, 150}, V2{46, 210}, V2{80, 70}})
                c = lay(c, hex(0xffffff), sdSparkle(p, s, 6));
            return c;
        };
        l.glass = hex(0x050712);
        l.gloss = 0.8f;
        cars.push_back({"midnightCarSprite", l});
    }
    {  // Rainbow: diagonal rainbow bands.
        CarLook l;
        l.style = Style::Hatch;
        l.paint = [](V2 p) {
            float t = (p.y * 0.8f + p.x * 0.45f) / 250.f;
            // Rounds down to sevenths, which gives flat bands instead of a smooth sweep. The
            // factor 0.86 keeps the last colours short of a full turn back to red: band 6/7 has
            // hue 0.74.
            float band = std::floor(t * 7.f) / 7.f;
            Col c = hsv(band * 0.86f, 0.78f, 1.0f);
            float e = std::fabs(fract(t * 7.f) - 0.5f);
            (void)e;
            return c;
        };
        cars.push_back({"rainbowCarSprite", l});
    }
    {  // Blaze: black with hot-rod flames licking back from the nose.
        CarLook l;
        l.style = Style::Sport;
        auto flame = [](V2 p) {
            // Distance-like value: negative inside the flame region.
            float x = p.x - 64;
            float t = fract(x / 17.f + p.y * 0.006f + 0.5f);
            // Highest in the middle of each 17 px tongue and 0 at its sides; the power narrows it
            // to a point. The flame thus ends between about 52 and 147 px from the top, moved by
            // the wobble and shortened towards the flanks.
            float tip = std::pow(1 - std::fabs(2 * t - 1), 1.6f);
            float wob = 6 * std::sin(p.y * 0.07f + x * 0.05f);
            float limit = 52 + 95 * tip + wob - 18 * smooth(20, 48, std::fabs(x));
            return p.y - limit;
        };
        l.paint = [flame](V2 p) {
            Col c = hex(0x17161b);
            float f = flame(p);
            // flame returns p.y - limit, so this recovers the limit. r is then the position along
            // the tongue, 0 at the nose and 1 at the tip, which picks the colour from yellow to
            // red. The max guards the division.
            float lim = p.y - f;
            float r = clamp01(p.y / std::max(lim, 1.f));
            Col fl = r < 0.45f ? mixRgb(hex(0xfff27a), hex(0xffb300), r / 0.45f)
                               : mixRgb(hex(0xff8c00), hex(0xe0141c), smooth(0.45f, 1.f, r));
            c = lay(c, hex(0x8a0d0d), f - 2.f);
            c = lay(c, fl, f);
            return c;
        };
        l.roofPaint = [](V2) { return hex(0x17161b); };
        l.gloss = 0.8f;
        cars.push_back({"blazeCarSprite", l});
    }
    {  // Invi: almost invisible glass body with a bright outline.
        CarLook l;
        l.style = Style::Sedan;
        // The alpha grows from 0.10 at the nose to 0.16 at the tail. bevelShade passes alpha
        // through unchanged, so the body stays see-through and the bright outlines carry the
        // shape.
        l.paint = [](V2 p) { return Col{0.8f, 0.92f, 1.f, 0.1f + 0.06f * smooth(0, 256, p.y)}; };
        l.glass = Col{0.6f, 0.8f, 1.f, 1};
        l.glassA = 0.16f;
        l.tyreA = 0.45f;
        l.shadowA = 0.08f;
        l.outline = Col{0.86f, 0.97f, 1.f, 0.95f};
        l.outlineW = 1.1f;
        l.lights = false;
        l.seams = false;
        l.gloss = 0.2f;
        l.over = [](Canvas& cv, const CarGeom& g) {
            auto gl = [&](V2 p) { return std::fabs(sdPoly(g.glass, p) - g.glassR) - 0.6f; };
            fillCol(cv, gl, Col{0.86f, 0.97f, 1.f, 0.7f});
            auto rf = [&](V2 p) { return std::fabs(sdBox(p, g.roofC, g.roofH, g.roofR)) - 0.6f; };
            fillCol(cv, rf, Col{0.86f, 0.97f, 1.f, 0.7f});
            paintAll(cv, [&](V2 p) {
                float band = fract((p.x * 0.9f + p.y) / 90.f);
                float a = band < 0.12f ? 0.22f * std::sin(band / 0.12f * kPi) : 0.f;
                // Adding 2 to the distance keeps the reflection 2 px inside the edge, clear of the
                // outline.
                return Col{1, 1, 1, a * cov(bodySd(g, p) + 2)};
            });
            for (float sx : {-1.f, 1.f}) {
                V2 hc{64 + sx * g.headX, g.headY};
                fillCol(
                    cv,
                    [=](V2 p) {
                        return std::fabs(sdBox(p, hc, {8, 3.2f}, 3)) - 0.5f;
                    },
                    Col{1, 1, 0.8f, 0.8f});
            }
        };
        cars.push_back({"inviCarSprite", l});
    }
    {  // Camo: olive camouflage on a rugged armoured body.
        CarLook l;
        l.style = Style::Armored;
        l.gloss = 0.25f, l.shin = 14;
        l.paint = [](V2 p) {
            // Two independent noise fields make the blotches. The tests run in order and a later
            // one wins: sand covers green where both apply, and brown covers sand.
            float n1 = fbm(p * 0.045f, 4, 0, 31), n2 = fbm(p * 0.05f + V2{7, 3}, 4, 0, 57);
            Col c = hex(0x6b7445);
            if (n1 > 0.56f) c = hex(0x3a4526);
            if (n2 > 0.6f) c = hex(0xb0a473);
            if (n1 < 0.38f) c = hex(0x6a5235);
            return c;
        };
        l.glass = hex(0x141a12);
        l.over = [](Canvas& cv, const CarGeom&) {
            // Spare wheel on the back and a jerry can rack.
            auto spare = [](V2 p) { return sdBox(p, {64, 243}, {15, 6}, 4); };
            fill(cv, spare,
                 [&](V2 p) { return bevelShade(hex(0x23242a), spare(p), gradient(spare, p), 3, 0.4f, 10); });
            fillCol(
                cv,
                [&](V2 p) {
                    return sdBox(p, {64, 243}, {6, 2.5f}, 2);
                },
                hex(0x7b8088));
        };
        cars.push_back({"camoCarSprite", l});
    }
    return cars;
}

// Same scheme as playerCars. These cars are also drawn nose up here; genCars turns the finished
// images to face down the screen.
std::vector<NamedCar> trafficCars() {
    std::vector<NamedCar> cars;
    auto plain = [](Col c) { return [c](V2) { return c; }; };
    struct T {
        const char* name;
        uint32_t col;
        Style st;
    };
    const T list[] = {{"traffic_red", 0xd8383a, Style::Sedan},    {"traffic_yellow", 0xf5c21b, Style::Hatch},
                      {"traffic_green", 0x3aa94b, Style::Sport},  {"traffic_white", 0xeceef0, Style::Sedan},
                      {"traffic_purple", 0x8048cc, Style::Sport}, {"traffic_orange", 0xf07a1c, Style::Van},
                      {"traffic_cyan", 0x25bfd4, Style::Hatch}};
    for (const T& t : list) {
        CarLook l;
        l.style = t.st;
        l.paint = plain(hex(t.col));
        // Vans get roof bars here and the white car a sunroof below. Each sets `over`, which holds
        // one function, and the two don't meet because the white car is a sedan.
        if (t.st == Style::Van)
            l.over = [](Canvas& cv, const CarGeom& g) {
                for (float y : {g.roofC.y - 50, g.roofC.y + 10, g.roofC.y + 70}) {
                    auto bar = [y](V2 p) { return sdBox(p, {64, y}, {40, 2.4f}, 2); };
                    fill(cv, bar, [&](V2 p) {
                        return bevelShade(hex(0x9aa0a8), bar(p), gradient(bar, p), 2, 0.8f, 10);
                    });
                    fillCol(
                        cv, [&](V2 p) { return std::fabs(bar(p)) - 0.4f; }, hex(0x2a2c31));
                }
            };
        if (std::string(t.name) == "traffic_white")
            l.over = [](Canvas& cv, const CarGeom& g) {
                auto sun = [&](V2 p) { return sdBox(p, g.roofC - V2{0, 6}, {20, 14}, 4); };
                fill(cv, sun, [&](V2 p) {
                    return shade(mixRgb(hex(0x3a4d63), hex(0x1a2331), clamp01((p.y - g.roofC.y + 20) / 28)),
                                 0.7f + 0.3f * smooth(0, 3, -sun(p)));
                });
                fillCol(
                    cv, [&](V2 p) { return std::fabs(sun(p)) - 0.5f; }, Col{0, 0, 0, 0.5f});
            };
        cars.push_back({t.name, l});
    }
    {  // Police: black and white with a red-blue light bar.
        CarLook l;
        l.style = Style::Sedan;
        l.paint = [](V2 p) { return (p.y > 86 && p.y < 190) ? hex(0xf3f4f6) : hex(0x17181d); };
        l.roofPaint = [](V2) { return hex(0xf3f4f6); };
        l.over = [](Canvas& cv, const CarGeom& g) {
            float y = g.roofC.y - 14;
            auto red = [y](V2 p) { return sdBox(p, {50, y}, {13, 5}, 3); };
            auto blue = [y](V2 p) { return sdBox(p, {78, y}, {13, 5}, 3); };
            // The wide red and blue halos go on first, so the dark base and the lamps drawn next
            // stay sharp on top and the glow shows around them.
            fillSoft(
                cv, [&](V2 p) { return red(p) - 3; }, Col{1, 0.1f, 0.1f, 0.45f}, 7);
            fillSoft(
                cv, [&](V2 p) { return blue(p) - 3; }, Col{0.15f, 0.35f, 1, 0.45f}, 7);
            auto base = [y](V2 p) { return sdBox(p, {64, y}, {30, 6.5f}, 4); };
            fill(cv, base,
                 [&](V2 p) { return bevelShade(hex(0x2b2d33), base(p), gradient(base, p), 2, 0.6f, 10); });
            fill(cv, red,
                 [&](V2 p) { return bevelShade(hex(0xff2424), red(p), gradient(red, p), 3, 1.0f, 8); });
            fill(cv, blue,
                 [&](V2 p) { return bevelShade(hex(0x2a64ff), blue(p), gradient(blue, p), 3, 1.0f, 8); });
            fillCol(
                cv, [&](V2 p) { return std::fabs(base(p)) - 0.5f; }, hex(0x0d0e11));
            // Gold star badge on the bonnet.
            Poly st = starPoly({64, 46}, 9, 4, 5, 0);
            auto sd = [&](V2 p) { return sdPoly(st, p) - 0.6f; };
            fill(cv, sd,
                 [&](V2 p) { return bevelShade(hex(0xf2c230), sd(p), gradient(sd, p), 2, 0.9f, 10); });
            // Push bar.
            auto bar = [](V2 p) { return sdBox(p, {64, 6}, {24, 2.6f}, 2); };
            fillCol(cv, bar, hex(0x2a2b30));
        };
        cars.push_back({"police", l});
    }
    {  // Ambulance: white van with a red stripe, red cross and lights.
        CarLook l;
        l.style = Style::Van;
        l.paint = [](V2 p) {
            Col c = hex(0xf5f6f8);
            float dx = std::fabs(p.x - 64);
            // |dx - 44| - 3 covers 41 to 47 px from the middle on both sides at once. The test on
            // y keeps the stripe behind the windscreen, whose glass ends at 79.
            if (p.y > 80) c = lay(c, hex(0xe3262a), std::fabs(dx - 44) - 3);
            return c;
        };
        CarGeom vg = geomFor(Style::Van);
        l.roofPaint = [vg](V2 p) {
            Col c = hex(0xf5f6f8);
            V2 cc = vg.roofC + V2{0, 12};
            // The union of a wide and a tall box makes the cross, 48 px across with arms 16 px
            // thick.
            float arm = std::min(sdBox(p, cc, {24, 8}, 1.5f), sdBox(p, cc, {8, 24}, 1.5f));
            c = lay(c, hex(0xe3262a), arm);
            float band = std::fabs(p.y - (vg.roofC.y + vg.roofH.y - 14)) - 5;
            c = lay(c, hex(0xe3262a), band);
            return c;
        };
        l.over = [](Canvas& cv, const CarGeom& g) {
            float y = g.roofC.y - g.roofH.y + 9;
            auto red = [y](V2 p) { return sdBox(p, {48, y}, {13, 4.5f}, 3); };
            auto blue = [y](V2 p) { return sdBox(p, {80, y}, {13, 4.5f}, 3); };
            fillSoft(
                cv, [&](V2 p) { return red(p) - 3; }, Col{1, 0.1f, 0.1f, 0.45f}, 7);
            fillSoft(
                cv, [&](V2 p) { return blue(p) - 3; }, Col{0.15f, 0.35f, 1, 0.45f}, 7);
            auto base = [y](V2 p) { return sdBox(p, {64, y}, {33, 6}, 4); };
            fill(cv, base,
                 [&](V2 p) { return bevelShade(hex(0x2b2d33), base(p), gradient(base, p), 2, 0.6f, 10); });
            fill(cv, red,
                 [&](V2 p) { return bevelShade(hex(0xff2424), red(p), gradient(red, p), 3, 1.0f, 8); });
            fill(cv, blue,
                 [&](V2 p) { return bevelShade(hex(0x2a64ff), blue(p), gradient(blue, p), 3, 1.0f, 8); });
            fillCol(
                cv, [&](V2 p) { return std::fabs(base(p)) - 0.5f; }, hex(0x0d0e11));
            for (float sx : {-1.f, 1.f}) {  // amber markers at the back corners
                V2 c{64 + sx * 40, 236};
                auto am = [c](V2 p) { return sdCircle(p, c, 3); };
                fill(cv, am,
                     [&](V2 p) { return bevelShade(hex(0xffa41a), am(p), gradient(am, p), 2, 1.0f, 8); });
            }
        };
        cars.push_back({"ambulance", l});
    }
    return cars;
}

// Draws one sprite per look on a fresh canvas. The player cars use the normal light; the traffic
// cars are drawn under a flipped light and turned afterwards.
void genCars(const Font& font) {
    std::printf("cars\n");
    for (auto& c : playerCars(font)) {
        Canvas cv(128, 256, 3);
        if (c.name == "phantomCarSprite") {
            // The phantom is drawn opaque on a layer of its own and then laid over the wisps at
            // 66% as a whole. Making its parts translucent one by one would let the tyres and
            // shadow show through the body.
            Canvas layer(128, 256, 3);
            drawCar(layer, c.look);
            CarGeom g = geomFor(c.look.style);
            // Wisps trailing off the back and sides.
            paintAll(cv, [&](V2 p) {
                // The wisps exist only outside the body (d > 0) and fade by a factor e every 7 px;
                // the noise, stretched along the car, breaks them into strands.
                float d = bodySd(g, p);
                float n = fbm(V2{p.x * 0.08f, p.y * 0.03f - 0.5f}, 4, 0, 1707);
                float a =
                    std::exp(-std::max(d, 0.f) / 7.f) * smooth(0.35f, 0.75f, n) * 0.55f * (d > 0 ? 1.f : 0.f);
                return Col{0.72f, 0.64f, 1.f, a};
            });
            composite(cv, layer, 0.66f);
            glowStroke(
                cv, [&](V2 p) { return std::fabs(bodySd(g, p)); }, hex(0xb9a6ff), 0.6f, 3.5f);
        } else {
            drawCar(cv, c.look);
        }
        save(cv, c.name);
    }
    std::printf("traffic\n");
    V3 keep = g_light;
    // The half turn in save also turns the shading. With x and y of the light negated first,
    // highlights and shadows end up where the unturned sprites have them; z points at the viewer
    // and is not affected.
    g_light = {-keep.x, -keep.y, keep.z};  // drawn nose up, then turned to face down the screen
    for (auto& c : trafficCars()) {
        Canvas cv(128, 256, 3);
        drawCar(cv, c.look);
        save(cv, c.name, true);
    }
    // The light has to be put back, since the generators that run after this one shade with the
    // same global.
    g_light = keep;
}

// ---------------------------------------------------------------------------------------------
// Rocket

// Rocket with its nose along -y in local space (sprite 48x160: body 10..118, flame below);
// placed at `at` (the local point (24,80)), turned by `ang` and scaled by `sc`.
void drawRocket(Canvas& cv, V2 at, float ang, float sc, bool flame) {
    // Undoes the placement in reverse order, taking a canvas point back to the rocket's own
    // coordinates: shift to `at`, turn back, divide by the scale, then add the pivot (24, 80).
    auto toL = [=](V2 p) { return rot(p - at, -ang) / sc + V2{24, 80}; };
    // Lets a shape written in local units be used on the canvas. The local distance is multiplied
    // by sc to become sprite pixels again; without that, edges and outlines would be too soft or
    // too thin on a scaled rocket.
    auto wrap = [=](auto f) { return [=](V2 p) { return f(toL(p)) * sc; }; };
    auto bodyL = [](V2 q) {
        float tube = sdBox(q, {24, 72}, {10.5f, 36}, 3);
        float nose = sdEllipse(q, {24, 40}, {10.5f, 30});
        // Cuts the ellipse off below y = 42 and keeps its upper part as the nose cone. The tip is
        // at 40 - 30 = 10, and the tube takes over from y = 36.
        nose = std::max(nose, q.y - 42);
        return std::min(tube, nose);
    };
    auto finL = [](V2 q) {
        Poly f1{{15, 82}, {4, 106}, {4, 114}, {15, 106}};
        Poly f2{{33, 82}, {44, 106}, {44, 114}, {33, 106}};
        return std::min(sdPoly(f1, q), sdPoly(f2, q)) - 1.2f;
    };
    auto body = wrap(bodyL);
    auto fin = wrap(finL);
    auto nozzle = wrap([](V2 q) { return sdBox(q, {24, 111}, {7, 4}, 1.5f); });
    auto sgrad = [&](auto& f, V2 p) { return gradient(f, p); };
    // The flame is drawn first, so the fins, nozzle and hull cover its root and it seems to come
    // out of the nozzle.
    if (flame) {
        auto fl = wrap([](V2 q) { return sdEllipse(q, {24, 128}, {7.5f, 26}); });
        fillSoft(
            cv, [&](V2 p) { return fl(p) - 2; }, Col{1, 0.55f, 0.1f, 0.5f}, 8);
        fill(cv, fl, [&](V2 p) {
            V2 q = toL(p);
            // 0 at the nozzle's mouth, y = 112, and 1 at the flame's end, 128 + 26 = 154. It sets
            // the colour from white to red and, with some noise added, where the flame fades out,
            // so the end looks ragged.
            float t = clamp01((q.y - 112) / 42);
            float n = fbm(V2{q.x * 0.3f, q.y * 0.12f}, 3, 0, 4242);
            Col c = t < 0.35f ? mixRgb(hex(0xffffff), hex(0xfff070), t / 0.35f)
                              : mixRgb(hex(0xffb020), hex(0xff3d00), smooth(0.35f, 1.f, t));
            return withA(c, (1 - smooth(0.5f, 1.f, t + 0.25f * (n - 0.5f))) * 1.0f);
        });
        auto core = wrap([](V2 q) { return sdEllipse(q, {24, 121}, {3.5f, 11}); });
        fillSoft(cv, core, Col{1, 1, 0.95f, 0.9f}, 2);
    }
    fill(cv, fin, [&](V2 p) { return bevelShade(hex(0xe8262b), fin(p), sgrad(fin, p), 3, 0.8f, 12); });
    fillCol(
        cv, [&](V2 p) { return std::fabs(fin(p)) - 0.6f * sc; }, hex(0x2a0b0c));
    fill(cv, nozzle,
         [&](V2 p) { return bevelShade(hex(0x50545c), nozzle(p), sgrad(nozzle, p), 2, 0.8f, 10); });
    fill(cv, body, [&](V2 p) {
        V2 q = toL(p);
        Col c = hex(0xeef0f4);
        if (q.y < 36) c = hex(0xe8262b);
        c = lay(c, hex(0x2c2f36), std::fabs(q.y - 36) - 0.8f);
        c = lay(c, hex(0xe8262b), std::fabs(q.y - 98) - 2.5f);
        return bevelShade(c, body(p), sgrad(body, p), 7 * sc, 0.9f, 14);
    });
    auto win = wrap([](V2 q) { return sdCircle(q, {24, 56}, 4.5f); });
    fill(cv, win, [&](V2 p) { return bevelShade(hex(0x3db8ff), win(p), sgrad(win, p), 3 * sc, 1.2f, 10); });
    fillCol(
        cv, [&](V2 p) { return std::fabs(win(p)) - 0.9f * sc; }, hex(0x50545c));
    fillCol(
        cv, [&](V2 p) { return std::fabs(body(p)) - 0.7f * sc; }, hex(0x1d1f25));
}

void genRocket() {
    Canvas cv(48, 160, 4);
    // With the pivot at (24, 80), no turn and scale 1, local coordinates equal sprite coordinates.
    drawRocket(cv, {24, 80}, 0, 1, true);
    save(cv, "rocket");
}

// ---------------------------------------------------------------------------------------------
// Pickups and icons

Poly shieldPoly(V2 c, float s) {
    Poly p;
    const int n = 24;
    p.push_back({c.x, c.y - s * 0.98f});
    p.push_back({c.x + s * 0.42f, c.y - s * 0.88f});
    p.push_back({c.x + s * 0.78f, c.y - s * 0.68f});
    for (int i = 0; i <= n; ++i) {  // right flank curving to the point
        float t = float(i) / float(n);
        // Quadratic curve from the shoulder through a control point to the tip at the bottom. The
        // right flank goes down and the left one below comes back up starting at n - 1, so the tip
        // is entered once. s is about half the height: the outline runs from c.y - 0.98 s to c.y +
        // s.
        V2 a{c.x + s * 0.78f, c.y - s * 0.68f}, ctl{c.x + s * 0.8f, c.y + s * 0.45f}, b{c.x, c.y + s * 1.0f};
        float u = 1 - t;
        p.push_back(a * (u * u) + ctl * (2 * u * t) + b * (t * t));
    }
    for (int i = n - 1; i >= 0; --i) {
        float t = float(i) / float(n);
        V2 a{c.x - s * 0.78f, c.y - s * 0.68f}, ctl{c.x - s * 0.8f, c.y + s * 0.45f}, b{c.x, c.y + s * 1.0f};
        float u = 1 - t;
        p.push_back(a * (u * u) + ctl * (2 * u * t) + b * (t * t));
    }
    p.push_back({c.x - s * 0.42f, c.y - s * 0.88f});
    return p;
}

// Round glowing token with a white symbol.
void drawToken(Canvas& cv, Col light, Col dark, const std::function<float(V2)>& sym,
               const std::function<void(Canvas&)>& extra = nullptr) {
    // The centre is fixed, so the canvas has to be 160 x 160 and `sym` has to be centred on (80,
    // 80) too. `extra` runs after the symbol but before the gloss, so the gloss covers it as well.
    V2 c{80, 80};
    paintAll(cv, [&](V2 p) {
        float r = len(p - c);
        // The halo falls off beyond radius 58, mostly hidden by the coin's 62. The last factor
        // brings it to zero between 74 and 80, before the border of the sprite would cut it off.
        float a = 0.75f * std::exp(-std::pow(std::max(r - 58, 0.f) / 10.f, 2.f)) * (1 - smooth(74, 80, r));
        return withA(light, a);
    });
    auto coin = [&](V2 p) { return sdCircle(p, c, 62); };
    fill(cv, coin, [&](V2 p) {
        Col col = mixRgb(lift(light, 0.15f), dark, clamp01((p.y - 20) / 120));
        return bevelShade(col, coin(p), gradient(coin, p), 12, 0.9f, 18);
    });
    auto inner = [&](V2 p) { return sdCircle(p, c, 49); };
    fill(cv, inner, [&](V2 p) {
        // Shaded the other way round from the coin, dark at the top and light at the bottom, so
        // the middle looks sunk in.
        Col col = mixRgb(dark, light, clamp01((p.y - 35) / 90));
        float k = 0.8f + 0.2f * smooth(0, 8, -inner(p));
        return shade(col, k);
    });
    fillCol(
        cv, [&](V2 p) { return std::fabs(inner(p)) - 1.2f; }, withA(lift(light, 0.35f), 0.9f));
    fillCol(
        cv, [&](V2 p) { return std::fabs(coin(p)) - 1.2f; }, shade(dark, 0.45f));
    fillSoft(
        cv,
        [&](V2 p) {
            return sym(p - V2{2.5f, 3.5f}) - 2.5f;
        },
        Col{0, 0, 0, 0.4f}, 2.5f);
    fillCol(
        cv, [&](V2 p) { return sym(p) - 3.2f; }, shade(dark, 0.45f));
    fill(cv, sym, [&](V2 p) {
        return mixRgb(hex(0xffffff), mix(hex(0xffffff), light, 0.35f), clamp01((p.y - 50) / 60));
    });
    if (extra) extra(cv);
    // Gloss across the top of the coin.
    paintAll(cv, [&](V2 p) {
        // The larger of two distances is the overlap of two shapes: here the coin shrunk by 3 px
        // and an ellipse near its top.
        float d = std::max(coin(p) + 3, sdEllipse(p, {80, 44}, {46, 26}));
        return Col{1, 1, 1, 0.22f * cov(d) * smooth(70, 20, p.y)};
    });
}

void genPickups(const Font& font) {
    std::printf("pickups\n");
    // The outline is held by a shared_ptr, because the returned function is used after this lambda
    // has ended.
    auto textSym = [&](const char* t) {
        auto s = std::make_shared<Shape>(textShape(font, t, 68, 70, 0.08f, -2));
        s->centreAt({80, 80});
        return std::function<float(V2)>([s](V2 p) { return sdShape(*s, p); });
    };
    {
        Canvas cv(160, 160, 3);
        drawToken(cv, hex(0xffc21a), hex(0xe0600a), textSym("x2"));
        save(cv, "pick2x");
    }
    {
        Canvas cv(160, 160, 3);
        drawToken(cv, hex(0xf04cff), hex(0x7a16b0), textSym("x3"));
        save(cv, "pick3x");
    }
    {
        Canvas cv(160, 160, 3);
        auto sp = std::make_shared<Poly>(shieldPoly({80, 80}, 34));
        drawToken(
            cv, hex(0x36dcff), hex(0x0a5fd0), [sp](V2 p) { return sdPoly(*sp, p) - 1; },
            [sp](Canvas& c) {
                auto in = std::make_shared<Poly>(shieldPoly({80, 80}, 24));
                // Overlap of a smaller shield with the half plane left of x = 80, which lightens
                // the left half of the symbol.
                fill(
                    c, [in](V2 p) { return std::max(sdPoly(*in, p), p.x - 80); },
                    [](V2) { return hex(0x8fe9ff); });
            });
        save(cv, "pickshield");
    }
    {
        Canvas cv(160, 160, 3);
        auto sym = [](V2 p) {
            // Turning the point by -45 degrees turns the shape by +45, so the rocket, written nose
            // up, points to the upper right. The flame below uses the same turn and stays in line
            // with it.
            V2 q = rot(p - V2{80, 80}, -kPi / 4) + V2{0, 0};
            float body = sdBox(q, {0, 6}, {9, 20}, 3);
            float nose = std::max(sdEllipse(q, {0, -14}, {9, 22}), q.y + 12);
            nose = std::max(sdEllipse(q, {0, -12}, {9, 24}), q.y - 4);
            float r = std::min(body, nose);
            Poly f1{{-9, 8}, {-19, 28}, {-19, 32}, {-9, 26}}, f2{{9, 8}, {19, 28}, {19, 32}, {9, 26}};
            r = std::min(r, std::min(sdPoly(f1, q), sdPoly(f2, q)) - 1);
            // Taking the maximum with a negated distance cuts that shape out, which leaves a round
            // porthole open in the symbol.
            r = std::max(r, -sdCircle(q, {0, -6}, 4.5f));
            return r;
        };
        drawToken(cv, hex(0xff6a4d), hex(0xb3161c), sym, [](Canvas& c) {
            auto fl = [](V2 p) {
                V2 q = rot(p - V2{80, 80}, -kPi / 4);
                return sdEllipse(q, {0, 38}, {6, 11});
            };
            fillSoft(c, fl, Col{1, 0.85f, 0.2f, 1}, 1.5f);
            fillSoft(
                c, [fl](V2 p) { return fl(p) + 3; }, Col{1, 1, 0.9f, 1}, 1.5f);
        });
        save(cv, "pickrocket");
    }
}

void genShieldOrb() {
    Canvas cv(256, 256, 2);
    V2 c{128, 128};
    const float R = 116;
    paintAll(cv, [&](V2 p) {
        V2 q = p - c;
        float r = len(q) / R;
        Col col = hex(0x4fe6ff);
        float a;
        if (r < 1) {
            // The alpha rises from 0.10 in the middle to 0.65 at the rim. The fifth power keeps
            // most of the bubble clear, so what is inside stays visible.
            a = 0.10f + 0.55f * std::pow(r, 5.f);
            // Faint hexagonal cells, stronger towards the rim.
            V2 h = q / 18.f;
            V2 hq{h.x * 1.1547f, h.y + h.x * 0.57735f};
            V2 fi{fract(hq.x), fract(hq.y)};
            // Distance, in cells, to the nearest of three sets of lines: whole hq.x, whole hq.y
            // and the diagonal between them. Values under 0.06 are brightened to draw the pattern.
            float e = std::min({fi.x, fi.y, 1 - fi.x, 1 - fi.y, std::fabs(fi.x - fi.y)});
            a += 0.12f * (1 - smooth(0.0f, 0.06f, e)) * smooth(0.3f, 0.95f, r);
        } else {
            a = 0.5f * std::exp(-std::pow((r - 1) * R / 5.f, 2.f));
        }
        // Fades the glow to nothing by radius 128, the nearest border of the sprite, so it isn't
        // cut off in a straight line.
        a *= 1 - smooth(124, 128, len(q));
        return withA(col, clamp01(a));
    });
    fillCol(
        cv, [&](V2 p) { return std::fabs(len(p - c) - R) - 1.4f; }, Col{0.75f, 0.98f, 1, 0.85f});
    // -2.35 radians is the upper left, as y points down, which matches the light's side. The
    // fainter arc further down, at 0.8, answers it at the lower right.
    fillSoft(
        cv, [&](V2 p) { return sdArc(p, c, R - 14, -2.35f, 0.55f, 6); }, Col{1, 1, 1, 0.55f}, 4);
    fillSoft(
        cv,
        [&](V2 p) {
            return sdEllipse(p, {78, 70}, {14, 8});
        },
        Col{1, 1, 1, 0.6f}, 5);
    fillSoft(
        cv, [&](V2 p) { return sdArc(p, c, R - 12, 0.8f, 0.35f, 3); }, Col{1, 1, 1, 0.3f}, 3);
    save(cv, "shieldOrb");
}

// ---------------------------------------------------------------------------------------------
// Explosion frames

void genExplosions() {
    std::printf("explosion\n");
    // One entry per frame. The fire grows quickly and fades from frame 2 on, reaching zero alpha
    // in frame 7, while the smoke begins in frame 1 and is densest in frame 4. All four tables
    // must have as many entries as the frame loop has turns.
    const float fireR[] = {38, 64, 88, 102, 106, 108, 108, 108};
    const float fireA[] = {1, 1, 0.95f, 0.8f, 0.5f, 0.22f, 0.07f, 0};
    const float smokeR[] = {20, 46, 74, 92, 104, 112, 118, 122};
    const float smokeA[] = {0, 0.25f, 0.5f, 0.72f, 0.8f, 0.62f, 0.38f, 0.16f};
    V2 c{128, 128};
    // Puffs and sparks are drawn from the generator once, before the frame loop. The same ones
    // then grow and move from frame to frame; new ones in each frame would flicker.
    Rng rng(2024);
    struct Puff {
        V2 off;
        float r;
    };
    std::vector<Puff> puffs;
    for (int i = 0; i < 9; ++i) {
        float a = float(i) / 9.f * 2 * kPi + rng.range(-0.3f, 0.3f);
        // The values are fractions of the frame's smoke radius, so the cloud grows as a whole. The
        // braces also fix the order of the two random draws, which plain function arguments would
        // not.
        puffs.push_back({V2{std::cos(a), std::sin(a)} * rng.range(0.35f, 0.55f), rng.range(0.42f, 0.58f)});
    }
    puffs.push_back({{0, 0}, 0.6f});
    std::vector<std::pair<float, float>> sparks;  // angle, speed factor
    for (int i = 0; i < 11; ++i)
        sparks.push_back({float(i) / 11.f * 2 * kPi + rng.range(-0.25f, 0.25f), rng.range(0.5f, 1.15f)});
    for (int f = 0; f < 8; ++f) {
        Canvas cv(256, 256, 2);
        float t = float(f) / 7.f;
        // Smoke.
        if (smokeA[f] > 0) {
            paintAll(cv, [&](V2 p) {
                float dens = 0;
                for (auto& pf : puffs) {
                    V2 pc = c + pf.off * smokeR[f] + V2{0, -t * 14};
                    float r = pf.r * smokeR[f];
                    float d = len(p - pc) / r;
                    dens = std::max(dens, 1 - smooth(0.7f, 1.0f, d));
                }
                float n = fbm((p - c) * 0.035f + V2{t * 2, t}, 4, 0, 900);
                // The noise eats holes into the smoke. Adding part of the density makes the thick
                // middle resist and the thin edge fray.
                dens *= smooth(0.2f, 0.6f, n + 0.25f * dens);
                float lit = clamp01(0.5f + 0.5f * dot(norm(p - c), V2{-0.6f, -0.8f}));
                Col col = mixRgb(hex(0x242226), hex(0x6a6670), lit * 0.7f + 0.3f * n);
                // Needed because puffs reach beyond the sprite: at the last radius (0.55 + 0.58) *
                // 122 is about 138 px against a half-width of 128. The fade ends at 127.
                float edge = 1 - smooth(118, 127, len(p - c));
                return withA(col, clamp01(dens * smokeA[f] * 1.3f) * edge);
            });
        }
        // Shock ring.
        if (f >= 1 && f <= 2) {
            float rr = 74 + float(f) * 14;
            // The ring appears in two frames, with radius 88 and alpha 0.22, then radius 102 and
            // alpha 0.11.
            float a = 0.22f * (1 - float(f - 1) / 2.f);
            paintAll(cv, [&](V2 p) {
                float d = std::fabs(len(p - c) - rr);
                return Col{1, 0.92f, 0.75f, a * std::exp(-d * d / 30.f)};
            });
        }
        // Fireball: turbulent heat cooling from white through orange to dark red.
        if (fireA[f] > 0) {
            paintAll(cv, [&](V2 p) {
                V2 q = p - c;
                float r = len(q);
                float n = fbm(q * 0.028f + V2{float(f) * 0.7f, 0}, 5, 0, 333);
                float n2 = fbm(q * 0.065f + V2{0, float(f) * 0.9f}, 4, 0, 334);
                // Coarse noise varies the radius between 0.74 and 1.24 of the nominal one for a
                // lumpy outline, while the finer n2 varies the heat inside. Both are shifted by
                // the frame number, so the flames churn as the ball grows.
                float R = fireR[f] * (0.74f + 0.5f * n);
                float heat = clamp01(1 - r / R);
                heat = std::pow(heat, 0.65f) * (0.5f + 0.95f * n2);
                // Cools the whole ball over time: the factor goes from 1.25 in the first frame to
                // 0.30 in the last. Neighbouring branches below share the colour at their limits,
                // 0.25, 0.5 and 0.78, so there are no visible steps.
                float h = clamp01(heat * (1.25f - t * 0.95f));
                Col col;
                if (h > 0.78f)
                    col = mixRgb(hex(0xfff1a8), hex(0xffffff), (h - 0.78f) / 0.22f);
                else if (h > 0.5f)
                    col = mixRgb(hex(0xffa01c), hex(0xfff1a8), (h - 0.5f) / 0.28f);
                else if (h > 0.25f)
                    col = mixRgb(hex(0xe2380a), hex(0xffa01c), (h - 0.25f) / 0.25f);
                else
                    col = mixRgb(hex(0x4a0c06), hex(0xe2380a), h / 0.25f);
                // The alpha comes from `heat`, not from the cooled h, so fire that has cooled
                // turns dark red before fireA makes it disappear.
                float a = smooth(0.0f, 0.12f, heat) * fireA[f];
                a *= 1 - smooth(118, 127, r);
                return withA(col, a);
            });
            if (f == 0)
                fillSoft(
                    cv, [&](V2 p) { return len(p - c) - 14; }, Col{1, 1, 0.95f, 0.95f}, 12);
        }
        // Glowing sparks flying out.
        if (f >= 1 && f <= 5) {
            for (auto& [a, sp] : sparks) {
                V2 d{std::cos(a), std::sin(a)};
                // The square root makes sparks fast at first and slow later: the base distance is
                // about 83 px in frame 1 and 135 px in frame 5, times the spark's own speed. The
                // cap of 116 keeps them inside the sprite.
                float r1 = std::min((40 + 95 * std::sqrt(t / 0.71f)) * sp, 116.f);
                float rad = 3.4f * (1.2f - t) * (0.6f + 0.4f * sp);
                float alpha = 1 - float(f - 1) / 5.f;
                V2 hp = c + d * r1, tl = c + d * (r1 - 6 * sp);
                fillSoft(
                    cv, [&](V2 p) { return sdSeg(p, tl, hp) - rad; }, Col{1, 0.55f, 0.1f, 0.5f * alpha}, 4);
                fillSoft(
                    cv, [&](V2 p) { return sdSeg(p, tl, hp) - rad * 0.6f; }, Col{1, 0.95f, 0.6f, alpha},
                    1.2f);
            }
        }
        save(cv, "explosion_" + std::to_string(f));
    }
}

// ---------------------------------------------------------------------------------------------
// Road tile: 512x512 = 8x8 world units, tiles vertically (and horizontally for the noise).

void genRoad() {
    Canvas cv(512, 512, 2);
    paintAll(cv, [](V2 p) {
        const float x = p.x, y = p.y;
        Col c;
        // Across the tile: grass to 56, kerb to 64, then road to 448, which is four lanes of 96
        // px, and the mirror image beyond. The pattern along y has to repeat within 512 px, or a
        // seam shows where tiles meet.
        if (x < 56 || x >= 456) {
            float n = fbm(V2{x, y} / 32.f, 4, 16, 11);
            float fine = vnoise(V2{x, y} / 3.f, 512 / 3 * 0 + 0, 12);
            (void)fine;
            // int(x * 2) is the sample's index at ss = 2, so each sample gets its own grain.
            float g2 = hash2(int(x * 2) & 1023, int(y * 2) & 1023, 13);
            c = mixRgb(hex(0x3c8f35), hex(0x5cb848), n);
            float stripe = std::fmod(y + 32, 128.f) < 64 ? 1.0f : 0.93f;  // mowing bands
            c = shade(c, stripe * (0.92f + 0.16f * g2));
            // Tufts and tiny flowers, placed on a wrapping grid so the tile stays seamless.
            float cell = 32;
            int ci = int(std::floor(x / cell)), cj = int(std::floor(y / cell));
            // Rows are taken modulo 16, since 16 cells of 32 px make up the tile. The flower sits
            // between 0.2 and 0.8 of its cell, at least 6.4 px from the cell's edge, so it is
            // never cut by the next cell.
            float h = hash2(ci, ((cj % 16) + 16) % 16, 14);
            V2 fc{(float(ci) + 0.2f + 0.6f * hash2(ci, ((cj % 16) + 16) % 16, 15)) * cell,
                  (float(cj) + 0.2f + 0.6f * h) * cell};
            float fd = len(V2{x, y} - fc);
            if (h > 0.7f && fd < 2.2f)
                c = mixRgb(c, h > 0.85f ? hex(0xfff27a) : hex(0xffffff), cov(fd - 1.6f));
            // Darker grass right beside the kerb.
            float kd = x < 56 ? 56 - x : x - 456;
            c = shade(c, 0.8f + 0.2f * smooth(0, 10, kd));
        } else if (x < 64 || x >= 448) {
            // Red and white kerb blocks, 32 px long.
            bool red = int(std::floor((y + 16) / 32.f)) % 2 == 0;
            c = red ? hex(0xd93636) : hex(0xf2f2f2);
            float u = x < 64 ? (x - 56) / 8 : (456 - x) / 8;  // 0 at the grass, 1 at the road
            // Half a sine across the 8 px, from 0.8 up to 1.05 and back, gives the kerb a rounded
            // top.
            c = shade(c, 0.8f + 0.25f * std::sin(u * kPi));
            float seam = std::fmod(y + 16, 32.f);
            c = shade(c, 1 - 0.25f * (1 - smooth(0, 1.2f, std::min(seam, 32 - seam))));
        } else {
            // 8 cells of 64 px repeat after 512 px, like the grass noise with its 16 cells of 32.
            float n = fbm(V2{x, y} / 64.f, 5, 8, 21);
            float g = hash2(int(x * 2) & 1023, int(y * 2) & 1023, 22);
            c = mixRgb(hex(0x34373e), hex(0x454851), n);
            c = lift(c, (g - 0.5f) * 0.05f);
            // Darker tyre tracks in the middle of each lane.
            float lane = std::fmod(x - 64, 96.f);
            // Two soft dark tracks at 30 and 66 px, which is 18 px on either side of the middle of
            // a 96 px lane.
            float track =
                std::exp(-std::pow((lane - 30) / 7.f, 2.f)) + std::exp(-std::pow((lane - 66) / 7.f, 2.f));
            c = shade(c, 1 - 0.06f * track);
            // Edge lines.
            float e = std::min(std::fabs(x - 75), std::fabs(x - 437)) - 3.5f;
            float wear = 0.85f + 0.15f * fbm(V2{x, y} / 8.f, 3, 64, 23);
            c = mixRgb(c, hex(0xf4f4f0), cov(e) * wear);
            // Dashed lane dividers: 64 px dashes every 128 px.
            for (float lx : {160.f, 256.f, 352.f}) {
                float yy = std::fmod(y, 128.f);
                // The dash covers 32 to 96 of each 128 px, so it never touches a tile border, and
                // four periods fill the tile. The same wear noise fades these dashes and the edge
                // lines.
                float dd = sdBox(V2{x, yy}, {lx, 64}, {3, 32}, 3);
                c = mixRgb(c, hex(0xf4f4f0), cov(dd) * wear);
            }
            // Slight shadow along the kerb edge.
            float kd = std::min(x - 64, 448 - x);
            c = shade(c, 0.82f + 0.18f * smooth(0, 6, kd));
        }
        c.a = 1;
        return c;
    });
    save(cv, "road");
}

// ---------------------------------------------------------------------------------------------
// UI pieces

void genUi(const Font& font) {
    std::printf("ui\n");
    {  // Panel: white rounded rectangle, shaded in grey only so the game can tint it.
        Canvas cv(256, 256, 2);
        // The shape stops 6 px short of the canvas on all sides, which leaves room for the outline
        // and the soft shadow.
        auto sd = [](V2 p) { return sdBox(p, {128, 128}, {122, 122}, 34); };
        fillSoft(
            cv,
            [&](V2 p) {
                return sd(p - V2{0, 2});
            },
            Col{0, 0, 0, 0.25f}, 3);
        fill(cv, sd, [&](V2 p) { return grey(1.0f - 0.08f * clamp01((p.y - 8) / 240)); });
        fillCol(
            cv, [&](V2 p) { return std::fabs(sd(p) + 3) - 1; }, grey(1, 0.7f));
        fillCol(
            cv, [&](V2 p) { return std::fabs(sd(p)) - 0.8f; }, grey(0.78f, 0.8f));
        save(cv, "panel");
    }
    {  // Button: white pill with a lip.
        Canvas cv(256, 96, 3);
        auto sd = [](V2 p) { return sdBox(p, {128, 46}, {122, 40}, 40); };
        // The face ends at y = 82 and the darker pill beneath at 86, so 4 px of the lower one
        // remain visible as the button's lip.
        auto top = [](V2 p) { return sdBox(p, {128, 44}, {122, 38}, 38); };
        fillSoft(
            cv,
            [&](V2 p) {
                return sd(p - V2{0, 3});
            },
            Col{0, 0, 0, 0.3f}, 3);
        fillCol(cv, sd, grey(0.72f));
        fill(cv, top, [&](V2 p) { return grey(mixf(1.0f, 0.88f, clamp01((p.y - 6) / 76))); });
        // The gloss is the overlap of the face, shrunk by 5 px, with everything above y = 40. Its
        // alpha falls from 0.5 to 0 right at that line, so the cut does not show.
        fill(
            cv, [&](V2 p) { return std::max(top(p) + 5, p.y - 40); },
            [&](V2 p) { return grey(1, 0.5f * (1 - clamp01((p.y - 10) / 30))); });
        fillCol(
            cv, [&](V2 p) { return std::fabs(sd(p)) - 0.8f; }, grey(0.6f, 0.8f));
        save(cv, "button");
    }
    {  // Bar: rounded white bar.
        Canvas cv(256, 32, 3);
        auto sd = [](V2 p) { return sdBox(p, {128, 16}, {126, 14}, 14); };
        fill(cv, sd, [](V2 p) { return grey(mixf(1.0f, 0.84f, clamp01((p.y - 3) / 26))); });
        fill(
            cv, [&](V2 p) { return std::max(sd(p) + 3, p.y - 13); }, [](V2) { return grey(1, 0.5f); });
        save(cv, "bar");
    }
    // White glyph with a soft dark halo so it reads on any background.
    auto glyph = [](Canvas& cv, const std::function<float(V2)>& sd, Col col) {
        fillSoft(
            cv,
            [&](V2 p) {
                return sd(p - V2{1.5f, 2.5f}) - 2;
            },
            Col{0, 0, 0, 0.45f}, 4);
        fillCol(
            cv, [&](V2 p) { return sd(p) - 2.5f; }, Col{0.08f, 0.09f, 0.13f, 0.85f});
        fill(cv, sd, [&](V2 p) { return mixRgb(col, shade(col, 0.86f), clamp01((p.y - 20) / 100)); });
    };
    {
        Canvas cv(128, 128, 3);
        glyph(
            cv,
            [](V2 p) {
                return std::min(sdBox(p, {46, 64}, {12, 40}, 6), sdBox(p, {82, 64}, {12, 40}, 6));
            },
            hex(0xffffff));
        save(cv, "icon_pause");
    }
    auto speaker = [](V2 p) {
        float box = sdBox(p, {30, 64}, {10, 14}, 3);
        Poly cone{{36, 52}, {62, 30}, {62, 98}, {36, 76}};
        return std::min(box, sdPoly(cone, p) - 2);
    };
    {
        Canvas cv(128, 128, 3);
        glyph(
            cv,
            [speaker](V2 p) {
                float d = speaker(p);
                // Sound waves as two arcs around the mouth of the cone, opening to the right and
                // spanning 0.8 radians each way.
                d = std::min(d, sdArc(p, {60, 64}, 16, 0, 0.8f, 4));
                d = std::min(d, sdArc(p, {60, 64}, 32, 0, 0.8f, 4.5f));
                return d;
            },
            hex(0xffffff));
        save(cv, "soundOn");
    }
    {
        Canvas cv(128, 128, 3);
        glyph(cv, speaker, hex(0xffffff));
        // A second glyph call rather than one joined shape, so the cross gets its own dark outline
        // over the speaker and can have its own colour.
        glyph(
            cv,
            [](V2 p) {
                return std::min(sdSeg(p, {76, 46}, {108, 82}), sdSeg(p, {108, 46}, {76, 82})) - 5.5f;
            },
            hex(0xff4b4b));
        save(cv, "soundOff");
    }
    {  // Trophy.
        Canvas cv(128, 128, 3);
        auto cup = [](V2 p) {
            Poly bowl;
            for (int i = 0; i <= 20; ++i) {
                float t = float(i) / 20.f;
                // Quarter ellipse from the right end of the rim, (94, 22), down to (64, 66). The
                // second loop climbs the mirrored side, and the polygon's closing edge forms the
                // straight rim.
                bowl.push_back({64 + 30 * std::cos(t * kPi * 0.5f), 22 + 44 * std::sin(t * kPi * 0.5f)});
            }
            for (int i = 20; i >= 0; --i) {
                float t = float(i) / 20.f;
                bowl.push_back({64 - 30 * std::cos(t * kPi * 0.5f), 22 + 44 * std::sin(t * kPi * 0.5f)});
            }
            float d = sdPoly(bowl, p) - 2;
            d = std::min(d, sdArc(p, {34, 40}, 13, kPi, 1.5f, 3.5f));
            d = std::min(d, sdArc(p, {94, 40}, 13, 0, 1.5f, 3.5f));
            d = std::min(d, sdBox(p, {64, 78}, {5, 12}, 2));
            // The smooth minimum rounds the joint between stem and foot; the other parts just
            // overlap.
            d = smin(d, sdBox(p, {64, 92}, {16, 4}, 2), 3);
            d = std::min(d, sdBox(p, {64, 104}, {26, 8}, 3));
            return d;
        };
        fillSoft(
            cv,
            [&](V2 p) {
                return cup(p - V2{2, 3});
            },
            Col{0, 0, 0, 0.4f}, 3);
        fill(cv, cup, [&](V2 p) {
            // The plinth box spans y 96 to 112, so this test colours the plinth as wood and the
            // rest as gold.
            Col c = p.y > 96 ? hex(0x8a4b1c) : mixRgb(hex(0xffe066), hex(0xd99a0b), clamp01((p.y - 20) / 70));
            return bevelShade(c, cup(p), gradient(cup, p), 6, 1.0f, 14);
        });
        Poly st = starPoly({64, 44}, 12, 5, 5, 0);
        auto sd = [&](V2 p) { return sdPoly(st, p) - 0.8f; };
        fill(cv, sd, [&](V2 p) { return bevelShade(hex(0xfff4b8), sd(p), gradient(sd, p), 3, 0.8f, 10); });
        fill(
            cv,
            [](V2 p) {
                return sdBox(p, {64, 104}, {14, 3}, 1.5f);
            },
            [](V2) { return hex(0xf5cf4a); });
        fillCol(
            cv, [&](V2 p) { return std::fabs(cup(p)) - 0.9f; }, hex(0x4a2c06));
        save(cv, "trophy");
    }
    {  // Shield icon.
        Canvas cv(96, 96, 3);
        Poly sp = shieldPoly({48, 48}, 40);
        auto sd = [&](V2 p) { return sdPoly(sp, p) - 1; };
        fillSoft(
            cv,
            [&](V2 p) {
                return sd(p - V2{1.5f, 2.5f});
            },
            Col{0, 0, 0, 0.4f}, 3);
        fill(cv, sd, [&](V2 p) {
            Col c = mixRgb(hex(0x7ff0ff), hex(0x0a8fd6), clamp01((p.y - 10) / 80));
            // Darkening the right half makes the shield look folded along the middle.
            if (p.x > 48) c = shade(c, 0.85f);
            return bevelShade(c, sd(p), gradient(sd, p), 7, 0.9f, 14);
        });
        Poly in = shieldPoly({48, 48}, 27);
        fillCol(
            cv, [&](V2 p) { return std::fabs(sdPoly(in, p)) - 1.5f; }, Col{1, 1, 1, 0.8f});
        fillCol(
            cv, [&](V2 p) { return std::fabs(sd(p)) - 0.9f; }, hex(0x06344f));
        save(cv, "icon_shield");
    }
    {
        Canvas cv(96, 96, 3);
        // The scale is chosen to fit the turned rocket. The nose is 70 units from the pivot: 70 *
        // 0.78 = 54.6 px along the diagonal, or 38.6 px on each axis, which ends at x = 86.6 of
        // 96.
        drawRocket(cv, {48, 48}, kPi / 4, 0.78f, true);
        save(cv, "icon_rocket");
    }
    for (int dir : {-1, 1}) {  // Steering buttons.
        Canvas cv(160, 160, 3);
        V2 c{80, 80};
        fillSoft(
            cv,
            [&](V2 p) {
                return sdCircle(p, c + V2{0, 3}, 72);
            },
            Col{0, 0, 0, 0.3f}, 5);
        fill(
            cv, [&](V2 p) { return sdCircle(p, c, 72); },
            [&](V2 p) {
                return Col{0.05f, 0.07f, 0.12f, mixf(0.3f, 0.5f, clamp01((p.y - 10) / 140))};
            });
        fillCol(
            cv, [&](V2 p) { return std::fabs(sdCircle(p, c, 69)) - 3; }, Col{1, 1, 1, 0.85f});
        auto arrow = [&](V2 p) {
            // Mirrors the point for the left button, so one arrow shape written pointing right
            // serves both. The shadow shifts p before this step and therefore falls the same way
            // on both buttons.
            V2 q{(p.x - 80) * float(dir), p.y - 80};
            Poly head{{40, 0}, {0, -38}, {0, 38}};
            float d = sdPoly(head, q) - 5;
            d = std::min(d, sdBox(q, {-18, 0}, {22, 13}, 4));
            return d;
        };
        fillSoft(
            cv,
            [&](V2 p) {
                return arrow(p - V2{1.5f, 3});
            },
            Col{0, 0, 0, 0.4f}, 3);
        fill(cv, arrow, [&](V2 p) { return grey(mixf(1.0f, 0.85f, clamp01((p.y - 40) / 80))); });
        save(cv, dir < 0 ? "arrow_left" : "arrow_right");
    }
    {  // Notification banner background.
        Canvas cv(512, 128, 2);
        auto sd = [](V2 p) { return sdBox(p, {256, 62}, {246, 52}, 28); };
        fillSoft(
            cv,
            [&](V2 p) {
                return sd(p - V2{0, 4});
            },
            Col{0, 0, 0, 0.4f}, 5);
        fill(cv, sd, [&](V2 p) {
            float t = clamp01((p.x - 10) / 492);
            // Gradient through three colours: the left half uses t * 2 and the right half t * 2 -
            // 1, so both meet at the middle colour.
            Col c = t < 0.5f ? mixRgb(hex(0x5b1fd1), hex(0xc2188f), t * 2)
                             : mixRgb(hex(0xc2188f), hex(0xff6a2b), t * 2 - 1);
            c = shade(c, mixf(1.15f, 0.82f, clamp01((p.y - 10) / 104)));
            return c;
        });
        fill(
            cv, [&](V2 p) { return std::max(sd(p) + 6, p.y - 58); },
            [](V2 p) {
                return Col{1, 1, 1, 0.22f * (1 - clamp01((p.y - 14) / 44))};
            });
        fillCol(
            cv, [&](V2 p) { return std::fabs(sd(p)) - 3; }, hex(0xffd24a));
        fillCol(
            cv, [&](V2 p) { return std::fabs(sd(p) + 6) - 0.8f; }, Col{1, 1, 1, 0.45f});
        for (V2 s : {V2{40, 40}, V2{60, 86}, V2{472, 42}, V2{452, 88}, V2{30, 70}, V2{484, 72}}) {
            // Picks the larger sparkle where x is a multiple of 3, which holds for 60 and 30 in
            // this list.
            float r = (int(s.x) % 3 == 0) ? 9.f : 6.f;
            fillSoft(
                cv, [&](V2 p) { return sdCircle(p, s, 1); }, Col{1, 1, 0.8f, 0.6f}, r * 0.6f);
            fillCol(
                cv, [&](V2 p) { return sdSparkle(p, s, r); }, Col{1, 1, 0.92f, 1});
        }
        save(cv, "notification");
    }
    {  // Logo.
        const int W = 900, H = 300;
        // The em is 150 px wide but 205 px high, so the letters become tall and narrow. The skew
        // leans them to the right and the negative tracking moves them closer together.
        Shape txt = textShape(font, "VELMORA", 150, 205, 0.2f, -4);
        txt.centreAt({462, 140});
        // The shadow, borders, fill, bevel and gloss all ask for this distance, and the bevel's
        // gradient needs four more values per sample. Sampling it once on a grid replaces a walk
        // over all the glyph edges with a table lookup.
        Field tf = bake(W, H, 2, [&](V2 p) { return sdShape(txt, p); });
        Canvas cv(W, H, 2);
        auto swoosh = [](V2 p) {
            // Tapered streak under the letters, thick on the right.
            float t = clamp01((p.x - 70) / 760);
            // The centre rises from 246 to 236 as the half-height grows from 2 to 13. The lower
            // edge stays almost level, 248 to 249, while the upper one climbs from 244 to 223.
            float yc = 246 - 10 * t;
            float hw = 2 + 11 * t;
            float d = std::fabs(p.y - yc) - hw;
            return std::max(d, std::max(70 - p.x, p.x - 830));
        };
        // Speed streaks to the left of the V.
        auto streaks = [](V2 p) {
            float d = 1e9f;
            const float ys[] = {92, 124, 156, 188};
            const float x0s[] = {80, 30, 56, 100};
            for (int i = 0; i < 4; ++i)
                d = std::min(d, sdSeg(p, {x0s[i], ys[i]}, {150, ys[i]}) - (i % 2 ? 5.f : 4.f));
            return d;
        };
        // Union of letters, streak and speed lines, so the shadow and the dark border run around
        // all of them as one shape.
        auto all = [&](V2 p) { return std::min({tf(p), swoosh(p), streaks(p)}); };
        fillSoft(
            cv,
            [&](V2 p) {
                return all(p - V2{7, 9}) - 10;
            },
            Col{0, 0, 0.05f, 0.5f}, 7);
        fillCol(
            cv, [&](V2 p) { return all(p) - 11; }, hex(0x11153a));
        fill(
            cv, [&](V2 p) { return std::min(swoosh(p), streaks(p)) - 2; },
            [](V2 p) {
                float t = clamp01((p.x - 30) / 800);
                return mixRgb(hex(0x19d3ff), hex(0xff2fb4), t);
            });
        // White reaches 6 px beyond the letters and the dark layer beneath it 11 px, which leaves
        // 5 px of dark border outside the white.
        fillCol(
            cv, [&](V2 p) { return tf(p) - 6; }, hex(0xffffff));
        fill(
            cv, [&](V2 p) { return tf(p); },
            [&](V2 p) {
                float t = clamp01((p.y - 50) / 170);
                Col c = t < 0.5f ? mixRgb(hex(0xfff17a), hex(0xffa41c), t * 2)
                                 : mixRgb(hex(0xffa41c), hex(0xff3b3b), t * 2 - 1);
                // The step of 0.5 px is one grid cell of the baked field at ss = 2, so the
                // gradient compares neighbouring table entries.
                c = bevelShade(c, tf(p), gradient(tf, p, 0.5f), 7, 0.8f, 16);
                // Gloss on the upper half of the letters.
                float gl = 96 + 8 * std::sin(p.x * 0.01f);
                // cov(tf + 7) limits the gloss to places more than 7 px deep, which is the flat
                // area inside the 7 px bevel.
                if (p.y < gl) c = lift(c, 0.12f * cov(tf(p) + 7));
                return c;
            });
        save(cv, "logo");
    }
    {  // Speech cloud.
        Canvas cv(600, 400, 2);
        auto sd = [](V2 p) {
            struct C3 {
                float x, y, r;
            };
            // Bumps around an ellipse, like a cartoon thought-cloud.
            float d = sdEllipse(p, {300, 190}, {205, 112});
            const int n = 13;
            for (int i = 0; i < n; ++i) {
                float a = float(i) / float(n) * 2 * kPi + 0.2f;
                C3 c{300 + 205 * std::cos(a), 190 + 112 * std::sin(a), (i % 2) ? 58.f : 70.f};
                // Thirteen circles of alternating size are melted into the ellipse one after
                // another, and the blend of 6 px rounds the notches between them.
                d = smin(d, sdCircle(p, {c.x, c.y}, c.r), 6);
            }
            Poly tail{{150, 262}, {78, 384}, {232, 290}};
            d = smin(d, sdPoly(tail, p) - 4, 10);
            return d;
        };
        fillSoft(
            cv,
            [&](V2 p) {
                return sd(p - V2{4, 7});
            },
            Col{0, 0, 0, 0.25f}, 7);
        fillCol(
            cv, [&](V2 p) { return sd(p) - 3; }, grey(0.8f));
        fill(cv, sd, [](V2 p) { return grey(mixf(1.0f, 0.92f, clamp01((p.y - 40) / 320))); });
        save(cv, "cloud");
    }
    {  // Menu background: night sky, glowing horizon and a road racing into it.
        Canvas cv(540, 960, 2);
        Rng r(77);
        std::vector<std::array<float, 3>> stars;
        for (int i = 0; i < 140; ++i)
            stars.push_back({r.range(0, 540), r.range(0, 400), r.range(0.4f, 1.3f)});
        // Vanishing point. Its y is the horizon that separates sky from ground, and the road and
        // the speed streaks spread out from it.
        const V2 vp{270, 400};
        paintAll(cv, [&](V2 p) {
            Col c;
            if (p.y < vp.y) {
                float t = p.y / vp.y;
                c = t < 0.6f ? mixRgb(hex(0x070a22), hex(0x22104a), t / 0.6f)
                             : mixRgb(hex(0x22104a), hex(0xb02a74), (t - 0.6f) / 0.4f);
                for (auto& s : stars) {
                    float d = sdCircle(p, {s[0], s[1]}, s[2]);
                    // Stars grow fainter towards the horizon, where 1 - t goes to 0, so none shine
                    // through the glow there.
                    if (d < 1.5f) c = mixRgb(c, hex(0xe8ecff), cov(d) * (1 - t) * 0.9f);
                }
                // Setting sun with stripes.
                float sd = sdCircle(p, {270, 400}, 120);
                float stripe = std::fmod(400 - p.y, 22.f);
                // Dark gaps cut the lower part of the sun. Within each 22 px period the gap widens
                // from 0 at y = 330 to 9 px at the horizon.
                bool gap = p.y > 330 && stripe < (p.y - 330) / 70 * 9;
                if (sd < 0 && !gap)
                    c = mixRgb(c, mixRgb(hex(0xffd34d), hex(0xff3d7f), clamp01((p.y - 280) / 120)), cov(sd));
                c = lift(c, 0.25f * std::exp(-std::pow((vp.y - p.y) / 40, 2.f)));
            } else {
                float depth = (p.y - vp.y) / (960 - vp.y);  // 0 at horizon, 1 at the bottom
                c = mixRgb(hex(0x1a0b2e), hex(0x0b0716), depth);
                // Perspective grid on the ground.
                float z = 1.f / std::max(depth, 0.002f);
                float gx = (p.x - vp.x) * (z / 60.f);
                float gz = z * 3.f;
                // Dividing by how fast gx changes per pixel turns the cell fraction into a pixel
                // measure, so the grid lines keep the same thickness near and far. lz does the
                // same for gz = 3 / depth, whose slope grows with z * z.
                float lx = std::fabs(fract(gx) - 0.5f) / std::max(z / 60.f, 1e-3f) * 2;
                float lz = std::fabs(fract(gz) - 0.5f) / (z * z * 3 / (960 - vp.y)) * 2;
                float line = std::min(lx * 0.02f, lz * 0.02f);
                (void)line;
                float gl = std::max(1 - smooth(0.0f, 1.2f, lx), 1 - smooth(0.0f, 1.2f, lz));
                // Fades the grid in over the first quarter of the depth, since near the horizon
                // the lines lie closer together than the pixels.
                c = mixRgb(c, hex(0xff3fbf), gl * 0.55f * smooth(0, 0.25f, depth));
                // Road: a wedge from the vanishing point.
                float half = 20 + 330 * depth;
                float rx = std::fabs(p.x - vp.x);
                if (rx < half) {
                    c = mixRgb(hex(0x24222e), hex(0x34323e), depth);
                    float u = (p.x - vp.x) / half;  // -1..1 across the road
                    // Multiplying by `half` turns a distance in road fractions back into pixels.
                    // The line itself grows from 0.5 px to 3.5 px half-width towards the viewer.
                    float e = (std::fabs(std::fabs(u) - 0.92f)) * half - 3 * depth - 0.5f;
                    c = mixRgb(c, hex(0x19e6ff), cov(e));
                    for (float lu : {-0.46f, 0.f, 0.46f}) {
                        float dd = std::fabs(u - lu) * half - (0.5f + 3.5f * depth);
                        // The dashes are spaced evenly in z, the distance along the ground, so on
                        // screen they get shorter and closer towards the horizon.
                        float dash = fract(z * 0.9f);
                        if (dash < 0.5f) c = mixRgb(c, hex(0xf2f2f2), cov(dd) * smooth(0.0f, 0.08f, depth));
                    }
                }
                c = lift(c, 0.3f * std::exp(-std::pow((p.y - vp.y) / 18, 2.f)));
            }
            // Speed streaks radiating from the vanishing point.
            V2 d = p - vp;
            float ang = std::atan2(d.y, d.x);
            // Splits the full circle into 80 sectors, since the angle runs from -pi to pi and k
            // from -40 to 40. The hash lets roughly a fifth of them carry a streak, each with its
            // own starting distance; adding 100 keeps the index positive.
            float k = ang * 40.f / kPi;
            float idx = std::floor(k);
            float hsh = hash2(int(idx) + 100, 3, 5);
            float rr = len(d);
            if (hsh > 0.78f) {
                float w = std::fabs(fract(k) - 0.5f);
                float start = 150 + 500 * hash2(int(idx) + 100, 4, 5);
                float a = (1 - smooth(0.05f, 0.12f, w)) * smooth(start, start + 60, rr) *
                          (1 - smooth(start + 160, start + 300, rr));
                c = lift(c, 0.12f * a);
            }
            // Darkens with the square of the distance from (270, 520), measured in an ellipse
            // suited to the tall format.
            float vig = 1 - 0.45f * std::pow(len(V2{(p.x - 270) / 400, (p.y - 520) / 640}), 2.f);
            c = shade(c, vig);
            c.a = 1;
            return c;
        });
        save(cv, "menu_bg");
    }
    {  // Padlock.
        Canvas cv(96, 96, 3);
        auto shackle = [](V2 p) {
            V2 c{48, 40};
            // Above y = 40 the shackle is a ring of radius 17, below it two straight legs at 48 -
            // 17 = 31 and 48 + 17 = 65, so the pieces meet without a step. The body, painted
            // later, hides the lower ends.
            if (p.y < c.y) return std::fabs(len(p - c) - 17) - 5;
            return std::min(sdSeg(p, {31, 40}, {31, 56}), sdSeg(p, {65, 40}, {65, 56})) - 5;
        };
        auto body = [](V2 p) { return sdBox(p, {48, 62}, {28, 22}, 6); };
        auto all = [&](V2 p) { return std::min(shackle(p), body(p)); };
        fillSoft(
            cv,
            [&](V2 p) {
                return all(p - V2{1.5f, 2.5f});
            },
            Col{0, 0, 0, 0.4f}, 3);
        fill(cv, shackle,
             [&](V2 p) { return bevelShade(hex(0xb9c0ca), shackle(p), gradient(shackle, p), 5, 1.0f, 14); });
        fillCol(
            cv, [&](V2 p) { return std::fabs(shackle(p)) - 0.8f; }, hex(0x2d3139));
        fill(cv, body, [&](V2 p) {
            Col c = mixRgb(hex(0xffd54a), hex(0xd48a0a), clamp01((p.y - 40) / 46));
            return bevelShade(c, body(p), gradient(body, p), 6, 0.9f, 14);
        });
        auto hole = [](V2 p) {
            Poly t{{45, 62}, {51, 62}, {53, 76}, {43, 76}};
            return std::min(sdCircle(p, {48, 60}, 6), sdPoly(t, p) - 1);
        };
        fillCol(cv, hole, hex(0x3a2406));
        fillCol(
            cv, [&](V2 p) { return std::fabs(body(p)) - 0.9f; }, hex(0x4a2c06));
        save(cv, "lock");
    }
    {  // Star.
        Canvas cv(64, 64, 4);
        // The centre sits 2 px below the middle of the canvas because a five-pointed star reaches
        // 29 px up but only 29 * cos(36 degrees) = 23.5 px down.
        Poly st = starPoly({32, 34}, 29, 13, 5, 0);
        auto sd = [&](V2 p) { return sdPoly(st, p) - 2.5f; };
        fillSoft(
            cv,
            [&](V2 p) {
                return sd(p - V2{1, 1.5f});
            },
            Col{0, 0, 0, 0.35f}, 2);
        fill(cv, sd, [&](V2 p) {
            Col c = mixRgb(hex(0xfff07a), hex(0xf0a000), clamp01((p.y - 6) / 56));
            return bevelShade(c, sd(p), gradient(sd, p), 6, 1.0f, 12);
        });
        fillCol(
            cv, [&](V2 p) { return std::fabs(sd(p)) - 0.8f; }, hex(0x8a4b00));
        save(cv, "star");
    }
}

// ---------------------------------------------------------------------------------------------
// Sound synthesis: 22050 Hz mono floats, written as Ogg Vorbis.

constexpr int kRate = 22050;
using Buf = std::vector<float>;

// Rounds to the nearest sample: 0.002 s is 44.1 and gives 44. The time must not be negative, as
// the result is unsigned.
size_t nsamp(double sec) {
    return size_t(std::llround(sec * kRate));
}
// MIDI note to Hz: 69 is 440 Hz, and 12 steps double or halve it, so 57 is 220 Hz. Fractions work
// too, which the pitch slides use.
float mtof(float m) {
    return 440.f * std::pow(2.f, (m - 69.f) / 12.f);
}
float white(Rng& r) {
    return r.uni() * 2 - 1;
}
// Linear attack, then exponential decay with time constant `tau`.
float envAD(float t, float att, float tau) {
    // Zero before the start lets callers pass t minus an offset for sounds that set in later. The
    // value reaches 1 at t = att and has dropped to 0.37 one `tau` after that.
    if (t < 0) return 0;
    return t < att ? t / att : std::exp(-(t - att) / tau);
}

// ph is the position in the cycle, 0 up to 1. Each wave method reads it and then advances it by f
// / kRate, so the frequency can change from sample to sample without a jump. Use one Osc per
// voice: two calls per sample on the same object would advance the phase twice.
struct Osc {
    double ph = 0;
    // Correction for a jump of height 2, spread over one sample to either side, which reduces the
    // aliasing of a hard edge. It rises from 0 to 1 just before the jump and goes from -1 back to
    // 0 just after. In `saw` this pulls both sides of the wrap to 0.
    static float blep(double t, double dt) {
        if (t < dt) {
            t /= dt;
            return float(t + t - t * t - 1);
        }
        if (t > 1 - dt) {
            t = (t - 1) / dt;
            return float(t * t + t + t + 1);
        }
        return 0;
    }
    void adv(double f) {
        ph += f / kRate;
        ph -= std::floor(ph);
    }
    float sine(double f) {
        float v = float(std::sin(2 * M_PI * ph));
        adv(f);
        return v;
    }
    float saw(double f) {
        // dt is the part of a cycle covered by one sample. Capped at 0.5, the zones before and
        // after the jump cannot overlap.
        double dt = std::min(f / kRate, 0.5);
        float v = float(2 * ph - 1) - blep(ph, dt);
        adv(f);
        return v;
    }
    float square(double f, double duty = 0.5) {
        double dt = std::min(f / kRate, 0.5);
        float v = ph < duty ? 1.f : -1.f;
        // The wave rises at phase 0, where the correction is added, and falls at phase `duty`,
        // where it is subtracted; the fmod moves the falling edge to phase 0 for blep. A duty of
        // 0.25 averages -0.5, and subtracting 2 * 0.25 - 1 on return brings that to 0.
        v += blep(ph, dt);
        v -= blep(std::fmod(ph + 1 - duty, 1.0), dt);
        adv(f);
        return v - float(2 * duty - 1);  // no DC for narrow pulses
    }
    float tri(double f) {
        // Runs from 1 at phase 0 to -1 at phase 0.5 and back. It has corners but no jumps, so it
        // needs no blep.
        float v = float(4 * std::fabs(ph - 0.5) - 1);
        adv(f);
        return v;
    }
};

enum class Flt { LP, HP, BP };
// RBJ biquad, transposed direct form II.
struct Biquad {
    // The initial coefficients pass the input straight through. z1 and z2 carry the signal's
    // history; `set` leaves them alone, so a filter can be retuned in the middle of a sound.
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    void set(Flt type, float f, float q) {
        // Keeps the corner between 10 Hz and 9922.5 Hz, below half the sample rate. Callers that
        // sweep or multiply a pitch can go past that and rely on this limit. q must be above zero,
        // since it divides.
        f = std::clamp(f, 10.f, kRate * 0.45f);
        float w = 2 * kPi * f / kRate, cs = std::cos(w), sn = std::sin(w), al = sn / (2 * q);
        float a0 = 1 + al;
        switch (type) {
            case Flt::LP:
                b0 = (1 - cs) / 2, b1 = 1 - cs, b2 = b0;
                break;
            case Flt::HP:
                b0 = (1 + cs) / 2, b1 = -(1 + cs), b2 = b0;
                break;
            case Flt::BP:
                b0 = al, b1 = 0, b2 = -al;
                break;
        }
        // Dividing by a0 here means `run` doesn't have to. The band-pass form has a gain of 1 at
        // its centre frequency, whatever q is.
        b0 /= a0, b1 /= a0, b2 /= a0;
        a1 = -2 * cs / a0, a2 = (1 - al) / a0;
    }
    float run(float x) {
        float y = b0 * x + z1;
        // z1 has to be updated before z2, because it needs the old z2. y depends on the state from
        // the previous call, so feed samples in order and use a separate Biquad per signal.
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Adds to what is already in dst, so notes may overlap. Whatever would run past the end of dst is
// dropped; dst never grows.
void addAt(Buf& dst, const Buf& src, double at, float gain) {
    size_t o = nsamp(at);
    for (size_t i = 0; i < src.size() && o + i < dst.size(); ++i) dst[o + i] += src[i] * gain;
}

// Small Schroeder reverb; returns dry/wet mix of the same length.
Buf reverb(const Buf& in, float wet, float room = 0.82f, float damp = 0.35f) {
    // Delay lengths in samples, from 558 (25 ms) to 753 (34 ms). They differ so that the repeats
    // of the six combs don't fall together and ring at one pitch.
    const int combLen[] = {558, 594, 638, 678, 711, 753};
    const int apLen[] = {278, 220};
    std::vector<std::vector<float>> cb;
    std::vector<float> cf(6, 0);
    std::vector<size_t> ci(6, 0);
    for (int l : combLen) cb.emplace_back(size_t(l), 0.f);
    std::vector<std::vector<float>> ab;
    std::vector<size_t> ai(2, 0);
    for (int l : apLen) ab.emplace_back(size_t(l), 0.f);
    Buf out(in.size());
    for (size_t n = 0; n < in.size(); ++n) {
        float x = in[n] * 0.15f, acc = 0;
        for (size_t k = 0; k < cb.size(); ++k) {
            float y = cb[k][ci[k]];
            // A low-pass in the feedback path: a higher `damp` makes treble die away sooner than
            // bass. `room` is the part fed back on each round and must stay below 1, or the tail
            // would not decay.
            cf[k] = y * (1 - damp) + cf[k] * damp;
            cb[k][ci[k]] = x + cf[k] * room;
            ci[k] = (ci[k] + 1) % cb[k].size();
            acc += y;
        }
        for (size_t k = 0; k < ab.size(); ++k) {
            float b = ab[k][ai[k]];
            // All-pass stage: it smears the comb output in time to thicken the echoes. The old
            // value b is read before its slot is overwritten, and the result becomes the input of
            // the next stage.
            float y = -acc + b;
            ab[k][ai[k]] = acc + b * 0.5f;
            ai[k] = (ai[k] + 1) % ab[k].size();
            acc = y;
        }
        // The dry part gives way by half of `wet`: 0.3 mixes 85% dry with 30% reverb. The output
        // is no longer than the input, so a sound has to bring its own silence if the tail is to
        // ring out.
        out[n] = in[n] * (1 - wet * 0.5f) + acc * wet;
    }
    return out;
}
void echo(Buf& b, double delaySec, float fb, float mix) {
    size_t d = nsamp(delaySec);
    Buf wet(b.size(), 0.f);
    // Reads the dry signal and its own earlier output, so each repeat is `fb` times the one
    // before. With fb 0.3 and mix 0.35 the echoes come at 0.35, 0.105 and so on. b is changed only
    // in the next loop, after all repeats are computed.
    for (size_t i = d; i < b.size(); ++i) wet[i] = (b[i - d] + wet[i - d] * fb);
    for (size_t i = 0; i < b.size(); ++i) b[i] += wet[i] * mix;
}

float peakOf(const Buf& b) {
    float p = 0;
    for (float v : b) p = std::max(p, std::fabs(v));
    return p;
}

// Ogg Vorbis stream settings. A fixed serial number and quality make the files the same on every run.
constexpr long kOggSerial = 0x56454c4d;  // "VELM"
constexpr float kVorbisQuality = 0.4f;
// What a decoded sound must keep: its length exactly, its level within kMaxLevelDb, and a waveform
// signal-to-error ratio of at least kMinSnrDb (a perceptual codec keeps noise as noise, not sample
// for sample, so the ratio is low for noisy sounds but falls near 0 dB for a shifted or broken one).
constexpr double kMaxLevelDb = 1.0;
// 6 dB means the energy of the error is at most about a quarter of the signal's.
constexpr double kMinSnrDb = 6;

// Encodes mono samples in [-1, 1] as Ogg Vorbis; empty on failure.
std::vector<unsigned char> encodeVorbis(const Buf& samples) {
    std::vector<unsigned char> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // When the encoder rejects the settings, the empty result makes writeSound report the failure.
    // Just `vi` exists at this point, so nothing else needs clearing.
    if (vorbis_encode_init_vbr(&vi, 1, kRate, kVorbisQuality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, int(kOggSerial));
    auto put = [&](const ogg_page& pg) {
        out.insert(out.end(), pg.header, pg.header + pg.header_len);
        out.insert(out.end(), pg.body, pg.body + pg.body_len);
    };
    ogg_packet hdr, comm, code;
    // A Vorbis stream must begin with these three packets in this order: identification, comments
    // and codebooks. A decoder can't start without them.
    vorbis_analysis_headerout(&vd, &vc, &hdr, &comm, &code);
    ogg_stream_packetin(&os, &hdr);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    ogg_page pg;
    while (ogg_stream_flush(&os, &pg)) put(pg);  // the audio starts on a page of its own
    const size_t chunk = 1024;
    // Feeds blocks of up to 1024 samples and then one of size 0, which tells the encoder that the
    // stream has ended. 2500 samples go in as 1024, 1024, 452 and 0. An empty buffer sends the 0
    // straight away.
    for (size_t at = 0;; at += chunk) {
        const size_t n = at < samples.size() ? std::min(chunk, samples.size() - at) : 0;
        if (n) {
            float** in = vorbis_analysis_buffer(&vd, int(n));
            std::copy(samples.begin() + long(at), samples.begin() + long(at + n), in[0]);
        }
        vorbis_analysis_wrote(&vd, int(n));  // 0: end of stream
        ogg_packet op;
        // One write can complete no block or several, so this drains all that are ready. The
        // packets come out through the bitrate interface, which is why vorbis_analysis gets no
        // packet of its own to fill.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &pg)) put(pg);
            }
        }
        // Leaves only after the loop above has drained the blocks released by the end marker;
        // stopping earlier would lose the end of the sound.
        if (!n) break;
    }
    while (ogg_stream_flush(&os, &pg)) put(pg);
    // Cleared in the reverse order of setup, because the block and the encoder state refer to the
    // structures set up before them.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// Decodes an Ogg Vorbis file held in memory (mono); empty on failure.
Buf decodeVorbis(const std::vector<unsigned char>& data) {
    struct Reader {
        const std::vector<unsigned char>* d;
        size_t at = 0;
    } rd{&data};
    // Leaving the seek, tell and close callbacks empty makes vorbisfile treat the data as a stream
    // read once from front to back, which is all that's needed here.
    ov_callbacks cb{};
    cb.read_func = [](void* ptr, size_t size, size_t n, void* src) -> size_t {
        auto* r = static_cast<Reader*>(src);
        // Never copies beyond the end of the data. Once everything has been read the result is 0,
        // which vorbisfile takes as the end of the file.
        const size_t want = size * n, left = r->d->size() - r->at, got = std::min(want, left);
        std::copy(r->d->begin() + long(r->at), r->d->begin() + long(r->at + got),
                  static_cast<unsigned char*>(ptr));
        r->at += got;
        return size ? got / size : 0;
    };
    Buf out;
    OggVorbis_File vf;
    if (ov_open_callbacks(&rd, &vf, nullptr, 0, cb) != 0) return out;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        // 0 is the end of the stream and a negative value an error. Either way the samples so far
        // are returned, and a short result then fails the length check in writeSound.
        if (n <= 0) break;
        out.insert(out.end(), pcm[0], pcm[0] + n);
    }
    ov_clear(&vf);
    return out;
}

// Peak-normalises a sound, removes its DC, fades the ends of one-shots so nothing clicks, and writes it
// as OUTDIR/sounds/NAME.ogg. The written file is decoded again and compared with what went in, so a
// broken or badly degraded encoding fails the run.
void writeSound(const std::string& name, Buf b, float peakDb, bool loop = false) {
    // b is taken by value because it is changed here, and it must hold at least one sample, as its
    // size divides. The mean goes first: a constant offset left in would be shaped by the fades
    // into a bump of its own.
    double mean = 0;
    for (float v : b) mean += v;
    mean /= double(b.size());
    for (auto& v : b) v -= float(mean);
    if (!loop) {
        // 2 ms in and 12 ms out, limited to a quarter and a third of very short sounds. The 0.07 s
        // click has 1544 samples, so it gets the full 44 and 265. Loops skip this, because a fade
        // would leave a dip at each repeat.
        size_t fi = std::min(b.size() / 4, nsamp(0.002)), fo = std::min(b.size() / 3, nsamp(0.012));
        for (size_t i = 0; i < fi; ++i) b[i] *= float(i) / float(fi);
        for (size_t i = 0; i < fo; ++i) b[b.size() - 1 - i] *= float(i) / float(fo);
    }
    float pk = peakOf(b);
    // -3 dB puts the largest sample at 0.708 and -6 dB at 0.501. A silent buffer gets gain 0
    // instead of a division by zero.
    float g = pk > 0 ? std::pow(10.f, peakDb / 20.f) / pk : 0.f;
    for (auto& v : b) v = std::clamp(v * g, -1.f, 1.f);

    const std::string file = name + ".ogg", path = g_out + "/sounds/" + file;
    const std::vector<unsigned char> ogg = encodeVorbis(b);
    const Buf back = decodeVorbis(ogg);
    double sig = 0, got = 0, err = 0;
    for (size_t i = 0; i < std::min(b.size(), back.size()); ++i) {
        sig += double(b[i]) * b[i];
        got += double(back[i]) * back[i];
        err += double(back[i] - b[i]) * (back[i] - b[i]);
    }
    // The 99s stand in where a ratio can't be formed. Without an error the sound passes with 99
    // dB; without any signal the level of 99 is beyond kMaxLevelDb, so it fails.
    const double snrDb = err > 0 ? 10 * std::log10(sig / err) : 99;
    const double levelDb = sig > 0 && got > 0 ? 10 * std::log10(got / sig) : 99;
    // Checked before the file is opened, so a sound that fails is counted and leaves any earlier
    // file with that name as it was.
    if (ogg.empty() || back.size() != b.size() || snrDb < kMinSnrDb || std::fabs(levelDb) > kMaxLevelDb) {
        std::fprintf(stderr,
                     "genassets: %s: encoding failed (%zu of %zu samples back, level %+.2f dB, "
                     "signal to error %.1f dB)\n",
                     file.c_str(), back.size(), b.size(), levelDb, snrDb);
        ++g_failures;
        return;
    }
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(ogg.data()), long(ogg.size()));
    // Closed before the test, so that an error from writing out the last buffered bytes is noticed
    // too.
    f.close();
    if (!f) {
        std::fprintf(stderr, "genassets: cannot write %s\n", path.c_str());
        ++g_failures;
        return;
    }
    std::printf("  %-28s %6.2f s %7zu bytes  level %+.2f dB  signal to error %4.1f dB%s\n", file.c_str(),
                double(b.size()) / kRate, ogg.size(), levelDb, snrDb, loop ? "  (loop)" : "");
}

// Renders three periods of a strictly periodic process and keeps the last, so filter states have
// settled and the end joins the start exactly.
template <class F>
Buf periodic(double period, F&& sample) {
    // The callback gets the running index over all three periods and the length of one. For 2 s, n
    // is 44100 and the samples 88200 to 132299 are kept. The join is only clean if each oscillator
    // and modulation completes whole cycles in a period.
    size_t n = nsamp(period);
    Buf all(3 * n);
    for (size_t i = 0; i < all.size(); ++i) all[i] = sample(i, n);
    return Buf(all.begin() + long(2 * n), all.end());
}

Buf sEngine() {
    const size_t n = nsamp(2.0);
    Rng r(101);
    // One period of noise, made in advance and read with i % per below. Fresh noise in each period
    // would not match at the loop point.
    Buf tab(n);
    for (auto& v : tab) v = white(r);
    Osc a, b, c;
    Biquad lp, nb, body;
    lp.set(Flt::LP, 520, 0.9f);
    nb.set(Flt::BP, 160, 1.4f);
    body.set(Flt::BP, 95, 2.0f);
    // Firing rate 46 Hz and every modulation are whole cycles in 2 s, so the loop is exact.
    return periodic(2.0, [&](size_t i, size_t per) {
        double t = double(i) / kRate;
        double wob = 1 + 0.012 * std::sin(2 * M_PI * 1.5 * t);
        double f0 = 46 * wob;
        float chug = 0.72f + 0.28f * float(std::sin(2 * M_PI * 23 * t));
        // Saw at 46 Hz, square an octave lower at 23 Hz and sine at 92 Hz: 92, 46 and 184 whole
        // cycles in 2 s. The wobble of 1.2% makes 3 cycles and so averages out, leaving these
        // counts as they are.
        float x = 0.55f * a.saw(f0) + 0.4f * b.square(f0 * 0.5, 0.4) + 0.3f * c.sine(f0 * 2);
        x = lp.run(x) * chug;
        float nz = nb.run(tab[i % per]) * (0.6f + 0.4f * chug);
        float y = x + 0.9f * nz;
        y += 0.6f * body.run(y);
        return std::tanh(0.8f * y);
    });
}

Buf sSiren() {
    Osc o, p;
    Biquad bp, lp;
    bp.set(Flt::BP, 1100, 0.7f);
    lp.set(Flt::LP, 3500, 0.7f);
    // Wail 620..1280 Hz, two sweeps in 2 s; the phase advances a whole number of cycles.
    return periodic(2.0, [&](size_t i, size_t) {
        double t = double(i) / kRate;
        // One sweep takes a second. The cosine averages out, so the mean is 950 Hz and the phase
        // advances 1900 cycles in 2 s, which closes the loop.
        double f = 950 - 330 * std::cos(2 * M_PI * t);
        float x = 0.35f * o.square(f, 0.5) + 0.65f * p.tri(f);
        x = bp.run(x) * 1.2f + 0.35f * x;
        return std::tanh(lp.run(x));
    });
}

Buf sBoom(double dur, uint64_t seed, float boomF, float bright, float crackle) {
    Buf b(nsamp(dur));
    Rng r(seed);
    Osc o, o2;
    Biquad lp, rum, hp;
    rum.set(Flt::LP, 140, 0.8f);
    hp.set(Flt::HP, 1800, 0.7f);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / kRate;
        // The pitch drops from 1.35 to 0.35 of boomF with a time constant of 0.14 s: for 120 Hz
        // that is from 162 down to 42 Hz.
        float f = boomF * 0.35f + boomF * std::exp(-t / 0.14f);
        float boom = o.sine(f) * envAD(t, 0.004f, 0.55f);
        float t2 = t - 0.13f;
        // A second, weaker blow follows after 0.13 s. Its oscillator is not advanced before that,
        // so it starts at phase 0 and sets in without a click.
        float boom2 = t2 > 0 ? o2.sine(boomF * 0.3f + boomF * 0.6f * std::exp(-t2 / 0.1f)) *
                                   envAD(t2, 0.004f, 0.35f) * 0.6f
                             : 0;
        // Retuned for each sample: the noise starts bright, at 180 + `bright` Hz, and closes to a
        // dull 180 Hz. The same noise value also feeds the rumble filter, so the two layers belong
        // together.
        lp.set(Flt::LP, 180 + bright * std::exp(-t / 0.22f), 0.7f);
        float nz = white(r);
        float blast = lp.run(nz) * (envAD(t, 0.003f, 0.28f) * 0.9f + 0.25f * envAD(t, 0.01f, 0.9f));
        float rumble = rum.run(nz) * 2.5f * envAD(t, 0.05f, 1.0f);
        b[i] = 0.9f * boom + 0.5f * boom2 + blast + rumble;
    }
    // Debris crackle.
    Buf cr(b.size(), 0.f);
    double tt = 0.04;
    while (tt < dur * 0.75) {
        // Each crackle is a burst of 2 to 8 ms that fades out linearly. The gap to the next one is
        // stretched by 1 + 2 tt, so the debris thins out. These draws continue the generator used
        // in the loop above, so a change there alters the crackle too.
        size_t at = nsamp(tt), len = nsamp(r.range(0.002f, 0.008f));
        float amp = crackle * std::exp(-float(tt) / 0.6f) * r.range(0.3f, 1.f);
        for (size_t k = 0; k < len && at + k < cr.size(); ++k)
            cr[at + k] += white(r) * amp * (1 - float(k) / float(len));
        tt += double(r.range(0.004f, 0.04f)) * (1 + tt * 2);
    }
    for (size_t i = 0; i < b.size(); ++i) b[i] += hp.run(cr[i]);
    // tanh squeezes the summed layers smoothly below 1, which adds some grit where plain clipping
    // would sound harsh.
    for (auto& v : b) v = std::tanh(1.4f * v);
    return reverb(b, 0.3f, 0.86f, 0.4f);
}

Buf sCrash() {
    const double dur = 1.6;
    Buf b(nsamp(dur), 0.f);
    Rng r(77);
    Biquad hp, lp;
    hp.set(Flt::HP, 900, 0.7f);
    // Impact, metal ringing, low thump and body noise.
    const float part[] = {523, 1187, 1731, 2489, 3310, 4150, 780};
    // Loudness of the partials in the table above, with their decay times below; the three tables
    // are read with the same k. Most of the higher partials are quieter and fade sooner, as in
    // struck metal.
    const float amp[] = {1, 0.7f, 0.6f, 0.45f, 0.35f, 0.25f, 0.6f};
    const float dec[] = {0.35f, 0.25f, 0.2f, 0.15f, 0.12f, 0.1f, 0.3f};
    Osc po[7], th;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / kRate;
        float nz = white(r);
        float impact = hp.run(nz) * envAD(t, 0.001f, 0.035f) * 1.4f;
        float metal = 0;
        // Each partial is wobbled by 0.4% at its own rate, which keeps the ringing from sounding
        // like a steady chord.
        for (int k = 0; k < 7; ++k)
            metal += po[k].sine(part[k] * (1 + 0.004f * std::sin(t * 37.f * float(k + 1)))) * amp[k] *
                     envAD(t, 0.002f, dec[k]);
        float thump = th.sine(40 + 70 * std::exp(-t / 0.06f)) * envAD(t, 0.003f, 0.3f);
        lp.set(Flt::LP, 400 + 3000 * std::exp(-t / 0.15f), 0.7f);
        float bodyN = lp.run(nz) * envAD(t, 0.002f, 0.4f);
        b[i] = impact + 0.22f * metal + 1.0f * thump + 0.8f * bodyN;
    }
    // Glass tinkles.
    for (int k = 0; k < 28; ++k) {
        // The power of 1.5 draws the times towards the start, so most tinkles come soon after the
        // impact; the range is 0.02 to 0.52 s. Later ones are also quieter.
        double at = 0.02 + 0.5 * std::pow(r.uni(), 1.5f);
        float f = r.range(2800, 6500), a = r.range(0.05f, 0.14f) * float(std::exp(-at / 0.4));
        Buf p(nsamp(0.06));
        Osc o;
        for (size_t i = 0; i < p.size(); ++i) p[i] = o.sine(f) * envAD(float(i) / kRate, 0.0008f, 0.015f);
        addAt(b, p, at, a);
    }
    for (auto& v : b) v = std::tanh(1.3f * v);
    return reverb(b, 0.22f);
}

// A single tone with its own envelope and instrument colour.
enum class Ins { Sine, Tri, Square, Pulse, Saw, Brass, Bell };
Buf tone(Ins ins, float f, double dur, float att, float tau, float rel = 0.02f, float vib = 0) {
    // `dur` is the held part and `rel` is added on top, so the buffer is longer than the note.
    size_t n = nsamp(dur + rel);
    Buf b(n);
    Osc o1, o2, o3;
    Biquad lp;
    for (size_t i = 0; i < n; ++i) {
        float t = float(i) / kRate;
        float e = envAD(t, att, tau);
        // After the held part the envelope is brought to zero in a straight line over `rel`
        // seconds, so a note that is still loud ends without a click.
        if (t > float(dur)) e *= std::max(0.f, 1 - (t - float(dur)) / rel);
        // The vibrato comes in between 0.1 and 0.25 s, as a player would do it, so short notes
        // stay straight. `vib` is a fraction of the pitch: 0.01 is 1% up and down at 5.5 Hz.
        float ff = f * (1 + vib * smooth(0.1f, 0.25f, t) * std::sin(2 * kPi * 5.5f * t));
        float x = 0;
        switch (ins) {
            case Ins::Sine:
                x = o1.sine(ff) + 0.15f * o2.sine(ff * 2);
                break;
            case Ins::Tri:
                x = o1.tri(ff) + 0.3f * o2.sine(ff * 2);
                break;
            case Ins::Square:
                // Two slightly detuned oscillators beat slowly and sound fuller. At 440 Hz the
                // factor 1.004 gives a beat of 1.8 Hz.
                x = 0.6f * o1.square(ff) + 0.4f * o2.square(ff * 1.004f);
                break;
            case Ins::Pulse:
                x = o1.square(ff, 0.25);
                break;
            case Ins::Saw:
                x = 0.5f * o1.saw(ff) + 0.5f * o2.saw(ff * 1.005f);
                break;
            case Ins::Brass: {
                // The filter opens from 1.5 to 7.5 times the pitch within about a tenth of a
                // second and closes again as the envelope falls. This swell in brightness is what
                // makes the tone brassy.
                lp.set(Flt::LP, ff * (1.5f + 6.f * (1 - std::exp(-t / 0.05f))) * (0.6f + 0.4f * e), 0.8f);
                x = lp.run(0.5f * o1.saw(ff) + 0.4f * o2.saw(ff * 1.006f) + 0.3f * o3.square(ff * 0.5f));
                break;
            }
            case Ins::Bell:
                // The overtones at 2.76 and 5.4 times the pitch are not whole multiples, which
                // gives the metallic sound, and they fade within a fraction of a second while the
                // base tone rings on.
                x = o1.sine(ff) + 0.5f * o2.sine(ff * 2.76f) * std::exp(-t / 0.12f) +
                    0.25f * o3.sine(ff * 5.4f) * std::exp(-t / 0.05f);
                break;
        }
        b[i] = x * e;
    }
    return b;
}

struct NoteAt {
    // Start and length are in seconds, `midi` is a note number for mtof and `gain` a plain factor.
    double at, dur;
    float midi;
    float gain;
};
// Renders each note on its own and adds it at its start time, so notes may overlap or form chords.
// `total` fixes the length: what rings beyond it is cut by addAt.
Buf sequence(Ins ins, const std::vector<NoteAt>& notes, double total, float att, float tau, float vib = 0) {
    Buf b(nsamp(total), 0.f);
    for (auto& nt : notes) addAt(b, tone(ins, mtof(nt.midi), nt.dur, att, tau, 0.03f, vib), nt.at, nt.gain);
    return b;
}

Buf sScore() {
    Buf b = sequence(Ins::Tri, {{0, 0.07, 88, 0.8f}, {0.06, 0.14, 95, 1.0f}}, 0.24, 0.002f, 0.06f);
    // Doubles both notes an octave higher (88 and 95 become 100 and 107) at a quarter of the
    // level, which adds shine. Both buffers have the same total, so they can be added sample by
    // sample.
    Buf s = sequence(Ins::Sine, {{0, 0.07, 100, 0.25f}, {0.06, 0.14, 107, 0.25f}}, 0.24, 0.002f, 0.04f);
    for (size_t i = 0; i < b.size(); ++i) b[i] += s[i];
    return b;
}

Buf sHighScore() {
    std::vector<NoteAt> n;
    const float arp[] = {60, 64, 67, 72, 76, 79};
    for (int i = 0; i < 6; ++i) n.push_back({0.075 * i, 0.1, arp[i], 0.7f});
    // The arpeggio's last note starts at 0.375 s and the chord follows at 0.5 s. The buffer runs
    // to 1.9 s, so the chord's release and the reverb have time to fade.
    for (float m : {72.f, 76.f, 79.f, 84.f}) n.push_back({0.5, 0.75, m, 0.45f});
    Buf b = sequence(Ins::Brass, n, 1.9, 0.006f, 0.6f, 0.006f);
    Buf sp = sequence(Ins::Bell, {{0.5, 0.5, 96, 0.25f}, {0.62, 0.5, 100, 0.2f}, {0.74, 0.5, 103, 0.18f}},
                      1.9, 0.002f, 0.25f);
    for (size_t i = 0; i < b.size(); ++i) b[i] += sp[i];
    return reverb(b, 0.28f);
}

// Rising pickup jingles: x2 simple, x3 brighter, x5 a full sparkling run.
Buf sPick(int level) {
    if (level == 2) {
        Buf b(nsamp(0.36), 0.f);
        Osc o;
        for (size_t i = 0; i < b.size(); ++i) {
            float t = float(i) / kRate;
            // Two notes from one oscillator, 79 and from 0.08 s on 86. Each starts two semitones
            // low and slides up with a time constant of 12 ms. As the phase simply runs on, there
            // is no gap between the notes.
            float m = t < 0.08f ? 79 - 2 * std::exp(-t / 0.012f) : 86 - 2 * std::exp(-(t - 0.08f) / 0.012f);
            float e = t < 0.08f ? envAD(t, 0.003f, 0.2f) : envAD(t - 0.08f, 0.003f, 0.09f);
            b[i] = o.square(mtof(m), 0.25) * e * 0.7f;
        }
        echo(b, 0.07, 0.3f, 0.35f);
        return b;
    }
    if (level == 3) {
        Buf b = sequence(Ins::Square, {{0, 0.07, 84, 0.7f}, {0.06, 0.07, 88, 0.75f}, {0.12, 0.22, 91, 0.85f}},
                         0.46, 0.003f, 0.1f);
        Buf h = sequence(Ins::Sine, {{0.12, 0.22, 103, 0.2f}}, 0.46, 0.003f, 0.08f);
        for (size_t i = 0; i < b.size(); ++i) b[i] += h[i];
        echo(b, 0.06, 0.3f, 0.3f);
        return b;
    }
    // Levels other than 2 and 3 end up here; genSounds passes 5.
    std::vector<NoteAt> n;
    const float run[] = {84, 86, 88, 91, 96, 100};
    for (int i = 0; i < 6; ++i) n.push_back({0.045 * i, 0.07, run[i], 0.6f});
    n.push_back({0.3, 0.45, 96, 0.45f});
    n.push_back({0.3, 0.45, 103, 0.35f});
    Buf b = sequence(Ins::Saw, n, 1.0, 0.003f, 0.12f, 0.01f);
    Buf s = sequence(Ins::Square, {{0.3, 0.4, 91, 0.3f}}, 1.0, 0.004f, 0.2f, 0.01f);
    Rng r(55);
    // Notes of a five-tone scale sound well together in any order, so the sparkle can pick them at
    // random. The fixed seed makes it the same run each time.
    const float pent[] = {96, 98, 100, 103, 105, 108};
    std::vector<NoteAt> sh;
    // Fourteen short bells 35 ms apart, their gain falling from 0.25 to 0.25 * (1 - 13/16) = 0.05.
    for (int i = 0; i < 14; ++i)
        sh.push_back({0.28 + 0.035 * i, 0.05, pent[r.next() % 6], 0.25f * (1 - float(i) / 16.f)});
    Buf bell = sequence(Ins::Bell, sh, 1.0, 0.001f, 0.08f);
    for (size_t i = 0; i < b.size(); ++i) b[i] += s[i] + bell[i];
    return reverb(b, 0.3f);
}

Buf sShield(bool up) {
    const double dur = up ? 0.75 : 0.65;
    Buf b(nsamp(dur), 0.f);
    Osc o1, o2, o3;
    Biquad bp;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / kRate;
        float u = clamp01(t / 0.5f);
        // Glides over half a second, from 220 up to 880 Hz or from 900 down to 180 Hz. The
        // exponential form covers equal musical steps in equal times. After that the pitch holds
        // while the sound fades.
        float f = up ? 220 * std::pow(4.f, u) : 900 * std::pow(0.2f, u);
        float trem = up ? 18.f : mixf(20.f, 6.f, u);
        float tr = 0.75f + 0.25f * std::sin(2 * kPi * trem * t);
        float x = 0.4f * o1.saw(f) + 0.4f * o2.saw(f * 1.01f) + 0.5f * o3.sine(f * 0.5f);
        // The band-pass follows at 2.5 times the pitch, so the tone colour moves along with the
        // glide.
        bp.set(Flt::BP, f * 2.5f, 2.0f);
        x = 0.6f * bp.run(x) + 0.4f * x;
        float e = up ? smooth(0, 0.05f, t) * (1 - smooth(0.5f, float(dur), t))
                     : smooth(0, 0.01f, t) * (1 - smooth(0.35f, float(dur), t));
        b[i] = x * tr * e;
    }
    if (up) {
        Buf ting = sequence(Ins::Bell, {{0.42, 0.3, 100, 0.3f}, {0.48, 0.3, 107, 0.2f}}, dur, 0.002f, 0.1f);
        for (size_t i = 0; i < b.size(); ++i) b[i] += ting[i];
    } else {
        Rng r(9);
        Biquad lp;
        lp.set(Flt::LP, 600, 0.7f);
        // Starts at 0.5 s, when the falling glide has reached its lowest note, and ends it with a
        // short burst of dull noise.
        for (size_t i = nsamp(0.5); i < b.size(); ++i)
            b[i] += lp.run(white(r)) * envAD(float(i) / kRate - 0.5f, 0.002f, 0.03f) * 1.5f;
    }
    return reverb(b, 0.2f);
}

Buf sShieldHit() {
    Buf b(nsamp(0.4), 0.f);
    Rng r(31);
    Osc zap, th;
    Biquad bp;
    bp.set(Flt::BP, 2500, 1.0f);
    float jitter = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / kRate;
        // A new random value every 7 samples, held in between, is about 3150 changes a second. It
        // shifts the pitch by up to 35%, which makes the tone crackle like a spark.
        if (i % 7 == 0) jitter = white(r);
        float f = (120 + 1800 * std::exp(-t / 0.06f)) * (1 + 0.35f * jitter);
        float z = zap.square(f, 0.5) * envAD(t, 0.001f, 0.09f) * 0.6f;
        float thump = th.sine(55 + 90 * std::exp(-t / 0.03f)) * envAD(t, 0.001f, 0.1f);
        float crack = bp.run(white(r)) * envAD(t, 0.0005f, 0.04f) * 2.f;
        b[i] = std::tanh(1.5f * (z + thump + crack));
    }
    return reverb(b, 0.15f);
}

// Short mechanical click: noise tick plus a damped resonance at `f`.
Buf clickTick(float f, float tickF, float len, uint64_t seed) {
    // `len` is in seconds. The noise tick dies within milliseconds and the sine carries on a
    // little longer as the body of the click. Different seeds keep two clicks in one sound from
    // being identical.
    Buf b(nsamp(len), 0.f);
    Rng r(seed);
    Biquad bp;
    bp.set(Flt::BP, tickF, 2.5f);
    Osc o;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / kRate;
        b[i] = bp.run(white(r)) * envAD(t, 0.0003f, 0.0025f) * 2.5f +
               o.sine(f) * envAD(t, 0.0005f, 0.012f) * 0.6f;
    }
    return b;
}

Buf sMissilePick() {
    Buf b(nsamp(0.46), 0.f);
    addAt(b, clickTick(1500, 3200, 0.05f, 1), 0.0, 1.0f);
    addAt(b, clickTick(900, 2000, 0.06f, 2), 0.09, 1.0f);
    Buf beep = sequence(Ins::Pulse, {{0.18, 0.07, 88, 0.35f}, {0.27, 0.14, 93, 0.4f}}, 0.46, 0.003f, 0.1f);
    for (size_t i = 0; i < b.size(); ++i) b[i] += beep[i];
    return b;
}

Buf sMissileLaunch() {
    const double dur = 1.0;
    Buf b(nsamp(dur), 0.f);
    Rng r(5);
    Biquad bp, hp;
    hp.set(Flt::HP, 4000, 0.7f);
    Osc th, scream;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / kRate;
        // The filter opens from 300 to 3500 Hz in the first 0.35 s and then sinks back towards 400
        // Hz, which gives the impression of something rushing past.
        float fc = t < 0.35f ? 300 + 3200 * (t / 0.35f) : 3500 * std::exp(-(t - 0.35f) / 0.4f) + 400;
        bp.set(Flt::BP, fc, 1.3f);
        float nz = white(r);
        float whoosh = bp.run(nz) * smooth(0, 0.05f, t) * std::exp(-std::max(0.f, t - 0.25f) / 0.28f) * 2.2f;
        float hiss = hp.run(nz) * envAD(t, 0.01f, 0.2f) * 0.35f;
        float thump = th.sine(45 + 90 * std::exp(-t / 0.04f)) * envAD(t, 0.002f, 0.09f) * 0.9f;
        float sc =
            scream.sine(1300 * std::exp(-t / 0.9f)) * smooth(0.03f, 0.1f, t) * std::exp(-t / 0.3f) * 0.15f;
        b[i] = whoosh + hiss + thump + sc;
    }
    return reverb(b, 0.18f);
}

Buf sMissileEmpty() {
    Buf b(nsamp(0.3), 0.f);
    addAt(b, clickTick(2200, 3800, 0.04f, 11), 0.0, 1.0f);
    addAt(b, clickTick(1300, 2400, 0.05f, 12), 0.11, 0.9f);
    // A low knock placed together with the second click, at 0.11 s, gives it some weight.
    Buf th(nsamp(0.04));
    Osc o;
    for (size_t i = 0; i < th.size(); ++i) th[i] = o.sine(210) * envAD(float(i) / kRate, 0.001f, 0.008f);
    addAt(b, th, 0.11, 0.5f);
    return b;
}

Buf sUnlocked() {
    const double dur = 2.4;
    // Three short notes lead to a long one, two more climb, and the chord added below lands at
    // 1.18 s.
    std::vector<NoteAt> n = {{0, 0.1, 67, 0.6f},     {0.12, 0.1, 67, 0.6f},  {0.24, 0.1, 67, 0.6f},
                             {0.36, 0.45, 72, 0.8f}, {0.88, 0.14, 76, 0.7f}, {1.03, 0.14, 79, 0.7f}};
    for (float m : {72.f, 76.f, 79.f, 84.f}) n.push_back({1.18, 0.9, m, 0.45f});
    Buf b = sequence(Ins::Brass, n, dur, 0.01f, 0.8f, 0.008f);
    Osc o1, o2;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / kRate;
        // The comparison counts as 0 or 1 and switches the pitch drop on with the hit. Before that
        // the exponential is large, about e^59 at the start for the second drum, but still finite
        // in a float, so multiplying by 0 gives 0. envAD keeps the drum silent until then.
        b[i] += 0.6f * o1.sine(98 * (1 + 0.3f * std::exp(-(t - 0.36f) / 0.02f) * (t > 0.36f))) *
                envAD(t - 0.36f, 0.002f, 0.25f);
        b[i] += 0.7f * o2.sine(65.4f * (1 + 0.3f * std::exp(-(t - 1.18f) / 0.02f) * (t > 1.18f))) *
                envAD(t - 1.18f, 0.002f, 0.4f);
    }
    Buf sp = sequence(
        Ins::Bell,
        {{1.18, 0.6, 96, 0.2f}, {1.3, 0.6, 100, 0.18f}, {1.42, 0.6, 103, 0.16f}, {1.54, 0.6, 108, 0.14f}},
        dur, 0.002f, 0.3f);
    for (size_t i = 0; i < b.size(); ++i) b[i] += sp[i];
    return reverb(b, 0.3f);
}

Buf sAdSuccess() {
    const double dur = 1.2;
    Buf b(nsamp(dur), 0.f);
    for (int k = 0; k < 3; ++k) {  // three coins, each B then E
        double at = 0.13 * k;
        // Each coin is two semitones higher than the last. Its short first note gives way after
        // 0.06 s to a longer one five semitones up.
        float up = float(k) * 2;
        addAt(b, tone(Ins::Square, mtof(83 + up), 0.06, 0.002f, 0.5f, 0.005f), at, 0.35f);
        addAt(b, tone(Ins::Square, mtof(88 + up), 0.3, 0.002f, 0.12f, 0.05f), at + 0.06, 0.35f);
    }
    Buf ch = sequence(Ins::Bell, {{0.45, 0.6, 91, 0.5f}, {0.45, 0.6, 98, 0.3f}, {0.55, 0.5, 103, 0.25f}}, dur,
                      0.001f, 0.35f);
    for (size_t i = 0; i < b.size(); ++i) b[i] += ch[i];
    return reverb(b, 0.22f);
}

Buf sUseCar() {
    Buf b(nsamp(0.5), 0.f);
    // The click marks the action, and the bell with a quiet sine an octave above it follows 15 ms
    // later, so both are heard as one sound.
    addAt(b, clickTick(1800, 4000, 0.03f, 21), 0.0, 0.8f);
    addAt(b, tone(Ins::Bell, mtof(88), 0.4, 0.002f, 0.18f, 0.05f), 0.015, 0.6f);
    addAt(b, tone(Ins::Sine, mtof(100), 0.3, 0.002f, 0.1f, 0.05f), 0.015, 0.15f);
    return b;
}

Buf sClick() {
    Buf b(nsamp(0.07), 0.f);
    Rng r(3);
    Biquad bp;
    bp.set(Flt::BP, 3000, 2.f);
    Osc o;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / kRate;
        // A noise tick of a few milliseconds plus a sine that drops from 1800 to 1200 Hz; almost
        // everything is over well before the 0.07 s end.
        b[i] = bp.run(white(r)) * envAD(t, 0.0003f, 0.003f) * 2.f +
               o.sine(1200 + 600 * std::exp(-t / 0.01f)) * envAD(t, 0.0005f, 0.012f) * 0.7f;
    }
    return b;
}

// ---------------------------------------------------------------------------------------------
// Background music: 16 bars at 120 bpm in A minor (32 s); effect tails wrap round to the start.

Buf sMusic() {
    const double beat = 0.5, bar = 4 * beat;
    const int bars = 16;
    const double total = bars * bar, tailSec = 3.0;
    // N is the loop's length, 32 s or 705600 samples, and T adds 3 s for notes and effects that
    // ring on. All tracks are T long, and the extra part is folded back at the end.
    const size_t N = nsamp(total), T = nsamp(total + tailSec);
    // Separate tracks, so that the lead and the arpeggio can get their own echo before everything
    // is mixed.
    Buf drums(T, 0.f), bass(T, 0.f), lead(T, 0.f), arp(T, 0.f), pad(T, 0.f);
    // All drum sounds draw from this one generator in the order they are placed, so adding or
    // moving a hit changes the noise in the hits after it.
    Rng r(1234);

    auto kick = [&](double at, float g) {
        Buf k(nsamp(0.35));
        Osc o;
        for (size_t i = 0; i < k.size(); ++i) {
            float t = float(i) / kRate;
            // The pitch falls from 168 to 48 Hz within a few hundredths of a second, which is
            // heard as a thump, and 2 ms of noise give it an attack.
            k[i] = std::tanh(1.5f * o.sine(48 + 120 * std::exp(-t / 0.028f)) * envAD(t, 0.001f, 0.2f)) +
                   white(r) * envAD(t, 0.0002f, 0.002f) * 0.3f;
        }
        addAt(drums, k, at, g);
    };
    auto snare = [&](double at, float g) {
        Buf s(nsamp(0.3));
        Osc o;
        Biquad bp;
        bp.set(Flt::BP, 2200, 0.7f);
        for (size_t i = 0; i < s.size(); ++i) {
            float t = float(i) / kRate;
            s[i] = 0.5f * o.sine(190 * (1 + 0.2f * std::exp(-t / 0.01f))) * envAD(t, 0.001f, 0.05f) +
                   bp.run(white(r)) * envAD(t, 0.001f, 0.11f) * 1.6f;
        }
        addAt(drums, s, at, g);
    };
    auto hat = [&](double at, float g, float tau) {
        // Five time constants are long enough for the envelope to fall below 1%, so the cut at the
        // end is not heard.
        Buf h(nsamp(tau * 5));
        Biquad hp;
        hp.set(Flt::HP, 7500, 0.7f);
        for (size_t i = 0; i < h.size(); ++i) h[i] = hp.run(white(r)) * envAD(float(i) / kRate, 0.0005f, tau);
        addAt(drums, h, at, g);
    };
    auto crash = [&](double at, float g) {
        Buf c(nsamp(1.8));
        Biquad hp;
        hp.set(Flt::HP, 4500, 0.7f);
        for (size_t i = 0; i < c.size(); ++i) c[i] = hp.run(white(r)) * envAD(float(i) / kRate, 0.001f, 0.6f);
        addAt(drums, c, at, g);
    };

    struct Chord {
        float root;
        std::array<float, 3> tri;
    };
    // `root` is the bass note and `tri` the chord tones, as MIDI numbers, for the pad and the
    // arpeggio. The chord tones stay between 65 and 76, so the harmony changes without big leaps.
    const Chord Am{45, {69, 72, 76}}, F{41, {65, 69, 72}}, C{48, {67, 72, 76}}, G{43, {67, 71, 74}},
        Em{40, {67, 71, 76}}, Dm{38, {65, 69, 74}}, E{40, {68, 71, 76}};
    // One chord per bar. The last one, E major with the note 68, pulls back to A minor and so
    // leads into the repeat.
    const Chord prog[bars] = {Am, F, C, G, Am, F, C, G, F, G, Em, Am, Dm, F, G, E};

    // Lead melody: (bar, beat in bar, length in beats, midi).
    struct Mel {
        int bar;
        double at, len;
        float m;
    };
    std::vector<Mel> mel;
    // Stores start and length in beats, relative to the bar b counted from 0. They are turned into
    // seconds when the melody is rendered further down.
    auto phrase = [&](int b, std::initializer_list<std::array<double, 3>> notes) {
        for (auto& n : notes) mel.push_back({b, n[0], n[1], float(n[2])});
    };
    auto motifA = [&](int b) {
        phrase(b, {{0, .5, 69}, {.5, .5, 72}, {1, .5, 76}, {1.5, 1, 81}, {2.5, .5, 79}, {3, 1, 76}});
    };
    motifA(0);
    phrase(1, {{0, .75, 77}, {.75, .25, 76}, {1, .5, 72}, {1.5, .5, 69}, {2, 1.5, 72}});
    phrase(2, {{0, .5, 67}, {.5, .5, 72}, {1, .5, 76}, {1.5, 1, 79}, {2.5, .5, 81}, {3, 1, 79}});
    phrase(3, {{0, .5, 74}, {.5, .5, 79}, {1, 1, 71}, {2, .5, 74}, {2.5, .5, 71}, {3, 1, 67}});
    motifA(4);
    phrase(5, {{0, .5, 77}, {.5, .5, 81}, {1, 1, 84}, {2, .5, 81}, {2.5, .5, 77}, {3, 1, 81}});
    phrase(6, {{0, .5, 79}, {.5, .5, 76}, {1, .5, 72}, {1.5, .5, 76}, {2, 1, 79}, {3, 1, 84}});
    phrase(7, {{0, 1.5, 83}, {1.5, .5, 81}, {2, .5, 79}, {2.5, .5, 74}, {3, 1, 71}});
    phrase(
        8,
        {{0, .5, 84}, {.5, .5, 81}, {1, .5, 77}, {1.5, .5, 81}, {2, .75, 84}, {2.75, .25, 86}, {3, 1, 84}});
    phrase(
        9,
        {{0, .5, 83}, {.5, .5, 79}, {1, .5, 74}, {1.5, .5, 79}, {2, .75, 83}, {2.75, .25, 84}, {3, 1, 83}});
    phrase(10,
           {{0, .5, 79}, {.5, .5, 76}, {1, .5, 71}, {1.5, .5, 76}, {2, .5, 79}, {2.5, .5, 83}, {3, 1, 88}});
    phrase(11, {{0, 1, 84}, {1, .5, 83}, {1.5, 1.5, 81}, {3, 1, 76}});
    phrase(12, {{0, .5, 74}, {.5, .5, 77}, {1, .5, 81}, {1.5, 1, 86}, {2.5, .5, 84}, {3, 1, 81}});
    phrase(13, {{0, .5, 84}, {.5, .5, 81}, {1, .5, 77}, {1.5, 1, 84}, {2.5, .5, 86}, {3, 1, 84}});
    phrase(14, {{0, .5, 86}, {.5, .5, 83}, {1, .5, 79}, {1.5, .5, 83}, {2, 1, 86}, {3, 1, 88}});
    phrase(15, {{0, 1, 80}, {1, 1, 83}, {2, .5, 88}, {2.5, .5, 86}, {3, .5, 83}, {3.5, .5, 80}});

    for (int b = 0; b < bars; ++b) {
        double t0 = b * bar;
        const Chord& ch = prog[b];
        // Drums: four on the floor, backbeat snare, off-beat hats, fills at the end of each half.
        for (int q = 0; q < 4; ++q) kick(t0 + q * beat, 0.85f);
        snare(t0 + 1 * beat, 0.55f);
        // Bars 8 and 16 end with four snare hits, 0.125 s apart and rising from 0.28 to 0.52, in
        // place of the single one on the last beat.
        bool fill = (b % 8 == 7);
        if (fill) {
            for (int s = 0; s < 4; ++s) snare(t0 + 3 * beat + s * beat / 4, 0.28f + 0.08f * float(s));
        } else {
            snare(t0 + 3 * beat, 0.55f);
        }
        for (int e = 0; e < 8; ++e) {
            double at = t0 + e * beat / 2;
            // The last off-beat of every second bar uses a long decay and sounds like an open
            // hi-hat.
            bool open = (e == 7 && b % 2 == 1);
            hat(at + beat / 2 * 0, e % 2 ? 0.2f : 0.1f, open ? 0.12f : 0.025f);
            // The second half of the piece adds soft hits between the eighths, which doubles the
            // pulse without a change of tempo.
            if (b >= 8) hat(at + beat / 4, 0.06f, 0.02f);
        }
        if (b % 8 == 0) crash(t0, 0.28f);
        // Bass: driving octave eighths.
        for (int e = 0; e < 8; ++e) {
            float m = ch.root + ((e % 2) ? 12.f : 0.f);
            double at = t0 + e * beat / 2;
            // Slightly longer than an eighth note of 0.25 s. The envelope reaches zero at 0.25 s,
            // so a note ends without a click just as the next one starts.
            Buf n(nsamp(0.26));
            Osc o1, o2;
            Biquad lp;
            float f = mtof(m);
            for (size_t i = 0; i < n.size(); ++i) {
                float t = float(i) / kRate;
                lp.set(Flt::LP, 260 + 1500 * std::exp(-t / 0.06f), 1.3f);
                float e2 = envAD(t, 0.003f, 0.25f) * (1 - smooth(0.2f, 0.25f, t));
                n[i] = lp.run(0.6f * o1.saw(f) + 0.5f * o2.square(f * 0.5f, 0.5)) * e2;
            }
            addAt(bass, n, at, 0.5f);
        }
        // Pad: soft saw chord for the whole bar.
        for (float m : ch.tri) {
            // The pad lasts 0.3 s into the next bar, fading out while the next chord fades in, so
            // the chords flow into each other. The last one reaches into the tail and is folded
            // back to the start.
            Buf n(nsamp(bar + 0.3));
            Osc o1, o2;
            Biquad lp;
            lp.set(Flt::LP, 1100, 0.7f);
            float f = mtof(m - 12);
            for (size_t i = 0; i < n.size(); ++i) {
                float t = float(i) / kRate;
                float e2 = smooth(0, 0.25f, t) * (1 - smooth(float(bar) - 0.05f, float(bar) + 0.3f, t));
                // Two saws 0.3% below and above the pitch drift against each other, and the
                // low-pass at 1100 Hz softens them.
                n[i] = lp.run(0.5f * o1.saw(f * 0.997f) + 0.5f * o2.saw(f * 1.003f)) * e2;
            }
            addAt(pad, n, t0, 0.12f);
        }
        // Arpeggio in sixteenths, from bar 5 on.
        if (b >= 4) {
            // Indexes 0 to 2 are the chord tones an octave up; 3 stands for the first chord tone
            // two octaves up.
            const int pat[16] = {0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0, 2, 1, 3};
            for (int s = 0; s < 16; ++s) {
                int k = pat[s];
                float m = k < 3 ? ch.tri[size_t(k)] + 12 : ch.tri[0] + 24;
                Buf n = tone(Ins::Pulse, mtof(m), 0.09, 0.002f, 0.06f, 0.02f);
                addAt(arp, n, t0 + s * beat / 4, b >= 8 ? 0.16f : 0.11f);
            }
        }
    }
    for (auto& m : mel) {
        // Notes sound for 92% of their written length, so repeated ones stay apart: half a beat is
        // 0.25 s and sounds for 0.23 s.
        double at = m.bar * bar + m.at * beat, len = m.len * beat * 0.92;
        addAt(lead, tone(Ins::Square, mtof(m.m), len, 0.008f, 1.2f, 0.06f, 0.005f), at, 0.4f);
        addAt(lead, tone(Ins::Sine, mtof(m.m + 12), len, 0.01f, 0.4f, 0.06f, 0.005f), at, 0.05f);
    }
    Biquad llp;
    llp.set(Flt::LP, 4200, 0.7f);
    // Done before the echo, so the repeats are softened as well.
    for (auto& v : lead) v = llp.run(v);
    // 0.375 s is three quarters of a beat, so the echoes fall between the melody's eighths. The
    // arpeggio's 0.25 s is half a beat and lands on them.
    echo(lead, 0.375, 0.32f, 0.3f);
    echo(arp, 0.25, 0.25f, 0.25f);

    Buf mixb(T, 0.f);
    for (size_t i = 0; i < T; ++i) mixb[i] = drums[i] * 0.8f + bass[i] + lead[i] + arp[i] + pad[i];
    Buf wet = reverb(mixb, 0.12f);
    for (auto& v : wet) v = std::tanh(v * 1.1f);
    Buf out(wet.begin(), wet.begin() + long(N));
    // Whatever rings past 32 s is added to the opening, as it would sound if the piece had just
    // been played before. The first pass starts with that tail too, which makes the repeat
    // seamless.
    for (size_t i = N; i < T; ++i) out[i - N] += wet[i];  // tails of the last bar continue into the first
    return out;
}

void genSounds() {
    // The first argument of writeSound becomes the file name. Peaks are set to -3 dB, and to -6 dB
    // for the music so that effects stand out over it. Engine, siren and music are marked as
    // loops, which spares them the fades at the ends.
    std::printf("sounds\n");
    writeSound("carSound", sEngine(), -3, true);
    writeSound("carExplosionFinalSound", sBoom(2.6, 4, 120, 5000, 0.6f), -3);
    writeSound("carScore", sScore(), -3);
    writeSound("highScoreSound", sHighScore(), -3);
    writeSound("x2pickSound", sPick(2), -3);
    writeSound("x3pickSound", sPick(3), -3);
    writeSound("x5pickSound", sPick(5), -3);
    writeSound("deathBoom", sCrash(), -3);
    writeSound("siren", sSiren(), -3, true);
    writeSound("shieldup", sShield(true), -3);
    writeSound("shielddown", sShield(false), -3);
    writeSound("shieldCarHit", sShieldHit(), -3);
    writeSound("misslePick", sMissilePick(), -3);
    writeSound("missleLaunch", sMissileLaunch(), -3);
    writeSound("missleEmpty", sMissileEmpty(), -3);
    writeSound("carUnlocked", sUnlocked(), -3);
    writeSound("adSuccess", sAdSuccess(), -3);
    writeSound("useCar", sUseCar(), -3);
    writeSound("click", sClick(), -3);
    writeSound("bgmusic", sMusic(), -6, true);
}
}  // namespace

// Exit status: 2 for wrong usage, 1 if the setup fails or an asset could not be made, 0 otherwise.
// The font is loaded first and is required even when the selection below needs no text.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: genassets OUTDIR\n");
        return 2;
    }
    g_out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(g_out + "/sprites", ec);
    std::filesystem::create_directories(g_out + "/sounds", ec);
    if (ec) {
        std::fprintf(stderr, "genassets: cannot create %s: %s\n", g_out.c_str(), ec.message().c_str());
        return 1;
    }
    const char* fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    Font font = loadFont(fontPath);
    if (!font.ok) {
        std::fprintf(stderr, "genassets: cannot load font %s (package fonts-dejavu-core)\n", fontPath);
        return 1;
    }
    // Optional filter for quick partial runs. A part is made if its name occurs anywhere in the
    // variable, so "cars ui" makes both of these; unset or empty makes everything.
    std::string only = std::getenv("GENASSETS_ONLY") ? std::getenv("GENASSETS_ONLY") : "";
    auto want = [&](const char* part) { return only.empty() || only.find(part) != std::string::npos; };
    // The parts can run in any selection with the same result, because each one seeds its own
    // generators and genCars restores the light it changes.
    if (want("cars")) genCars(font);
    if (want("rocket")) genRocket();
    if (want("pickups")) genPickups(font);
    if (want("orb")) genShieldOrb();
    if (want("explosion")) genExplosions();
    if (want("road")) genRoad();
    if (want("ui")) genUi(font);
    if (want("sounds")) genSounds();
    return g_failures ? 1 : 0;
}
