// Sprite textures, loaded on first use and kept by sprite (one texture per sprite name).
#pragma once

#include <SDL.h>

#include <array>
#include <string>
#include <unordered_map>

#include "platform/sdl/sdl_blit.h"

namespace vel {
struct Sprite;
}

namespace vel::sdl {

class TextureCache {
  public:
    // A loaded sprite: `texture` is null when its file is missing or unreadable.
    struct Entry {
        SDL_Texture* texture = nullptr;
        SDL_Surface* surface = nullptr;  // ARGB8888 pixels, kept only for baking
        int width = 0, height = 0;
        uint64_t id = 0;
        TexRef ref() const { return {texture, surface, width, height, id}; }
        // Nine-slice borders in texels (left, bottom, right, top) from sprites/borders.txt; all 0: none.
        int border[4] = {0, 0, 0, 0};
        bool sliced() const { return border[0] || border[1] || border[2] || border[3]; }
    };

    // `keepSurfaces`: also keep each sprite's pixels (the software renderer bakes from them).
    TextureCache(SDL_Renderer* renderer, bool keepSurfaces)
        : renderer_(renderer), keepSurfaces_(keepSurfaces) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The sprite's texture; a missing file is reported once on standard error and yields an empty entry.
    const Entry& get(const Sprite* sprite);
    // Uses `pixels` (now owned by the cache) for `sprite` instead of its file: generated art and tests.
    // `smooth` false samples without filtering.
    void set(const Sprite* sprite, SDL_Surface* pixels, bool smooth = true);
    size_t size() const { return entries_.size(); }

  private:
    void loadBorders();
    Entry make(SDL_Surface* surface);
    SDL_Renderer* renderer_;
    bool keepSurfaces_;
    bool bordersLoaded_ = false;
    std::unordered_map<std::string, std::array<int, 4>> borders_;
    std::unordered_map<const Sprite*, Entry> entries_;
};

}  // namespace vel::sdl
