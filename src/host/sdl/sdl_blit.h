// Putting pixels on the screen: clears, fills and texture copies (tinted, flipped, turned, partly shown).
//
// With a GPU renderer each call is one SDL render call. SDL's software renderer, though, scales, tints
// and blends per pixel on every call, far too slowly for full-screen art at 1080x1920. So in "soft" mode
// the frame is composed here instead: every (image, source, size, flip, angle) is baked once into ready
// pixels of the final size, and the frame is built with tight 1:1 loops (the tint and the alpha applied
// as the pixels go on) in the window's own framebuffer, or where that cannot be (no window, another
// size or layout) in a streaming texture handed to the renderer in one copy. A fade or a
// colour change therefore never bakes again. Baked images unused for a while are dropped (memory stays flat).
// The baking is in sdl_blit_pixels.cpp, the cache of baked images in sdl_bake_cache.cpp.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "host/sdl/load_budget.h"

namespace vel::sdl {

// A drawable image: the texture (GPU mode) and its pixels as an ARGB8888 surface (soft mode).
struct TexRef {
    SDL_Texture* texture = nullptr;
    SDL_Surface* surface = nullptr;
    int width = 0, height = 0;
    uint64_t id = 0;      // unique per image made (a freed image's memory may be reused by a new one)
    bool smooth = true;   // filtered when scaled (false: nearest texel), for composed frames
    bool opaque = false;  // every texel fully opaque: a GPU copy of it at full alpha needs no blending
};

// A fresh id for TexRef::id.
uint64_t nextImageId();

class Blitter {
  public:
    // `soft`: compose frames ourselves (for the software renderer).
    Blitter(SDL_Renderer* renderer, bool soft);
    ~Blitter();
    Blitter(const Blitter&) = delete;
    Blitter& operator=(const Blitter&) = delete;

    // Starts a frame of `w` x `h` output pixels cleared to `c`; end() hands it to the renderer.
    // `covered`: the caller paints every pixel with something opaque first, so a composed frame skips
    // the clear (it costs a whole pass over the frame).
    void begin(int w, int h, Color c, bool covered = false);
    void end();
    // Limits drawing to `clip` (output pixels; null: everything).
    void setClip(const SDL_Rect* clip);
    // Fills `r` with `c` (blended by its alpha).
    void fill(const SDL_FRect& r, Color c);
    // Copies `src` of `tex` (null: all of it) onto `dst` (output pixels), multiplied by `tint`, flipped
    // by `flip` (SDL_RendererFlip bits) and turned `angle` degrees clockwise about dst's centre. `keep`,
    // relative to dst's top-left corner, limits what shows of an unturned copy (fill amounts).
    void copy(const TexRef& tex, const SDL_Rect* src, const SDL_FRect& dst, Color tint, int flip = 0,
              double angle = 0, const SDL_FRect* keep = nullptr);
    // Copies `tex` onto `dst` showing only the sector from the bottom, clockwise, `amount` of a turn.
    void copyRadial(const TexRef& tex, const SDL_FRect& dst, Color tint, float amount);
    // Textured triangles (`verts` in output pixels), multiplied by `tint`.
    void geometry(const TexRef& tex, const std::vector<SDL_Vertex>& verts, Color tint);
    // A white pixel, for plain shapes.
    const TexRef& white();

    // Tracing: while on, the calls from begin() to end() draw nothing and are folded into signature()
    // instead, a fingerprint of everything they would have drawn (images, places, tints, clips and the
    // output size). Two frames with the same signature would put the same pixels on the screen.
    void setTracing(bool on) { tracing_ = on; }
    bool tracing() const { return tracing_; }
    // Preparing (soft mode, outside begin()/end()): while on, copies draw nothing but bake what they
    // would show, as far as `budget` allows (null: preparing off), and keep what is baked already from
    // being dropped. For what is about to be shown (a hidden panel, an effect waiting for its moment),
    // so that the frame that first shows it bakes nothing.
    void setPreparing(LoadBudget* budget) { preparing_ = budget; }
    uint64_t signature() const { return signature_; }
    // Ends a frame's bookkeeping: drops baked images unused for kKeepFrames frames (or the oldest,
    // above budgetBytes(); never one the last frame used).
    void endFrame();
    // What the baked images may hold: a few whole frames of the current output size (a frame needs
    // about three at most, a menu over a run with a full-screen fade), within fixed bounds.
    size_t budgetBytes() const;

    bool soft() const { return soft_; }
    // The pixel format the frame is composed in (soft mode): the window's own where it can be, so that
    // nothing converts the frame on its way out.
    uint32_t frameFormat() const;
    // True while frames are composed straight into the window's framebuffer (soft mode on a window's
    // software renderer).
    bool composesInWindow() const { return direct_ != nullptr; }
    size_t bakedCount() const { return baked_.size(); }
    // Pixels composed into frames so far (soft mode): fills and copies, each pixel as often as it is
    // written.
    uint64_t painted() const { return painted_; }
    size_t bakedBytes() const { return bytes_; }
    uint64_t bakes() const { return bakes_; }

    static constexpr uint64_t kKeepFrames = 120;
    // From this many pixels either way, an unturned image landing a pixel wider or narrower (taller,
    // shorter) than its bake shows that bake instead of being baked again.
    static constexpr int kNearMin = 16;
    static constexpr size_t kBudgetFrames = 6;
    static constexpr size_t kMinBudgetBytes = 4u << 20;
    static constexpr size_t kMaxBudgetBytes = 256u << 20;

  private:
    struct Key {
        uint64_t image;
        int sx, sy, sw, sh, dw, dh;
        int flip;
        int angle;   // 1/16 degree
        int radial;  // 1/1024 of a turn; -1: whole
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    // Straight-alpha ARGB pixels; (ox, oy) is where the image's top-left sits relative to dst's.
    struct Baked {
        int w = 0, h = 0, ox = 0, oy = 0;
        bool opaque = false;
        bool rows = false;  // one colour a row: px holds one pixel per row
        std::vector<uint32_t> px;
        uint64_t lastUsed = 0;
    };
    static Key keyOf(const TexRef& tex, const SDL_Rect& src, int dw, int dh, int flip, double angle,
                     float radial);
    const Baked& baked(const TexRef& tex, const SDL_Rect& src, int dw, int dh, int flip, double angle,
                       float radial);
    void bake(Baked& out, const TexRef& tex, const SDL_Rect& src, int dw, int dh, int flip, double angle,
              float radial);
    // The unturned bake of `dw` x `dh`, or else of a pixel more or less either way, marked used; null
    // when there is none.
    const Baked* nearBake(const TexRef& tex, const SDL_Rect& src, int dw, int dh, int flip);
    // Preparing: bakes (within the budget) or keeps what copy() would use.
    void prepare(const TexRef& tex, const SDL_Rect& src, int dw, int dh, int flip, double angle);
    // Puts `part` of `b` on the frame with its top-left at (x, y), multiplied by `tint` (packed ARGB).
    void blit(const Baked& b, SDL_Rect part, int x, int y, uint32_t tint);
    void gpuRadial(const TexRef& tex, const SDL_FRect& dst, Color tint, float amount);
    void setBlending(const TexRef& tex, Color tint);
    // Fills what the opaque images drawn since left of a waiting fill of the whole frame.
    void settleFill();
    // The window's framebuffer when frames of `w` x `h` can be composed in it, else null.
    SDL_Surface* windowSurface(int w, int h) const;

    SDL_Renderer* r_;
    bool soft_;
    // Soft mode: the frame being composed (the window's framebuffer or the locked streaming texture).
    SDL_Texture* frame_ = nullptr;
    SDL_Surface* direct_ = nullptr;  // instead, the window's framebuffer
    int fw_ = 0, fh_ = 0;
    uint32_t* pixels_ = nullptr;
    int pitch_ = 0;  // in pixels
    SDL_Rect clip_{0, 0, 0, 0};
    // Soft mode: an opaque fill of the whole frame not made yet, in case opaque images cover it; rows
    // [cover0_, cover1_) are covered the whole width across by those drawn since.
    bool pendingFill_ = false;
    uint32_t pendingColour_ = 0;
    int cover0_ = 0, cover1_ = 0;
    uint64_t painted_ = 0;
    TexRef white_;
    std::unordered_map<Key, Baked, KeyHash> baked_;
    std::vector<SDL_Vertex> verts_;
    template <class... T>
    void trace(const T&... values);
    bool tracing_ = false;
    LoadBudget* preparing_ = nullptr;
    uint64_t signature_ = 0;
    uint64_t frameCount_ = 0;
    uint64_t bakes_ = 0;
    size_t bytes_ = 0;
};

}  // namespace vel::sdl
