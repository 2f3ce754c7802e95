/*
 * Draws texts with SDL_ttf and keeps the results as textures, keyed by text, size, wrap width,
 * alignment and weight. get() loads the fonts on first need, looks the text up and renders it on a
 * miss; a load budget can put off either step, and get() then returns null until a later call.
 * Fonts are opened straight from the bytes in bold_ and regular_, so those must stay unchanged
 * while a font is open. endFrame() counts frames and drops entries that went unused for long.
 */
#include "host/sdl/sdl_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/sdl/sdl_assets.h"
#include "host/sdl/text_fit.h"
#include "services/device/settings.h"

namespace vel::sdl {

namespace {

// No font the game draws with comes near this; a larger file is not read into memory.
constexpr Sint64 kMaxFontBytes = Sint64{64} << 20;

// Takes over `rw` and closes it. An empty result covers every failure: no stream, unknown or zero
// size, a file above the limit, or a short read.
std::vector<uint8_t> readAll(SDL_RWops* rw) {
    std::vector<uint8_t> bytes;
    if (!rw) return bytes;
    const Sint64 n = SDL_RWsize(rw);
    if (n > 0 && n <= kMaxFontBytes) {
        bytes.resize(static_cast<size_t>(n));
        if (SDL_RWread(rw, bytes.data(), 1, bytes.size()) != bytes.size()) bytes.clear();
    }
    SDL_RWclose(rw);
    return bytes;
}

// True when the font opens and draws a line of the game's letters and digits.
bool fontWorks(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 hands `rw` to SDL_ttf, which closes it with the font, or at once if opening fails.
    TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, 24) : nullptr;
    if (!f) return false;
    // Unhinted: the outlines are what is checked, and fitting them to the pixel grid is most of the
    // work of a first text (a long pause at the start on a slow phone).
    TTF_SetFontHinting(f, TTF_HINTING_NONE);
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, "VELMORA Totality 0123456789", SDL_Color{255, 255, 255, 255});
    // The surface doesn't depend on the font, so the font can be closed before the result is
    // checked.
    TTF_CloseFont(f);
    if (!s) return false;
    SDL_FreeSurface(s);
    return true;
}

}  // namespace

// `message` stays empty only when our own font works. The system copy isn't read before ours has
// failed, and an empty result means neither can be used.
std::vector<uint8_t> chooseFont(std::vector<uint8_t> ours, const std::string& where,
                                const std::string& systemPath, std::string& message) {
    message.clear();
    if (fontWorks(ours)) return ours;
    std::vector<uint8_t> fallback = readAll(openRegularFile(systemPath));
    const bool haveFallback = fontWorks(fallback);
    message = "velmora: font " + printablePath(where) + " is " +
              (ours.empty() ? "missing or unreadable" : "damaged") +
              (haveFallback ? "; using " + printablePath(systemPath)
                            : " and there is no system copy at " + printablePath(systemPath) +
                                  ": texts are not drawn");
    return haveFallback ? fallback : std::vector<uint8_t>{};
}

namespace {

// The game's font, or the system's copy of the same family when ours is missing or damaged.
std::vector<uint8_t> loadFont(const std::string& relative, const std::string& systemPath) {
    std::string message;
    std::vector<uint8_t> font =
        chooseFont(readAll(openAsset(relative)), assetDir().empty() ? relative : assetDir() + "/" + relative,
                   systemPath, message);
    // Without an assets folder that was said once already; a working fallback then needs no more words.
    if (!message.empty() && (!assetDir().empty() || font.empty()))
        std::fprintf(stderr, "%s\n", message.c_str());
    return font;
}

// FNV-1a over the text and the parameters; no allocation.
uint64_t keyOf(std::string_view text, int pixelSize, int wrapWidth, TextAlign align, bool bold) {
    // The hash only picks the slot. get() compares the full text and parameters as well, so two
    // texts with the same key cost a new rendering but never show each other's picture.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    for (char c : text) mix(static_cast<unsigned char>(c));
    // The byte 0xff can't occur in UTF-8, so it marks where the text ends and the parameters
    // begin.
    mix(0xff);
    mix(static_cast<uint64_t>(pixelSize));
    mix(static_cast<uint64_t>(wrapWidth));
    mix(static_cast<uint64_t>(align));
    mix(bold ? 1u : 0u);
    return h;
}

}  // namespace

TextCache::TextCache(SDL_Renderer* renderer, bool keepSurfaces)
    : renderer_(renderer), keepSurfaces_(keepSurfaces) {
    // After a failure ttfStarted_ stays false: loadFonts() then has nothing to load, and the
    // destructor skips TTF_Quit().
    if (TTF_Init() != 0) {  // counted: every cache starts and stops the library once
        std::fprintf(stderr, "velmora: text disabled, SDL_ttf failed to start: %s\n", TTF_GetError());
        return;
    }
    ttfStarted_ = true;
}

// False means "not yet, call again"; true means there is nothing left to load, even if no font was
// found. Each font asks the budget separately, so the two may load in different calls, and
// boldLoaded_ remembers the first. Without a budget both load at once.
bool TextCache::loadFonts(LoadBudget* budget) {
    if (fontsLoaded_ || !ttfStarted_) return true;
    if (!boldLoaded_) {
        if (budget && !budget->allow()) return false;
        bold_ = loadFont("fonts/DejaVuSans-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
        boldLoaded_ = true;
    }
    if (budget && !budget->allow()) return false;
    regular_ = loadFont("fonts/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // Set even when both results are empty, so missing files aren't searched for again with every
    // text.
    fontsLoaded_ = true;
    return true;
}

void TextCache::release(Entry& e) {
    if (e.texture) SDL_DestroyTexture(e.texture);
    if (e.surface) SDL_FreeSurface(e.surface);
    e.texture = nullptr;
    e.surface = nullptr;
}

TextCache::~TextCache() {
    // The textures belong to renderer_, so the cache must be destroyed before the renderer. Fonts
    // are closed before TTF_Quit(), and their bytes go last, as members.
    for (auto& [k, e] : entries_) release(e);
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
    if (ttfStarted_) TTF_Quit();
}

TTF_Font* TextCache::font(int pixelSize, bool bold) {
    // Each weight stands in for the other when its own file could not be loaded.
    if (bold && bold_.empty()) bold = false;
    if (!bold && regular_.empty()) bold = true;
    // Built after the weight is settled, so a replaced request shares the open font. Size 24 gives
    // 48 for regular and 49 for bold.
    const int key = pixelSize * 2 + (bold ? 1 : 0);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    const std::vector<uint8_t>& bytes = bold ? bold_ : regular_;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    // A null is stored too, so a size that failed to open isn't tried again.
    fonts_.emplace(key, f);
    return f;
}

// The entry still belongs to the cache, and endFrame() or a colliding text may free it, so callers
// should ask again each frame rather than keep the pointer.
const TextCache::Entry* TextCache::get(std::string_view text, int pixelSize, int wrapWidth, TextAlign align,
                                       bool bold) {
    if (text.empty() || pixelSize < 1) return nullptr;
    if (!loadFonts(budget_) || !ok()) return nullptr;  // the fonts are loads too
    const uint64_t key = keyOf(text, pixelSize, wrapWidth, align, bold);
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        Entry& e = it->second;
        if (e.text == text && e.pixelSize == pixelSize && e.wrapWidth == wrapWidth && e.align == align &&
            e.bold == bold) {
            e.lastUsed = frame_;
            // An entry without a texture is a remembered failure and gives null without another
            // attempt.
            return e.texture ? &e : nullptr;
        }
        release(e);  // a hash collision: the newer text takes the slot
        entries_.erase(it);
    }
    // Returns before anything is stored, so a text refused by the budget is tried afresh next
    // time.
    if (budget_ && !budget_->allow()) return nullptr;
    Entry e;
    e.text.assign(text);
    e.pixelSize = pixelSize;
    e.wrapWidth = wrapWidth;
    e.align = align;
    e.bold = bold;
    e.lastUsed = frame_;
    if (TTF_Font* f = font(pixelSize, bold)) {
        const SDL_Color white{255, 255, 255, 255};
        int w = 0, h = 0;
        // A line break needs the wrapped renderer even when no wrap width is set.
        const bool multiline = e.text.find('\n') != std::string::npos;
        const bool wrap =
            multiline || (wrapWidth > 0 && TTF_SizeUTF8(f, e.text.c_str(), &w, &h) == 0 && w > wrapWidth);
        // SDL_ttf needs a terminated string, hence the copy. A failed measurement counts as width
        // 0, which passes as fitting.
        auto widthAt = [](TTF_Font* font, std::string_view t) {
            const std::string piece(t);
            int tw = 0, th = 0;
            return font && TTF_SizeUTF8(font, piece.c_str(), &tw, &th) == 0 ? tw : 0;
        };
        SDL_Surface* s = nullptr;
        // A label too wide for its box: a little smaller on one line, or evenly spread over lines.
        const TextFit fit =
            wrap && !multiline ? fitText(e.text, wrapWidth, [&](std::string_view t) { return widthAt(f, t); })
                               : TextFit{1, e.text, 1};
        if (fit.scale < 1) {
            // Rounded down, but never below 1: size 30 at scale 0.75 is 22.5 and becomes 22.
            int size = std::max(1, static_cast<int>(std::floor(static_cast<float>(pixelSize) * fit.scale)));
            TTF_Font* smaller = font(size, bold);
            while (size > 1 && smaller && widthAt(smaller, e.text) > wrapWidth) smaller = font(--size, bold);
            if (smaller) s = TTF_RenderUTF8_Blended(smaller, e.text.c_str(), white);
        } else if (wrap) {
            // The font is shared by all texts of its size and weight, so the alignment has to be
            // set before each wrapped rendering.
            TTF_SetFontWrappedAlign(f, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                       : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                   : TTF_WRAPPED_ALIGN_CENTER);
            // A width of 0 breaks only at the line breaks in the text.
            s = TTF_RenderUTF8_Blended_Wrapped(f, fit.text.c_str(), white,
                                               static_cast<Uint32>(wrapWidth > 0 ? wrapWidth : 0));
        } else {
            s = TTF_RenderUTF8_Blended(f, e.text.c_str(), white);
        }
        if (s) {
            e.texture = SDL_CreateTextureFromSurface(renderer_, s);
            e.width = s->w;
            e.height = s->h;
            e.id = nextImageId();
            // The entry takes over the surface here and release() frees it later; in the other
            // case it is freed right away.
            if (keepSurfaces_ && e.texture && s->format->format == SDL_PIXELFORMAT_ARGB8888) {
                e.surface = s;
            } else {
                SDL_FreeSurface(s);
            }
            if (e.texture) SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
            ++renders_;
        }
    }
    // Stored even if rendering failed, so the failure isn't repeated each frame while the text is
    // still asked for.
    auto [pos, inserted] = entries_.emplace(key, std::move(e));
    (void)inserted;
    return pos->second.texture ? &pos->second : nullptr;
}

void TextCache::endFrame() {
    ++frame_;
    // Sweeps on every 30th frame only, so an entry may outlive kKeepFrames by up to 29 frames.
    if (frame_ % 30 != 0) return;
    stale_.clear();
    for (auto& [k, e] : entries_)
        if (frame_ - e.lastUsed > kKeepFrames) stale_.push_back(k);
    // Erasing inside the loop above would invalidate its iterator, so the keys are gathered first.
    for (uint64_t k : stale_) {
        auto it = entries_.find(k);
        release(it->second);
        entries_.erase(it);
    }
}

}  // namespace vel::sdl
