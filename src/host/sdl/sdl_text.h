// Text rendered by SDL_ttf with the bundled font, cached as white textures keyed by (text, size, wrap
// width, alignment, weight) so that a frame of unchanged labels costs a hash lookup each. Colour is
// applied at draw time, so a label and its shadow share one texture. Entries unused for a while are
// dropped, so changing texts (a counting score) keep memory flat.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/sdl/load_budget.h"
#include "host/sdl/sdl_blit.h"
#include "services/scene/ui.h"

namespace vel::sdl {

// The font to draw with: `ours` (the bytes of the game's file at `where`) when it opens and draws, else
// the system's copy at `systemPath` when that does, else none. `message` gets the one line naming the
// file that failed and what is drawn with instead (empty when ours works). Needs TTF_Init.
std::vector<uint8_t> chooseFont(std::vector<uint8_t> ours, const std::string& where,
                                const std::string& systemPath, std::string& message);

class TextCache {
  public:
    // A rendered text: white glyphs on transparent, `width` x `height` pixels.
    struct Entry {
        SDL_Texture* texture = nullptr;
        SDL_Surface* surface = nullptr;  // kept only for baking
        int width = 0, height = 0;
        uint64_t id = 0;
        TexRef ref() const { return {texture, surface, width, height, id}; }
        std::string text;
        int pixelSize = 0, wrapWidth = 0;
        TextAlign align = TextAlign::Center;
        bool bold = true;
        uint64_t lastUsed = 0;
    };

    // `keepSurfaces`: also keep each text's pixels (the software renderer bakes from them).
    TextCache(SDL_Renderer* renderer, bool keepSurfaces);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // True when the font loaded (otherwise texts are not drawn; one line said why). The fonts load on
    // the first text (or this call), not with the cache.
    bool ok() {
        loadFonts(nullptr);
        return !regular_.empty() || !bold_.empty();
    }
    // Texts not rendered yet render only as far as `budget` allows (null: all at once); get() answers
    // the others with null.
    void setBudget(LoadBudget* budget) { budget_ = budget; }
    // The texture of `text` at `pixelSize`, wrapped onto several lines when wider than `wrapWidth` pixels
    // (0: never), lines aligned by `align`. Null for empty text or when no font is available.
    const Entry* get(std::string_view text, int pixelSize, int wrapWidth, TextAlign align, bool bold);
    // Ends a frame: drops entries unused for `kKeepFrames` frames.
    void endFrame();
    size_t size() const { return entries_.size(); }
    // Textures rendered since the cache was made (misses).
    uint64_t renders() const { return renders_; }

    static constexpr uint64_t kKeepFrames = 120;

    // Loads the next font not loaded yet, ahead of the first text (a page's start does, one font a
    // step); true once every font is loaded.
    bool preloadFont() {
        LoadBudget one;
        one.begin(0);  // one load, then no more
        return loadFonts(&one);
    }

  private:
    TTF_Font* font(int pixelSize, bool bold);
    // Loads the fonts not loaded yet, each as one load of `budget` (null: no limit); false when the
    // budget stopped it.
    bool loadFonts(LoadBudget* budget);
    bool fontsLoaded_ = false, boldLoaded_ = false;
    LoadBudget* budget_ = nullptr;
    std::vector<uint8_t> regular_, bold_;  // font files held in memory; every size opens from here
    std::map<int, TTF_Font*> fonts_;       // by pixel size * 2 + bold
    std::unordered_map<uint64_t, Entry> entries_;
    std::vector<uint64_t> stale_;
    SDL_Renderer* renderer_;
    uint64_t frame_ = 0;
    uint64_t renders_ = 0;
    bool ttfStarted_ = false;
    bool keepSurfaces_;
    void release(Entry& e);
};

}  // namespace vel::sdl
