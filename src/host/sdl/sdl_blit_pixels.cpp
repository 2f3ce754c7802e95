// The blitter's pixel arithmetic: baking an image region into straight-alpha pixels of the size,
// flip, turn and sector it is drawn at (premultiplied while filtered, box-halved before shrinking a
// lot, then sampled bilinearly or nearest).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/sdl/frame_blend.h"
#include "host/sdl/sdl_blit.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vel::sdl {

namespace {

// Premultiplied ARGB pixels of a region, so that filtering never bleeds the colour of transparent texels.
struct Pixels {
    int w = 0, h = 0;
    std::vector<uint32_t> p;
    uint32_t at(int x, int y) const {
        return p[static_cast<size_t>(std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1))];
    }
};

uint32_t premultiply(uint32_t v) {
    const uint32_t a = v >> 24;
    return (a << 24) | (div255(((v >> 16) & 0xff) * a) << 16) | (div255(((v >> 8) & 0xff) * a) << 8) |
           div255((v & 0xff) * a);
}

Pixels readRegion(SDL_Surface* s, const SDL_Rect& r) {
    Pixels out;
    out.w = r.w, out.h = r.h;
    out.p.resize(static_cast<size_t>(r.w) * static_cast<size_t>(r.h));
    SDL_LockSurface(s);
    for (int y = 0; y < r.h; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + (r.y + y) * s->pitch);
        for (int x = 0; x < r.w; ++x) out.p[static_cast<size_t>(y * r.w + x)] = premultiply(row[r.x + x]);
    }
    SDL_UnlockSurface(s);
    return out;
}

// Halves dimensions by averaging pairs (a box filter), before the final bilinear step when shrinking a
// lot, so small sprites from big art do not sparkle.
Pixels halve(const Pixels& in, bool hx, bool hy) {
    Pixels out;
    out.w = hx ? std::max(1, in.w / 2) : in.w;
    out.h = hy ? std::max(1, in.h / 2) : in.h;
    out.p.resize(static_cast<size_t>(out.w) * static_cast<size_t>(out.h));
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            const int x0 = hx ? 2 * x : x, y0 = hy ? 2 * y : y, x1 = hx ? x0 + 1 : x0, y1 = hy ? y0 + 1 : y0;
            const uint32_t s[4] = {in.at(x0, y0), in.at(x1, y0), in.at(x0, y1), in.at(x1, y1)};
            uint32_t v = 0;
            for (int sh = 0; sh < 32; sh += 8) {
                uint32_t sum = 0;
                for (uint32_t q : s) sum += (q >> sh) & 0xff;
                v |= ((sum + 2) / 4) << sh;
            }
            out.p[static_cast<size_t>(y * out.w + x)] = v;
        }
    return out;
}

// Premultiplied sample at (fx, fy) in pixel units (pixel centres at +0.5); transparent outside.
uint32_t sample(const Pixels& in, float fx, float fy, bool nearest) {
    if (fx < 0 || fy < 0 || fx >= static_cast<float>(in.w) || fy >= static_cast<float>(in.h)) return 0;
    if (nearest) return in.at(static_cast<int>(fx), static_cast<int>(fy));
    fx -= 0.5f, fy -= 0.5f;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const float ax = fx - static_cast<float>(x0), ay = fy - static_cast<float>(y0);
    const uint32_t a = in.at(x0, y0), b = in.at(x0 + 1, y0), c = in.at(x0, y0 + 1), d = in.at(x0 + 1, y0 + 1);
    uint32_t v = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const float top =
            static_cast<float>((a >> sh) & 0xff) * (1 - ax) + static_cast<float>((b >> sh) & 0xff) * ax;
        const float bot =
            static_cast<float>((c >> sh) & 0xff) * (1 - ax) + static_cast<float>((d >> sh) & 0xff) * ax;
        // Never negative: adding a half and truncating rounds it (no library call per channel).
        v |= static_cast<uint32_t>(top * (1 - ay) + bot * ay + 0.5f) << sh;
    }
    return v;
}

// Two premultiplied pixels mixed, `w` (0..256) of the way from `a` to `b`: two channels at a time in
// one 32-bit product each, rounded.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t iw = 256 - w;
    const uint32_t rb = (((a & 0x00ff00ffu) * iw + (b & 0x00ff00ffu) * w + 0x00800080u) >> 8) & 0x00ff00ffu;
    const uint32_t ag =
        (((a >> 8) & 0x00ff00ffu) * iw + ((b >> 8) & 0x00ff00ffu) * w + 0x00800080u) & 0xff00ff00u;
    return rb | ag;
}

// Rows `a` and `b` mixed pixel by pixel, `w` (0..256) of the way to `b`, as mix() does; four at a time
// where the CPU allows.
void mixRows(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, uint32_t w) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(128);
    const __m128i wb = _mm_set1_epi16(static_cast<short>(w)),
                  wa = _mm_set1_epi16(static_cast<short>(256 - w));
    for (; i + 4 <= n; i += 4) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        auto half = [&](__m128i x, __m128i y) {
            return _mm_srli_epi16(
                _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(x, wa), _mm_mullo_epi16(y, wb)), round), 8);
        };
        const __m128i lo = half(_mm_unpacklo_epi8(pa, zero), _mm_unpacklo_epi8(pb, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(pa, zero), _mm_unpackhi_epi8(pb, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) out[i] = mix(a[i], b[i], w);
}

// Straight colour of premultiplied channel c at alpha a (index a * 256 + c), rounded, at most 255.
const uint8_t* unpremultiplyTable() {
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(256 * 256, 0);
        for (uint32_t a = 1; a < 256; ++a)
            for (uint32_t c = 0; c < 256; ++c)
                t[a * 256 + c] = static_cast<uint8_t>(std::min(255u, (c * 255 + a / 2) / a));
        return t;
    }();
    return table.data();
}

// Where one output column (or row) of an unturned bake reads its source: two texels and the weight of
// the second (0..256); both texels the same one when sampling the nearest.
struct Tap {
    int i0, i1;
    uint32_t w;
};

// The taps of `n` output pixels over `size` source texels; `mirror` reads them from the far end.
std::vector<Tap> taps(int n, int size, bool mirror, bool nearest) {
    std::vector<Tap> out(static_cast<size_t>(n));
    const float scale = static_cast<float>(size) / static_cast<float>(n);
    for (int k = 0; k < n; ++k) {
        float f = static_cast<float>(k) + 0.5f;
        if (mirror) f = static_cast<float>(n) - f;
        f *= scale;
        Tap& t = out[static_cast<size_t>(k)];
        if (nearest) {
            t.i0 = t.i1 = std::clamp(static_cast<int>(f), 0, size - 1);
            t.w = 0;
            continue;
        }
        f -= 0.5f;
        const int i = static_cast<int>(std::floor(f));
        t.i0 = std::clamp(i, 0, size - 1);
        t.i1 = std::clamp(i + 1, 0, size - 1);
        t.w = static_cast<uint32_t>((f - static_cast<float>(i)) * 256.0f + 0.5f);
    }
    return out;
}

// Whether every row of region `r` of `s` is one colour.
bool uniformRows(SDL_Surface* s, const SDL_Rect& r) {
    if (r.w < 2) return false;
    SDL_LockSurface(s);
    bool uniform = true;
    for (int y = 0; y < r.h && uniform; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + (r.y + y) * s->pitch) +
            r.x;
        uniform = std::all_of(row + 1, row + r.w, [&](uint32_t v) { return v == row[0]; });
    }
    SDL_UnlockSurface(s);
    return uniform;
}
}  // namespace

void Blitter::bake(Baked& out, const TexRef& tex, const SDL_Rect& src, int dw, int dh, int flip, double angle,
                   float radial) {
    ++bakes_;
    const bool nearest = !tex.smooth || (src.w == dw && src.h == dh && angle == 0);
    // Every row one colour (the middle and the top and bottom edges of a nine-sliced panel): the bake
    // holds one pixel per row, made from the first column alone (filtering equal texels across gives
    // the same texel back), and goes on the frame as fills.
    const bool flatRows = angle == 0 && radial < 0 && uniformRows(tex.surface, src);
    Pixels px = readRegion(tex.surface, flatRows ? SDL_Rect{src.x, src.y, 1, src.h} : src);
    const int wide = flatRows ? 1 : dw;
    if (!nearest)
        while (px.w >= 2 * wide || px.h >= 2 * dh) px = halve(px, px.w >= 2 * wide, px.h >= 2 * dh);
    const float sx = static_cast<float>(px.w) / static_cast<float>(dw);
    const float sy = static_cast<float>(px.h) / static_cast<float>(dh);
    // A turned image fills its bounding box, centred on dst's centre.
    const double rad = angle * std::numbers::pi / 180.0;
    const float cs = static_cast<float>(std::cos(rad)), sn = static_cast<float>(std::sin(rad));
    int w = dw, h = dh;
    if (angle != 0) {
        w = static_cast<int>(std::ceil(std::fabs(dw * cs) + std::fabs(dh * sn)));
        h = static_cast<int>(std::ceil(std::fabs(dw * sn) + std::fabs(dh * cs)));
    }
    out.w = w, out.h = h;
    out.ox = (dw - w) / 2, out.oy = (dh - h) / 2;
    out.rows = flatRows;
    if (flatRows) w = 1;
    out.px.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    bool opaque = true;
    const uint8_t* straight = unpremultiplyTable();
    if (angle == 0 && radial < 0) {
        // Unturned and whole (nearly every image): each column and row finds its texels once, and the
        // pixels are mixed in integers.
        const std::vector<Tap> cols = taps(w, px.w, flip & SDL_FLIP_HORIZONTAL, nearest);
        const std::vector<Tap> rows = taps(h, px.h, flip & SDL_FLIP_VERTICAL, nearest);
        // Source rows scaled across once each (an enlarged image reads each one for several output
        // rows), then mixed down the column.
        std::vector<uint32_t> across[2] = {std::vector<uint32_t>(static_cast<size_t>(w)),
                                           std::vector<uint32_t>(static_cast<size_t>(w))};
        int held[2] = {-1, -1};
        // Source row `from` scaled across, kept in whichever slot does not hold row `keep`.
        auto scaledRow = [&](int from, int keep) -> const uint32_t* {
            for (int k = 0; k < 2; ++k)
                if (held[k] == from) return across[k].data();
            const int slot = held[0] == keep ? 1 : 0;
            const uint32_t* r = px.p.data() + static_cast<ptrdiff_t>(from) * px.w;
            uint32_t* o = across[slot].data();
            for (int x = 0; x < w; ++x) {
                const Tap& t = cols[static_cast<size_t>(x)];
                o[x] = nearest ? r[t.i0] : mix(r[t.i0], r[t.i1], t.w);
            }
            held[slot] = from;
            return o;
        };
        std::vector<uint32_t> mixed(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            const Tap& ty = rows[static_cast<size_t>(y)];
            const uint32_t* row = scaledRow(ty.i0, ty.i1);
            if (!nearest && ty.w && ty.i1 != ty.i0) {
                mixRows(mixed.data(), row, scaledRow(ty.i1, ty.i0), w, ty.w);
                row = mixed.data();
            }
            uint32_t* o = out.px.data() + static_cast<ptrdiff_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                const uint32_t sp = row[x];
                const uint32_t a = sp >> 24;
                if (a == 255) {
                    o[x] = sp;
                    continue;
                }
                opaque = false;
                if (!a) continue;
                const uint8_t* k = straight + a * 256;
                o[x] = (a << 24) | (uint32_t{k[(sp >> 16) & 0xff]} << 16) |
                       (uint32_t{k[(sp >> 8) & 0xff]} << 8) | k[sp & 0xff];
            }
        }
        out.opaque = opaque;
        return;
    }
    const float turn = radial * 2.0f * std::numbers::pi_v<float>;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Output pixel centre, relative to the centre, turned back into the unturned image.
            float u = static_cast<float>(x) + 0.5f - static_cast<float>(w) * 0.5f;
            float v = static_cast<float>(y) + 0.5f - static_cast<float>(h) * 0.5f;
            if (angle != 0) {
                const float uu = u * cs + v * sn, vv = -u * sn + v * cs;
                u = uu, v = vv;
            }
            if (radial >= 0) {
                // Clockwise on screen from straight down.
                float t = std::atan2(-u, v);
                if (t < 0) t += 2.0f * std::numbers::pi_v<float>;
                if (t > turn) {
                    opaque = false;
                    continue;
                }
            }
            float ix = u + static_cast<float>(dw) * 0.5f, iy = v + static_cast<float>(dh) * 0.5f;
            if (flip & SDL_FLIP_HORIZONTAL) ix = static_cast<float>(dw) - ix;
            if (flip & SDL_FLIP_VERTICAL) iy = static_cast<float>(dh) - iy;
            const uint32_t s = sample(px, ix * sx, iy * sy, nearest);
            // Back to straight alpha (the tint is applied as the image is put on the frame).
            const uint32_t a = s >> 24;
            opaque = opaque && a == 255;
            if (!a) continue;
            const uint8_t* k = straight + a * 256;
            out.px[static_cast<size_t>(y * w + x)] = (a << 24) | (uint32_t{k[(s >> 16) & 0xff]} << 16) |
                                                     (uint32_t{k[(s >> 8) & 0xff]} << 8) | k[s & 0xff];
        }
    }
    out.opaque = opaque;
}

}  // namespace vel::sdl
