// Copying textures to the screen, tinted, flipped and turned. With a GPU renderer that is one
// SDL_RenderCopyEx. SDL's software renderer, though, scales, tints and blends per pixel on every copy,
// which is far too slow for full-screen art; there each (texture, source, size, tint, flip) is baked once
// into a ready texture of the final size and then copied 1:1 (a plain alpha blit, or a memcpy when
// opaque). Baked textures unused for a while are dropped, so memory stays flat.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/math.h"

namespace vel::sdl {

// A drawable image: the texture, and (for baking) its pixels as an ARGB8888 surface.
struct TexRef {
    SDL_Texture* texture = nullptr;
    SDL_Surface* surface = nullptr;
    int width = 0, height = 0;
};

class Blitter {
public:
    // `bake`: pre-scale and pre-tint (for the software renderer).
    Blitter(SDL_Renderer* renderer, bool bake) : r_(renderer), bake_(bake) {}
    ~Blitter();
    Blitter(const Blitter&) = delete;
    Blitter& operator=(const Blitter&) = delete;

    // Copies `src` of `tex` (null: all of it) onto `dst` (output pixels), multiplied by `tint`, flipped
    // by `flip` (SDL_RendererFlip bits) and turned `angle` degrees clockwise about its centre. `keep`,
    // relative to dst's top-left corner, limits what shows (fill amounts); null: all of dst.
    void copy(const TexRef& tex, const SDL_Rect* src, const SDL_FRect& dst, Color tint, int flip = 0,
              double angle = 0, const SDL_FRect* keep = nullptr);
    // Ends a frame: drops baked textures unused for kKeepFrames frames (or the oldest, above the budget).
    void endFrame();
    bool baking() const { return bake_; }
    size_t bakedCount() const { return baked_.size(); }
    size_t bakedBytes() const { return bytes_; }
    uint64_t bakes() const { return bakes_; }

    static constexpr uint64_t kKeepFrames = 120;
    static constexpr size_t kBudgetBytes = 256u << 20;

private:
    struct Key {
        const SDL_Texture* texture;
        int sx, sy, sw, sh, dw, dh;
        uint32_t tint;
        int flip;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Baked {
        SDL_Texture* texture = nullptr;
        size_t bytes = 0;
        uint64_t lastUsed = 0;
    };
    SDL_Texture* bake(const TexRef& tex, const SDL_Rect& src, int dw, int dh, uint32_t tint, int flip);

    SDL_Renderer* r_;
    bool bake_;
    std::unordered_map<Key, Baked, KeyHash> baked_;
    std::vector<Key> stale_;
    uint64_t frame_ = 0;
    uint64_t bakes_ = 0;
    size_t bytes_ = 0;
};

}  // namespace vel::sdl
