// Sprite textures, loaded on first use and kept by sprite (one texture per sprite name).
#pragma once

#include <SDL.h>

#include <array>
#include <string>
#include <unordered_map>

namespace vel {
struct Sprite;
}

namespace vel::sdl {

class TextureCache {
public:
    // A loaded sprite: `texture` is null when its file is missing or unreadable.
    struct Entry {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        // Nine-slice borders in texels (left, bottom, right, top) from sprites/borders.txt; all 0: none.
        int border[4] = {0, 0, 0, 0};
        bool sliced() const { return border[0] || border[1] || border[2] || border[3]; }
    };

    explicit TextureCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The sprite's texture; a missing file is reported once on standard error and yields an empty entry.
    const Entry& get(const Sprite* sprite);
    // Uses `texture` (now owned by the cache) for `sprite` instead of its file: generated art and tests.
    void set(const Sprite* sprite, SDL_Texture* texture);
    size_t size() const { return entries_.size(); }

private:
    void loadBorders();
    SDL_Renderer* renderer_;
    bool bordersLoaded_ = false;
    std::unordered_map<std::string, std::array<int, 4>> borders_;
    std::unordered_map<const Sprite*, Entry> entries_;
};

}  // namespace vel::sdl
