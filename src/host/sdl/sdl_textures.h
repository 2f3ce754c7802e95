// Sprite images, loaded on first use and kept by sprite (one per sprite name): a texture for a GPU
// renderer, or only the pixels when the frames are composed by the game (a texture would be a second
// copy of the same pixels that nothing draws).
#pragma once

#include <SDL.h>

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/sdl/decode_budget.h"
#include "host/sdl/load_budget.h"
#include "host/sdl/sdl_blit.h"

namespace vel {
struct Sprite;
}

namespace vel::sdl {

// The nine-slice borders in sprites/borders.txt (`text`): a line NAME LEFT BOTTOM RIGHT TOP (texels, none
// negative) for each sliced sprite; blank lines and lines starting with '#' say nothing. A line that is
// neither is left out, and its number goes to `bad`.
std::unordered_map<std::string, std::array<int, 4>> parseBorders(std::string_view text,
                                                                 std::vector<int>& bad);

class TextureCache {
  public:
    // A loaded sprite: neither `texture` nor `surface` when its file is missing or unreadable.
    struct Entry {
        SDL_Texture* texture = nullptr;  // GPU renderer only
        SDL_Surface* surface = nullptr;  // ARGB8888 pixels, composed frames only
        int width = 0, height = 0;
        uint64_t id = 0;
        bool smooth = true;
        bool opaque = false;  // no texel is at all transparent
        bool loaded() const { return texture || surface; }
        TexRef ref() const { return {texture, surface, width, height, id, smooth, opaque}; }
        // Nine-slice borders in texels (left, bottom, right, top) from sprites/borders.txt; all 0: none.
        int border[4] = {0, 0, 0, 0};
        bool sliced() const { return border[0] || border[1] || border[2] || border[3]; }
    };

    // `keepSurfaces`: keep each sprite's pixels instead of a texture (composed frames bake from them).
    TextureCache(SDL_Renderer* renderer, bool keepSurfaces)
        : renderer_(renderer), keepSurfaces_(keepSurfaces) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The sprite's texture; a missing file is reported once on standard error and yields an empty entry.
    const Entry& get(const Sprite* sprite);
    // Loads `sprite` ahead of its first draw, so that no frame of a run waits for a new texture: false
    // while its pixels are not ready yet (the browser still decodes them), true once it is loaded or
    // known to be missing.
    bool preload(const Sprite* sprite);
    // Uses `pixels` (now owned by the cache) for `sprite` instead of its file: generated art and tests.
    // `smooth` false samples without filtering.
    void set(const Sprite* sprite, SDL_Surface* pixels, bool smooth = true);
    size_t size() const { return entries_.size(); }
    // What the sprites loaded from files may decode to, all together.
    const DecodeBudget& decodeBudget() const { return decodeBudget_; }

    // Sprites not loaded yet load only as far as `budget` allows (null: all at once); get() answers
    // the others with an empty entry.
    void setBudget(LoadBudget* budget) { budget_ = budget; }

  private:
    void loadBorders();
    Entry make(SDL_Surface* surface);
#ifdef __EMSCRIPTEN__
    // A texture of the browser's decoded pixels of the file at `path` (w x h); empty when it fails.
    Entry fromBrowser(const std::string& path, int w, int h, bool opaque);
#endif
    SDL_Renderer* renderer_;
    bool keepSurfaces_;
    bool bordersLoaded_ = false;
    LoadBudget* budget_ = nullptr;
    std::unordered_map<std::string, std::array<int, 4>> borders_;
    std::unordered_map<const Sprite*, Entry> entries_;
    DecodeBudget decodeBudget_{kImageBudgetBytes};
    std::unordered_map<const Sprite*, uint64_t> charged_;  // bytes each file's sprite took of decodeBudget_
};

}  // namespace vel::sdl
