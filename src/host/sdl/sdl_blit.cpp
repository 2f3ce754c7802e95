#include "host/sdl/sdl_blit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

#include "host/sdl/frame_blend.h"

namespace vel::sdl {

namespace {

uint32_t pack(Color c) {
    auto q = [](float v) { return static_cast<uint32_t>(to8bit(v)); };
    return (q(c.a) << 24) | (q(c.r) << 16) | (q(c.g) << 8) | q(c.b);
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

}  // namespace vel::sdl
