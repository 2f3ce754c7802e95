/*
 * Draws textures in one of two ways. Without baking, or without a source surface, copy() sets the
 * tint on the texture and lets SDL scale it. Otherwise it rounds the target to whole pixels, looks
 * up a ready-made texture by source, size, tint and flip, and calls bake() on a miss. Each use
 * stamps the entry with the current frame, and endFrame(), to be called once per frame, evicts by
 * that stamp.
 */
#include "platform/sdl/sdl_blit.h"

#include <algorithm>
#include <cmath>

namespace vel::sdl {

namespace {

// Rounds the tint to 8 bits per channel in the ARGB order that bake() unpacks, so nearly equal
// tints share one baked texture.
uint32_t pack(Color c) {
    auto q = [](float v) { return static_cast<uint32_t>(to8bit(v)); };
    return (q(c.a) << 24) | (q(c.r) << 16) | (q(c.g) << 8) | q(c.b);
}

// Premultiplied ARGB pixels of a region, so that filtering never bleeds the colour of transparent texels.
struct Pixels {
    int w = 0, h = 0;
    std::vector<uint32_t> p;
    // Coordinates outside the region repeat its edge pixel, which lets the filters read one past
    // the border. The region must not be empty.
    uint32_t at(int x, int y) const { return p[static_cast<size_t>(std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1))]; }
};

// Scales each colour by alpha with rounding: 200 at alpha 128 becomes 100.
uint32_t premultiply(uint32_t v) {
    const uint32_t a = v >> 24;
    auto m = [a](uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (m((v >> 16) & 0xff) << 16) | (m((v >> 8) & 0xff) << 8) | m(v & 0xff);
}

// Expects 32-bit ARGB pixels and a rectangle inside the surface.
Pixels readRegion(SDL_Surface* s, const SDL_Rect& r) {
    Pixels out;
    out.w = r.w, out.h = r.h;
    out.p.resize(static_cast<size_t>(r.w) * static_cast<size_t>(r.h));
    SDL_LockSurface(s);
    for (int y = 0; y < r.h; ++y) {
        // The pitch counts bytes and may include padding, so the row is found before casting to
        // pixels.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + (r.y + y) * s->pitch);
        for (int x = 0; x < r.w; ++x) out.p[static_cast<size_t>(y * r.w + x)] = premultiply(row[r.x + x]);
    }
    SDL_UnlockSurface(s);
    return out;
}

// Halves a dimension by averaging pairs (box filter): used before the final bilinear step when shrinking
// a lot, so small sprites from big art do not sparkle.
Pixels halve(const Pixels& in, bool hx, bool hy) {
    Pixels out;
    // An odd size rounds down, so 5 becomes 2 and the last column is not read.
    out.w = hx ? std::max(1, in.w / 2) : in.w;
    out.h = hy ? std::max(1, in.h / 2) : in.h;
    out.p.resize(static_cast<size_t>(out.w) * static_cast<size_t>(out.h));
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            const int x0 = hx ? 2 * x : x, y0 = hy ? 2 * y : y;
            // When one axis is not halved its samples appear twice, so dividing by 4 is still the
            // mean: 10 and 11 give (42 + 2) / 4 = 11.
            const uint32_t s[4] = {in.at(x0, y0), in.at(hx ? x0 + 1 : x0, y0), in.at(x0, hy ? y0 + 1 : y0),
                                   in.at(hx ? x0 + 1 : x0, hy ? y0 + 1 : y0)};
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

// Takes coordinates where whole numbers are pixel centres. They can be slightly negative at the
// border, hence floor: -0.25 lies between columns -1 and 0, and at() maps both to column 0.
uint32_t bilinear(const Pixels& in, float fx, float fy) {
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const float ax = fx - static_cast<float>(x0), ay = fy - static_cast<float>(y0);
    const uint32_t a = in.at(x0, y0), b = in.at(x0 + 1, y0), c = in.at(x0, y0 + 1), d = in.at(x0 + 1, y0 + 1);
    uint32_t v = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const float top = static_cast<float>((a >> sh) & 0xff) * (1 - ax) + static_cast<float>((b >> sh) & 0xff) * ax;
        const float bot = static_cast<float>((c >> sh) & 0xff) * (1 - ax) + static_cast<float>((d >> sh) & 0xff) * ax;
        v |= static_cast<uint32_t>(std::lround(top * (1 - ay) + bot * ay)) << sh;
    }
    return v;
}

}  // namespace

// Covers the same fields as the key's equality. A new field there should be mixed in here as well,
// or keys that differ in it alone will collide.
size_t Blitter::KeyHash::operator()(const Key& k) const {
    size_t h = std::hash<const void*>()(k.texture);
    for (int v : {k.sx, k.sy, k.sw, k.sh, k.dw, k.dh, k.flip}) h = h * 1000003u ^ static_cast<size_t>(v);
    return h * 1000003u ^ k.tint;
}

// Must run while the renderer still exists, since destroying a renderer also frees its textures.
Blitter::~Blitter() {
    for (auto& [k, b] : baked_)
        if (b.texture) SDL_DestroyTexture(b.texture);
}

// Builds the final image on the CPU: reads the region premultiplied, shrinks it by halves, samples
// each output pixel, then returns to straight alpha and applies the tint. Both sizes must be
// positive. Returns null when SDL cannot create the surface or texture.
SDL_Texture* Blitter::bake(const TexRef& tex, const SDL_Rect& src, int dw, int dh, uint32_t tint, int flip) {
    ++bakes_;
    Pixels px = readRegion(tex.surface, src);
    const uint32_t ta = tint >> 24, tr = (tint >> 16) & 0xff, tg = (tint >> 8) & 0xff, tb = tint & 0xff;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, dw, dh, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    // Linear stays in force if the query fails.
    SDL_ScaleMode mode = SDL_ScaleModeLinear;
    SDL_GetTextureScaleMode(tex.texture, &mode);
    const bool nearest = mode == SDL_ScaleModeNearest;
    // Each axis halves until it is less than twice the target: 1000 pixels for a target of 120 go
    // to 500, 250 and 125, and bilinear sampling does the rest. Nearest scaling skips this to keep
    // hard pixel edges.
    if (!nearest)
        while (px.w >= 2 * dw || px.h >= 2 * dh) px = halve(px, px.w >= 2 * dw, px.h >= 2 * dh);
    // Source pixels per output pixel, so this has to follow the halving.
    const float sx = static_cast<float>(px.w) / static_cast<float>(dw), sy = static_cast<float>(px.h) / static_cast<float>(dh);
    bool opaque = true;
    for (int y = 0; y < dh; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + y * out->pitch);
        // Flipping mirrors where the pixel is read from: in a height of 4, row 0 reads row 3.
        const int yy = (flip & SDL_FLIP_VERTICAL) ? dh - 1 - y : y;
        for (int x = 0; x < dw; ++x) {
            const int xx = (flip & SDL_FLIP_HORIZONTAL) ? dw - 1 - x : x;
            // Samples at pixel centres. When doubling in size, output pixel 0 lands at 0.25;
            // nearest truncates that to 0, while bilinear, which counts from centres, gets -0.25.
            const float fx = (static_cast<float>(xx) + 0.5f) * sx, fy = (static_cast<float>(yy) + 0.5f) * sy;
            const uint32_t v = (px.w == dw && px.h == dh) ? px.at(xx, yy)
                               : nearest ? px.at(static_cast<int>(fx), static_cast<int>(fy))
                                         : bilinear(px, fx - 0.5f, fy - 0.5f);
            // Back to straight alpha, with the tint applied.
            const uint32_t a = v >> 24;
            uint32_t r = 0, g = 0, b = 0;
            // Alpha 0 would divide by zero; such pixels stay black and transparent.
            if (a) {
                // Reverses premultiply() up to rounding: 100 at alpha 128 comes back as 199. The
                // cap keeps the value within 8 bits.
                r = std::min(255u, (((v >> 16) & 0xff) * 255 + a / 2) / a);
                g = std::min(255u, (((v >> 8) & 0xff) * 255 + a / 2) / a);
                b = std::min(255u, ((v & 0xff) * 255 + a / 2) / a);
            }
            const uint32_t oa = (a * ta + 127) / 255;
            // One pixel below full alpha, whether from the art or the tint, makes the whole
            // texture need blending.
            opaque = opaque && oa == 255;
            row[x] = (oa << 24) | (((r * tr + 127) / 255) << 16) | (((g * tg + 127) / 255) << 8) | ((b * tb + 127) / 255);
        }
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(r_, out);
    // The texture has its own copy of the pixels.
    SDL_FreeSurface(out);
    if (t) SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return t;
}

void Blitter::copy(const TexRef& tex, const SDL_Rect* src, const SDL_FRect& dst, Color tint, int flip, double angle,
                   const SDL_FRect* keep) {
    if (!tex.texture || dst.w <= 0 || dst.h <= 0 || tint.a <= 0) return;
    const SDL_Rect s = src ? *src : SDL_Rect{0, 0, tex.width, tex.height};
    if (s.w <= 0 || s.h <= 0) return;
    if (!bake_ || !tex.surface) {
        // These settings stay on the texture, so they are written before each copy, even for a
        // white tint.
        SDL_SetTextureColorMod(tex.texture, to8bit(tint.r), to8bit(tint.g), to8bit(tint.b));
        SDL_SetTextureAlphaMod(tex.texture, to8bit(tint.a));
        SDL_Rect ss = s;
        SDL_FRect dd = dst;
        SDL_FPoint centre{dst.w * 0.5f, dst.h * 0.5f};
        if (keep) {
            // The part of the source under the kept part of the destination.
            const float kx = keep->x / dst.w, ky = keep->y / dst.h, kw = keep->w / dst.w, kh = keep->h / dst.h;
            // The kept part is scaled into source pixels: 50 of 200 output pixels on a 64-pixel
            // source gives 16. At least one pixel is taken, so a thin sliver still shows.
            ss = {s.x + static_cast<int>(std::lround(kx * static_cast<float>(s.w))),
                  s.y + static_cast<int>(std::lround(ky * static_cast<float>(s.h))),
                  std::max(1, static_cast<int>(std::lround(kw * static_cast<float>(s.w)))),
                  std::max(1, static_cast<int>(std::lround(kh * static_cast<float>(s.h))))};
            dd = {dst.x + keep->x, dst.y + keep->y, keep->w, keep->h};
            // SDL measures the centre from the corner of the drawn part, so the offset is
            // subtracted and a partly shown image turns about its full centre.
            centre = {dst.w * 0.5f - keep->x, dst.h * 0.5f - keep->y};
        }
        if (angle == 0 && flip == 0)
            SDL_RenderCopyF(r_, tex.texture, &ss, &dd);
        else
            SDL_RenderCopyExF(r_, tex.texture, &ss, &dd, angle, &centre, static_cast<SDL_RendererFlip>(flip));
        return;
    }
    // Whole output pixels: a baked texture is copied 1:1.
    const int x0 = static_cast<int>(std::lround(dst.x)), y0 = static_cast<int>(std::lround(dst.y));
    // Rounds both edges instead of the size, so neighbours meet without gaps: x 10.4 with width
    // 5.3 covers 10 to 16, and an image starting at 15.7 also begins at 16.
    const int dw = static_cast<int>(std::lround(dst.x + dst.w)) - x0, dh = static_cast<int>(std::lround(dst.y + dst.h)) - y0;
    if (dw <= 0 || dh <= 0) return;
    // Position, angle and the kept part are left out, so moving, turning or filling an image
    // reuses its baked texture.
    const Key key{tex.texture, s.x, s.y, s.w, s.h, dw, dh, pack(tint), flip};
    auto it = baked_.find(key);
    if (it == baked_.end()) {
        Baked b;
        // A failed bake is stored as null, so it is not retried on each draw while the entry stays
        // in use.
        b.texture = bake(tex, s, dw, dh, key.tint, flip);
        b.bytes = static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4;
        bytes_ += b.bytes;
        it = baked_.emplace(key, b).first;
    }
    it->second.lastUsed = frame_;
    if (!it->second.texture) return;
    SDL_Rect part{0, 0, dw, dh};
    if (keep) {
        const int kx = static_cast<int>(std::lround(keep->x)), ky = static_cast<int>(std::lround(keep->y));
        // Limits the kept part to the baked image's right and bottom edges.
        part = {kx, ky, std::min(dw - kx, static_cast<int>(std::lround(keep->w))),
                std::min(dh - ky, static_cast<int>(std::lround(keep->h)))};
        if (part.w <= 0 || part.h <= 0) return;
    }
    const SDL_Rect d{x0 + part.x, y0 + part.y, part.w, part.h};
    if (angle == 0) {
        SDL_RenderCopy(r_, it->second.texture, &part, &d);
    } else {
        const SDL_Point centre{dw / 2 - part.x, dh / 2 - part.y};
        // The flip is already in the baked pixels.
        SDL_RenderCopyEx(r_, it->second.texture, &part, &d, angle, &centre, SDL_FLIP_NONE);
    }
}

void Blitter::endFrame() {
    ++frame_;
    // The scan runs every 30 frames, or at once when over budget. The counter has already moved
    // on, so entries drawn in the frame just ended carry frame_ - 1.
    if (frame_ % 30 != 0 && bytes_ <= kBudgetBytes) return;
    stale_.clear();
    for (auto& [k, b] : baked_)
        if (frame_ - b.lastUsed > kKeepFrames) stale_.push_back(k);
    for (const Key& k : stale_) {
        auto it = baked_.find(k);
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        bytes_ -= it->second.bytes;
        baked_.erase(it);
    }
    // Over the budget even so (a window resized many times in a short while): drop the oldest.
    while (bytes_ > kBudgetBytes && !baked_.empty()) {
        auto oldest = baked_.begin();
        for (auto i = baked_.begin(); i != baked_.end(); ++i)
            if (i->second.lastUsed < oldest->second.lastUsed) oldest = i;
        // Everything left was drawn in the frame just ended, so dropping it would force a new bake
        // in the next one. The cache may therefore stay above its budget.
        if (oldest->second.lastUsed == frame_ - 1) break;  // everything is in use by this frame
        if (oldest->second.texture) SDL_DestroyTexture(oldest->second.texture);
        bytes_ -= oldest->second.bytes;
        baked_.erase(oldest);
    }
}

}  // namespace vel::sdl
