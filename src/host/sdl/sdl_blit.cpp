#include "host/sdl/sdl_blit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

#include "host/sdl/frame_blend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vel::sdl {

namespace {

uint32_t pack(Color c) {
    auto q = [](float v) { return static_cast<uint32_t>(to8bit(v)); };
    return (q(c.a) << 24) | (q(c.r) << 16) | (q(c.g) << 8) | q(c.b);
}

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

SDL_Rect intersectRect(const SDL_Rect& a, const SDL_Rect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// What each traced call was, so that different calls with equal arguments differ.
enum class Op : uint32_t { Begin = 1, Clip, NoClip, Fill, Copy, Radial, Geometry };

constexpr SDL_Rect kWholeSource{-1, -1, -1, -1};
constexpr SDL_FRect kNoKeep{-1, -1, -1, -1};

}  // namespace

template <class... T>
void Blitter::trace(const T&... values) {
    // The values' bytes (plain structs of ints and floats without padding), eight at a time, through a
    // multiply-xorshift mix: cheap, and any changed byte changes the result.
    unsigned char bytes[(sizeof(T) + ... + 0) + 8] = {};
    size_t n = 0;
    auto put = [&](const auto& v) {
        static_assert(std::is_trivially_copyable_v<std::decay_t<decltype(v)>>);
        std::memcpy(bytes + n, &v, sizeof v);
        n += sizeof v;
    };
    (put(values), ...);
    for (size_t i = 0; i < n; i += 8) {
        uint64_t w;
        std::memcpy(&w, bytes + i, 8);
        uint64_t h = (signature_ ^ w) * 0x9e3779b97f4a7c15ull;
        signature_ = h ^ (h >> 29);
    }
}

uint64_t nextImageId() {
    static uint64_t next = 0;
    return ++next;
}

size_t Blitter::KeyHash::operator()(const Key& k) const {
    size_t h = std::hash<uint64_t>()(k.image);
    for (int v : {k.sx, k.sy, k.sw, k.sh, k.dw, k.dh, k.flip, k.angle, k.radial})
        h = h * 1000003u ^ static_cast<size_t>(static_cast<unsigned>(v));
    return h;
}

Blitter::Blitter(SDL_Renderer* renderer, bool soft) : r_(renderer), soft_(soft) {}

SDL_Surface* Blitter::windowSurface(int w, int h) const {
    // The software renderer draws into the window's framebuffer and shows it as it is: a frame composed
    // there needs no copy. Only where the framebuffer is laid out as the compositor writes and is the
    // frame's size (otherwise the frame goes through a texture).
    SDL_Window* win = SDL_RenderGetWindow(r_);
    SDL_RendererInfo info{};
    if (!win || SDL_GetRendererInfo(r_, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE)) return nullptr;
    SDL_Surface* s = SDL_GetWindowSurface(win);
    if (!s || s->w != w || s->h != h || SDL_MUSTLOCK(s) || !s->pixels || s->pitch % 4 != 0) return nullptr;
    const Uint32 f = s->format->format;
    return f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888 ? s : nullptr;
}

uint32_t Blitter::frameFormat() const {
    // The frame is composed as 0xAARRGGBB words. A window whose pixels are laid out the same (with the
    // top byte unused) takes the frame as it is: the renderer's copy to the window is then a plain copy,
    // not a conversion pixel by pixel.
    SDL_Window* w = SDL_RenderGetWindow(r_);
    const Uint32 windowFormat = w ? SDL_GetWindowPixelFormat(w) : Uint32{SDL_PIXELFORMAT_UNKNOWN};
    return windowFormat == SDL_PIXELFORMAT_RGB888 ? windowFormat : Uint32{SDL_PIXELFORMAT_ARGB8888};
}

Blitter::~Blitter() {
    if (pixels_ && !direct_) SDL_UnlockTexture(frame_);
    if (frame_) SDL_DestroyTexture(frame_);
    if (white_.texture) SDL_DestroyTexture(white_.texture);
    if (white_.surface) SDL_FreeSurface(white_.surface);
}

const TexRef& Blitter::white() {
    if (!white_.surface) {
        white_.surface = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
        if (white_.surface) {
            *static_cast<uint32_t*>(white_.surface->pixels) = 0xffffffffu;
            white_.width = white_.height = 1;
            white_.id = nextImageId();
            if (!soft_) {
                white_.texture = SDL_CreateTextureFromSurface(r_, white_.surface);
                if (white_.texture) SDL_SetTextureBlendMode(white_.texture, SDL_BLENDMODE_BLEND);
            }
        }
    }
    return white_;
}

// ---- frames and fills ----------------------------------------------------------------------------

void Blitter::begin(int w, int h, Color c, bool covered) {
    if (tracing_) {
        signature_ = 0x243f6a8885a308d3ull;
        trace(Op::Begin, w, h, c);
        return;
    }
    if (!soft_) {
        SDL_RenderSetClipRect(r_, nullptr);
        SDL_SetRenderDrawColor(r_, to8bit(c.r), to8bit(c.g), to8bit(c.b), 255);
        SDL_RenderClear(r_);
        fw_ = w, fh_ = h;
        clip_ = {0, 0, w, h};
        return;
    }
    pixels_ = nullptr;
    if (SDL_Surface* own = windowSurface(w, h)) {
        // Straight into the window's framebuffer: nothing is copied on the way to the screen.
        if (frame_) SDL_DestroyTexture(frame_);
        frame_ = nullptr;
        direct_ = own;
        fw_ = w, fh_ = h;
        pixels_ = static_cast<uint32_t*>(own->pixels);
        pitch_ = own->pitch / 4;
    } else {
        direct_ = nullptr;
        if (!frame_ || w != fw_ || h != fh_) {
            if (frame_) SDL_DestroyTexture(frame_);
            frame_ = SDL_CreateTexture(r_, frameFormat(), SDL_TEXTUREACCESS_STREAMING, w, h);
            fw_ = w, fh_ = h;
            if (frame_) SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
        }
        void* p = nullptr;
        int pitch = 0;
        if (!frame_ || SDL_LockTexture(frame_, nullptr, &p, &pitch) != 0) return;
        pixels_ = static_cast<uint32_t*>(p);
        pitch_ = pitch / 4;
    }
    clip_ = {0, 0, fw_, fh_};
    pendingFill_ = false;
    if (covered) return;
    // The clear waits like any fill of the whole frame.
    pendingFill_ = true;
    pendingColour_ = 0xff000000u | (pack(c) & 0xffffffu);
    cover0_ = cover1_ = 0;
}

void Blitter::end() {
    if (tracing_ || !soft_ || !pixels_) return;
    settleFill();
    pixels_ = nullptr;
    if (direct_) return;  // the window's framebuffer holds the frame already
    SDL_UnlockTexture(frame_);
    SDL_RenderSetClipRect(r_, nullptr);
    SDL_RenderCopy(r_, frame_, nullptr, nullptr);
}

void Blitter::setClip(const SDL_Rect* clip) {
    if (tracing_) {
        if (clip)
            trace(Op::Clip, *clip);
        else
            trace(Op::NoClip);
        return;
    }
    if (!soft_) {
        SDL_RenderSetClipRect(r_, clip);
        clip_ = clip ? *clip : SDL_Rect{0, 0, fw_, fh_};
        return;
    }
    clip_ = clip ? intersectRect(*clip, {0, 0, fw_, fh_}) : SDL_Rect{0, 0, fw_, fh_};
}

void Blitter::fill(const SDL_FRect& f, Color c) {
    if (c.a <= 0 || f.w <= 0 || f.h <= 0) return;
    if (tracing_) {
        trace(Op::Fill, f, c);
        return;
    }
    if (!soft_) {
        // Opaque fills need no blending; one over the whole frame is a clear, which the GPU does
        // without drawing a pixel.
        SDL_SetRenderDrawBlendMode(r_, c.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r_, to8bit(c.r), to8bit(c.g), to8bit(c.b), to8bit(c.a));
        const bool whole = f.x <= 0 && f.y <= 0 && f.x + f.w >= static_cast<float>(fw_) &&
                           f.y + f.h >= static_cast<float>(fh_);
        const bool unclipped =
            clip_.x <= 0 && clip_.y <= 0 && clip_.x + clip_.w >= fw_ && clip_.y + clip_.h >= fh_;
        if (c.a >= 1 && fw_ > 0 && whole && unclipped)
            SDL_RenderClear(r_);
        else
            SDL_RenderFillRectF(r_, &f);
        return;
    }
    if (!pixels_) return;
    const int x0 = static_cast<int>(std::lround(f.x)), y0 = static_cast<int>(std::lround(f.y));
    const SDL_Rect r = intersectRect({x0, y0, static_cast<int>(std::lround(f.x + f.w)) - x0,
                                      static_cast<int>(std::lround(f.y + f.h)) - y0},
                                     clip_);
    if (r.w <= 0 || r.h <= 0) return;
    const uint32_t v = pack(c);
    if ((v >> 24) == 255 && r.x == 0 && r.y == 0 && r.w == fw_ && r.h == fh_) {
        // The whole frame, opaque: it waits, and what opaque images then cover is never filled.
        pendingFill_ = true;
        pendingColour_ = v;
        cover0_ = cover1_ = 0;
        return;
    }
    settleFill();
    painted_ += static_cast<uint64_t>(r.w) * static_cast<uint64_t>(r.h);
    for (int y = r.y; y < r.y + r.h; ++y) {
        uint32_t* row = pixels_ + static_cast<ptrdiff_t>(y) * pitch_ + r.x;
        if ((v >> 24) == 255)
            std::fill_n(row, r.w, v);
        else
            fillRow(row, r.w, v);
    }
}

void Blitter::settleFill() {
    if (!pendingFill_) return;
    pendingFill_ = false;
    const auto rows = [this](int from, int to) {
        for (int y = from; y < to; ++y)
            std::fill_n(pixels_ + static_cast<ptrdiff_t>(y) * pitch_, fw_, pendingColour_);
        painted_ += static_cast<uint64_t>(std::max(0, to - from)) * static_cast<uint64_t>(fw_);
    };
    if (cover0_ == cover1_) {
        rows(0, fh_);
    } else {
        rows(0, cover0_);
        rows(cover1_, fh_);
    }
}

// ---- baking --------------------------------------------------------------------------------------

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

Blitter::Key Blitter::keyOf(const TexRef& tex, const SDL_Rect& s, int dw, int dh, int flip, double angle,
                            float radial) {
    return {tex.id,
            s.x,
            s.y,
            s.w,
            s.h,
            dw,
            dh,
            flip,
            static_cast<int>(std::lround(angle * 16)),
            radial < 0 ? -1 : static_cast<int>(std::lround(radial * 1024))};
}

const Blitter::Baked& Blitter::baked(const TexRef& tex, const SDL_Rect& s, int dw, int dh, int flip,
                                     double angle, float radial) {
    const Key key = keyOf(tex, s, dw, dh, flip, angle, radial);
    auto it = baked_.find(key);
    if (it == baked_.end()) {
        Baked b;
        bake(b, tex, s, dw, dh, flip, key.angle / 16.0,
             key.radial < 0 ? -1.0f : static_cast<float>(key.radial) / 1024);
        bytes_ += b.px.size() * 4;
        it = baked_.emplace(key, std::move(b)).first;
    }
    it->second.lastUsed = frameCount_;
    return it->second;
}

const Blitter::Baked* Blitter::nearBake(const TexRef& tex, const SDL_Rect& s, int dw, int dh, int flip) {
    // This size first (what a still image always finds), then a pixel either way.
    static constexpr int kTries[9][2] = {{0, 0},   {-1, 0}, {1, 0},  {0, -1}, {0, 1},
                                         {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // Small images are baked again instead: there a pixel is a large part of the picture.
    const int tries = dw >= kNearMin && dh >= kNearMin ? 9 : 1;
    for (int i = 0; i < tries; ++i) {
        const int* d = kTries[i];
        auto it = baked_.find(keyOf(tex, s, dw + d[0], dh + d[1], flip, 0, -1));
        if (it == baked_.end()) continue;
        it->second.lastUsed = frameCount_;
        return &it->second;
    }
    return nullptr;
}

void Blitter::prepare(const TexRef& tex, const SDL_Rect& s, int dw, int dh, int flip, double angle) {
    if (angle == 0) {
        if (nearBake(tex, s, dw, dh, flip)) return;
    } else if (auto it = baked_.find(keyOf(tex, s, dw, dh, flip, angle, -1)); it != baked_.end()) {
        it->second.lastUsed = frameCount_;
        return;
    }
    if (preparing_->allow()) baked(tex, s, dw, dh, flip, angle, -1);
}

void Blitter::blit(const Baked& b, SDL_Rect part, int x, int y, uint32_t tint) {
    // part: the region of b to show, placed with its top-left at (x, y) in the frame.
    const SDL_Rect on = intersectRect({x, y, part.w, part.h}, clip_);
    if (on.w <= 0 || on.h <= 0) return;
    const int sx = part.x + (on.x - x), sy = part.y + (on.y - y);
    if (pendingFill_) {
        // Rows the whole width across of an opaque image, untinted, replace what is under them: the
        // waiting fill need not go there, as long as they join the rows covered so far.
        const bool across = !b.rows && b.opaque && tint == 0xffffffffu && on.x == 0 && on.w == fw_;
        if (across && (cover0_ == cover1_ || (on.y <= cover1_ && on.y + on.h >= cover0_))) {
            cover0_ = cover0_ == cover1_ ? on.y : std::min(cover0_, on.y);
            cover1_ = std::max(cover1_, on.y + on.h);
            if (cover0_ <= 0 && cover1_ >= fh_) pendingFill_ = false;
        } else {
            settleFill();
        }
    }
    painted_ += static_cast<uint64_t>(on.w) * static_cast<uint64_t>(on.h);
    if (b.rows) {
        // One colour a row: fills, to the same pixels as the rows blended whole.
        for (int row = 0; row < on.h; ++row) {
            uint32_t v = b.px[static_cast<size_t>(sy + row)];
            if (tint != 0xffffffffu) v = tinted(v, tint);
            if (!(v >> 24)) continue;
            uint32_t* d = pixels_ + static_cast<ptrdiff_t>(on.y + row) * pitch_ + on.x;
            if ((v >> 24) == 255)
                std::fill_n(d, on.w, v);
            else
                fillRow(d, on.w, v);
        }
        return;
    }
    for (int row = 0; row < on.h; ++row) {
        const uint32_t* s = b.px.data() + static_cast<ptrdiff_t>(sy + row) * b.w + sx;
        uint32_t* d = pixels_ + static_cast<ptrdiff_t>(on.y + row) * pitch_ + on.x;
        if (tint != 0xffffffffu)
            blendRowTinted(d, s, on.w, tint);
        else if (b.opaque)
            std::memcpy(d, s, static_cast<size_t>(on.w) * 4);
        else
            blendRow(d, s, on.w);
    }
}

// ---- copies --------------------------------------------------------------------------------------

void Blitter::copy(const TexRef& tex, const SDL_Rect* src, const SDL_FRect& dst, Color tint, int flip,
                   double angle, const SDL_FRect* keep) {
    if (dst.w <= 0 || dst.h <= 0 || tint.a <= 0) return;
    const SDL_Rect s = src ? *src : SDL_Rect{0, 0, tex.width, tex.height};
    if (s.w <= 0 || s.h <= 0) return;
    if (tracing_) {
        trace(Op::Copy, tex.id, src ? *src : kWholeSource, dst, tint, flip, angle, keep ? *keep : kNoKeep);
        return;
    }
    if (!soft_) {
        if (!tex.texture) return;
        SDL_SetTextureColorMod(tex.texture, to8bit(tint.r), to8bit(tint.g), to8bit(tint.b));
        SDL_SetTextureAlphaMod(tex.texture, to8bit(tint.a));
        setBlending(tex, tint);
        SDL_Rect ss = s;
        SDL_FRect dd = dst;
        SDL_FPoint centre{dst.w * 0.5f, dst.h * 0.5f};
        if (keep) {
            // The part of the source under the kept part of the destination.
            const float kx = keep->x / dst.w, ky = keep->y / dst.h, kw = keep->w / dst.w,
                        kh = keep->h / dst.h;
            ss = {s.x + static_cast<int>(std::lround(kx * static_cast<float>(s.w))),
                  s.y + static_cast<int>(std::lround(ky * static_cast<float>(s.h))),
                  std::max(1, static_cast<int>(std::lround(kw * static_cast<float>(s.w)))),
                  std::max(1, static_cast<int>(std::lround(kh * static_cast<float>(s.h))))};
            dd = {dst.x + keep->x, dst.y + keep->y, keep->w, keep->h};
            centre = {dst.w * 0.5f - keep->x, dst.h * 0.5f - keep->y};
        }
        if (angle == 0 && flip == 0)
            SDL_RenderCopyF(r_, tex.texture, &ss, &dd);
        else
            SDL_RenderCopyExF(r_, tex.texture, &ss, &dd, angle, &centre, static_cast<SDL_RendererFlip>(flip));
        return;
    }
    if (!tex.surface || (!pixels_ && !preparing_)) return;
    // Whole output pixels; neighbours meet exactly.
    const int x0 = static_cast<int>(std::lround(dst.x)), y0 = static_cast<int>(std::lround(dst.y));
    const int dw = static_cast<int>(std::lround(dst.x + dst.w)) - x0,
              dh = static_cast<int>(std::lround(dst.y + dst.h)) - y0;
    if (dw <= 0 || dh <= 0) return;
    if (preparing_) {
        prepare(tex, s, dw, dh, flip, angle);
        return;
    }
    if (angle != 0) {
        const Baked& b = baked(tex, s, dw, dh, flip, angle, -1);
        blit(b, {0, 0, b.w, b.h}, x0 + b.ox, y0 + b.oy, pack(tint));
        return;
    }
    // An image moving by fractions of a pixel (the crash's shake, a scrolling road whose tiles cover 360
    // or 361 rows by turns) covers a pixel more or less now and then: it shows the bake of the size it
    // had (its last column or row once more, or left out) instead of being baked again.
    const Baked* near = nearBake(tex, s, dw, dh, flip);
    const Baked& b = near ? *near : baked(tex, s, dw, dh, flip, 0, -1);
    SDL_Rect part{0, 0, dw, dh};
    if (keep) {
        const int kx = static_cast<int>(std::lround(keep->x)), ky = static_cast<int>(std::lround(keep->y));
        part = {kx, ky, std::min(dw - kx, static_cast<int>(std::lround(keep->w))),
                std::min(dh - ky, static_cast<int>(std::lround(keep->h)))};
        if (part.w <= 0 || part.h <= 0) return;
    }
    const uint32_t t = pack(tint);
    // What lies inside the bake; columns past its right edge repeat its last column, rows past its
    // bottom its last row.
    const SDL_Rect in = intersectRect(part, {0, 0, b.w, b.h});
    blit(b, in, x0 + in.x, y0 + in.y, t);
    for (int x = std::max(part.x, b.w); x < part.x + part.w; ++x)
        blit(b, {b.w - 1, in.y, 1, in.h}, x0 + x, y0 + in.y, t);
    for (int y = std::max(part.y, b.h); y < part.y + part.h; ++y) {
        blit(b, {in.x, b.h - 1, in.w, 1}, x0 + in.x, y0 + y, t);
        for (int x = std::max(part.x, b.w); x < part.x + part.w; ++x)
            blit(b, {b.w - 1, b.h - 1, 1, 1}, x0 + x, y0 + y, t);
    }
}

void Blitter::setBlending(const TexRef& tex, Color tint) {
    // An opaque image at full alpha replaces what is under it whether blended or not: unblended the GPU
    // never reads the pixels underneath (a full-screen road is a whole frame of reads saved).
    SDL_SetTextureBlendMode(tex.texture,
                            tex.opaque && tint.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

void Blitter::gpuRadial(const TexRef& tex, const SDL_FRect& dst, Color c, float amount) {
    const SDL_Color col{to8bit(c.r), to8bit(c.g), to8bit(c.b), to8bit(c.a)};
    const float cx = dst.x + dst.w * 0.5f, cy = dst.y + dst.h * 0.5f, hw = dst.w * 0.5f, hh = dst.h * 0.5f;
    auto boundary = [&](float theta) {  // clockwise on screen from straight down
        const float dx = -std::sin(theta), dy = std::cos(theta);
        const float k = 1.0f / std::max(std::fabs(dx) / hw, std::fabs(dy) / hh);
        const float x = cx + dx * k, y = cy + dy * k;
        return SDL_Vertex{{x, y}, col, {(x - dst.x) / dst.w, (y - dst.y) / dst.h}};
    };
    const SDL_Vertex centre{{cx, cy}, col, {0.5f, 0.5f}};
    const float total = amount * 2.0f * std::numbers::pi_v<float>;
    const int steps = std::max(1, static_cast<int>(std::ceil(amount * 72)));
    verts_.clear();
    for (int i = 0; i < steps; ++i) {
        const float a0 = total * static_cast<float>(i) / static_cast<float>(steps);
        const float a1 = total * static_cast<float>(i + 1) / static_cast<float>(steps);
        verts_.insert(verts_.end(), {centre, boundary(a0), boundary(a1)});
    }
    if (tex.texture) {
        SDL_SetTextureColorMod(tex.texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex.texture, 255);
    }
    SDL_RenderGeometry(r_, tex.texture, verts_.data(), static_cast<int>(verts_.size()), nullptr, 0);
}

void Blitter::copyRadial(const TexRef& tex, const SDL_FRect& dst, Color tint, float amount) {
    if (amount <= 0 || dst.w <= 0 || dst.h <= 0 || tint.a <= 0) return;
    if (amount >= 1) {
        copy(tex, nullptr, dst, tint);
        return;
    }
    if (tracing_) {
        trace(Op::Radial, tex.id, dst, tint, amount);
        return;
    }
    if (!soft_) {
        gpuRadial(tex, dst, tint, amount);
        return;
    }
    if (!tex.surface || !pixels_) return;
    const int x0 = static_cast<int>(std::lround(dst.x)), y0 = static_cast<int>(std::lround(dst.y));
    const int dw = static_cast<int>(std::lround(dst.x + dst.w)) - x0,
              dh = static_cast<int>(std::lround(dst.y + dst.h)) - y0;
    if (dw <= 0 || dh <= 0) return;
    const Baked& b = baked(tex, {0, 0, tex.width, tex.height}, dw, dh, 0, 0, amount);
    blit(b, {0, 0, b.w, b.h}, x0, y0, pack(tint));
}

void Blitter::geometry(const TexRef& tex, const std::vector<SDL_Vertex>& verts, Color tint) {
    if (verts.empty() || tint.a <= 0) return;
    if (tracing_) {
        trace(Op::Geometry, tex.id, tint, verts.size());
        for (const SDL_Vertex& v : verts) trace(v.position, v.color, v.tex_coord);
        return;
    }
    if (soft_ || !tex.texture) return;  // composed frames have no textured triangles
    SDL_SetTextureColorMod(tex.texture, to8bit(tint.r), to8bit(tint.g), to8bit(tint.b));
    SDL_SetTextureAlphaMod(tex.texture, to8bit(tint.a));
    setBlending(tex, tint);
    SDL_RenderGeometry(r_, tex.texture, verts.data(), static_cast<int>(verts.size()), nullptr, 0);
}

size_t Blitter::budgetBytes() const {
    const size_t frame = static_cast<size_t>(std::max(fw_, 0)) * static_cast<size_t>(std::max(fh_, 0)) * 4;
    return std::clamp(kBudgetFrames * frame, kMinBudgetBytes, kMaxBudgetBytes);
}

void Blitter::endFrame() {
    ++frameCount_;
    const size_t budget = budgetBytes();
    if (frameCount_ % 30 != 0 && bytes_ <= budget) return;
    auto drop = [this](uint64_t olderThan) {
        std::erase_if(baked_, [&](const auto& kv) {
            if (kv.second.lastUsed >= olderThan) return false;
            bytes_ -= kv.second.px.size() * 4;
            return true;
        });
    };
    if (frameCount_ > kKeepFrames) drop(frameCount_ - kKeepFrames);
    // Over the budget even so (a fade baking an image per step, a window resized many times in a
    // short while): the oldest go first, never what the last frame used.
    while (bytes_ > budget && !baked_.empty()) {
        uint64_t oldest = frameCount_;
        for (const auto& kv : baked_) oldest = std::min(oldest, kv.second.lastUsed);
        if (oldest + 1 >= frameCount_) break;
        drop(oldest + 1);
    }
}

}  // namespace vel::sdl
