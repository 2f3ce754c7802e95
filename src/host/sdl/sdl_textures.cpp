#include "host/sdl/sdl_textures.h"

#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "host/sdl/sdl_assets.h"
#include "host/sdl/web_page.h"
#include "services/device/settings.h"
#include "services/scene/render.h"

namespace vel::sdl {

// The textures belong to the renderer, so the cache must be destroyed before it.
TextureCache::~TextureCache() {
    for (auto& [s, e] : entries_) {
        if (e.texture) SDL_DestroyTexture(e.texture);
        if (e.surface) SDL_FreeSurface(e.surface);
    }
}

namespace {
// Whether every pixel of `s` is fully opaque (a format without alpha and no colour key, or alpha 255
// throughout).
bool isOpaque(SDL_Surface* s) {
    // A colour key can make texels transparent without any alpha channel.
    if (SDL_HasColorKey(s)) return false;
    if (!SDL_ISPIXELFORMAT_ALPHA(s->format->format) && !SDL_ISPIXELFORMAT_INDEXED(s->format->format))
        return true;
    // Indexed images come here too, since palette colours can carry alpha. The conversion gives
    // one layout to scan, with alpha in the top byte.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return false;
    bool opaque = SDL_LockSurface(argb) == 0;
    for (int y = 0; opaque && y < argb->h; ++y) {
        // Rows are found by the pitch, which can be larger than four bytes times the width.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                            static_cast<ptrdiff_t>(y) * argb->pitch);
        for (int x = 0; x < argb->w; ++x)
            if ((row[x] >> 24) != 0xff) {
                opaque = false;
                break;
            }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return opaque;
}
}  // namespace

// Takes over `surface` and frees it or keeps its converted copy. A null surface, a failed
// conversion or a failed texture gives an entry whose loaded() is false.
TextureCache::Entry TextureCache::make(SDL_Surface* surface) {
    Entry e;
    if (!surface) return e;
    if (!keepSurfaces_) {
        e.opaque = isOpaque(surface);
        // The renderer takes the decoded pixels as they are (converting only what it cannot take).
        e.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        if (e.texture) {
            SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
            e.width = surface->w;
            e.height = surface->h;
            e.id = nextImageId();
        }
        SDL_FreeSurface(surface);
        return e;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    if (!argb) return e;
    e.width = argb->w;
    e.height = argb->h;
    e.id = nextImageId();
    e.surface = argb;
    return e;
}

#ifdef __EMSCRIPTEN__
TextureCache::Entry TextureCache::fromBrowser(const std::string& path, int w, int h, bool opaque) {
    Entry e;
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return e;
    // uploadImage() is given only a path, so the pixels go to the texture bound at that moment:
    // binding has to come before it and unbinding after.
    bool ok = SDL_GL_BindTexture(t, nullptr, nullptr) == 0;
    ok = ok && web::uploadImage(path);
    SDL_GL_UnbindTexture(t);
    if (!ok) {
        SDL_DestroyTexture(t);
        return e;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    e.texture = t;
    e.width = w;
    e.height = h;
    e.opaque = opaque;
    e.id = nextImageId();
    return e;
}
#endif

std::unordered_map<std::string, std::array<int, 4>> parseBorders(std::string_view text,
                                                                 std::vector<int>& bad) {
    // Read by hand: a first string stream costs a long pause in a page, for a few lines.
    std::unordered_map<std::string, std::array<int, 4>> borders;
    int n = 0;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        // Without a newline `eol` is npos, which as a length takes the rest, so an unterminated
        // last line is read too.
        const std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        // Skipped lines are counted as well, so the numbers in `bad` are line numbers of the file,
        // starting at 1.
        ++n;
        if (line.empty() || line[0] == '#') continue;
        // The first five words (anything after them is left alone).
        std::array<std::string_view, 5> words;
        size_t count = 0, at = 0;
        // '\r' is a blank, so a Windows line end does not stick to the last number.
        auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
        while (count < words.size()) {
            while (at < line.size() && blank(line[at])) ++at;
            if (at == line.size()) break;
            const size_t from = at;
            while (at < line.size() && !blank(line[at])) ++at;
            words[count++] = line.substr(from, at - from);
        }
        std::array<int, 4> b{};
        // Fewer than five words make a bad line. "panel 4 6 4 8" gives {4, 6, 4, 8} for the name
        // "panel".
        bool ok = count == words.size();
        for (size_t i = 0; ok && i < b.size(); ++i) {
            const std::string_view w = words[i + 1];
            const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), b[i]);
            // The whole word must be a number that fits an int: "12px" stops at the 'p' and "-3"
            // is negative, so both are refused.
            ok = ec == std::errc() && end == w.data() + w.size() && b[i] >= 0;
        }
        // A name that appears twice keeps its last valid line.
        if (ok)
            borders[std::string(words[0])] = b;
        else
            bad.push_back(n);
    }
    return borders;
}

void TextureCache::loadBorders() {
    // Set before anything can fail, so a missing file is not looked for again with each sprite.
    bordersLoaded_ = true;
    SDL_RWops* rw = openAsset("sprites/borders.txt");
    if (!rw) return;
    // SDL_RWsize() is negative when the size is unknown; raised to 0, that reads as an empty
    // table.
    std::string text(static_cast<size_t>(std::max<Sint64>(0, SDL_RWsize(rw))), '\0');
    if (!text.empty() && SDL_RWread(rw, text.data(), 1, text.size()) != text.size()) text.clear();
    SDL_RWclose(rw);
    std::vector<int> bad;
    borders_ = parseBorders(text, bad);
    for (int n : bad)
        std::fprintf(stderr, "velmora: %s/sprites/borders.txt:%d: expected NAME LEFT BOTTOM RIGHT TOP\n",
                     assetDir().c_str(), n);
}

// An entry left by a failed load also counts as done, since there is nothing more to wait for.
bool TextureCache::preload(const Sprite* sprite) {
    if (!sprite || entries_.count(sprite)) return true;
    LoadBudget* frameBudget = budget_;
    LoadBudget now;  // not the frame's: this load is outside any frame
    // A budget of its own rather than null, because the browser path in get() runs only when there
    // is one to defer on.
    budget_ = &now;
    get(sprite);
    // Restored before returning, since `now` ends with this call.
    budget_ = frameBudget;
    return !now.deferred();
}

void TextureCache::set(const Sprite* sprite, SDL_Surface* pixels, bool smooth) {
    if (!sprite) return;
    Entry e = make(pixels);
    e.smooth = smooth;
    if (e.texture && !smooth) SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeNearest);
    // Pixels handed in are not charged, so what the replaced file took goes back to the decode
    // budget.
    if (auto c = charged_.find(sprite); c != charged_.end()) {
        decodeBudget_.give(c->second);
        charged_.erase(c);
    }
    auto it = entries_.find(sprite);
    if (it != entries_.end()) {
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        if (it->second.surface) SDL_FreeSurface(it->second.surface);
        // Assigned in place, so a reference that get() returned earlier now shows the new pixels.
        it->second = e;
    } else {
        entries_.emplace(sprite, e);
    }
}

const TextureCache::Entry& TextureCache::get(const Sprite* sprite) {
    static const Entry none;
    if (!sprite) return none;
    auto it = entries_.find(sprite);
    if (it != entries_.end()) return it->second;
    // On its way (a page fetches it after its first frame): left out of this frame, asked for again by
    // the next, and never counted missing.
    if (assetPending(sprite->file)) return none;
    if (!bordersLoaded_) loadBorders();
    Entry e;
    if (auto b = borders_.find(sprite->name); b != borders_.end())
        for (int i = 0; i < 4; ++i) e.border[i] = b->second[static_cast<size_t>(i)];
    const int border[4] = {e.border[0], e.border[1], e.border[2], e.border[3]};
#ifdef __EMSCRIPTEN__
    // In a page the browser decodes the sprite on its own threads, and the frame waits for it (a page
    // always has a budget) instead of the game decoding it on the page's one thread.
    if (!keepSurfaces_ && budget_ && !assetDir().empty()) {
        int w = 0, h = 0;
        bool opaque = false;
        const std::string path = assetDir() + "/" + sprite->file;
        const web::ImageState state = web::decodeImage(path, w, h, opaque);
        if (state == web::kImageDecoding) {
            budget_->defer();
            return none;
        }
        const uint64_t pixels = uint64_t(w > 0 ? w : 0) * uint64_t(h > 0 ? h : 0) * 4;
        std::string over;  // past the decode budget: the game's own decoder below says so
        if (state == web::kImageReady && w <= kMaxImageSide && h <= kMaxImageSide &&
            decodeBudget_.take(pixels, over)) {
            if (!budget_->allow()) {
                decodeBudget_.give(pixels);
                return none;
            }
            e = fromBrowser(path, w, h, opaque);
            if (e.loaded()) {
                charged_[sprite] = pixels;
                for (int i = 0; i < 4; ++i) e.border[i] = border[i];
                return entries_.emplace(sprite, e).first->second;
            }
            decodeBudget_.give(pixels);
        }
        // Otherwise the game's own decoder reads it, and says what is wrong with it.
    }
#endif
    if (budget_ && !budget_->allow()) return none;
    std::string why;
    const size_t before = decodeBudget_.used();
    SDL_Surface* surface = loadPng(openAsset(sprite->file), why, &decodeBudget_);
    if (decodeBudget_.used() != before) charged_[sprite] = decodeBudget_.used() - before;
    e = make(surface);
    for (int i = 0; i < 4; ++i) e.border[i] = border[i];
    // Without an assets folder that was said once already.
    if (!e.loaded() && !assetDir().empty())
        std::fprintf(stderr, "velmora: sprite \"%s\" (%s/%s) %s; drawn as a plain shape\n",
                     sprite->name.c_str(), printablePath(assetDir()).c_str(),
                     printablePath(sprite->file).c_str(), surface ? "cannot be drawn" : why.c_str());
    return entries_.emplace(sprite, e).first->second;
}

}  // namespace vel::sdl
