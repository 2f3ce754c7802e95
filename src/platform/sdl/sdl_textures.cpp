/*
 * Keeps one SDL texture per Sprite pointer. get() loads the sprite's file on the first request and
 * stores the outcome, while set() puts a ready-made texture in the same map. The cache destroys
 * the textures it holds, so it must go before its renderer does.
 */
#include "platform/sdl/sdl_textures.h"

#include <SDL_image.h>

#include <cstdio>

#include "platform/render.h"
#include "platform/sdl/sdl_assets.h"

namespace vel::sdl {

TextureCache::~TextureCache() {
    for (auto& [s, e] : entries_)
        if (e.texture) SDL_DestroyTexture(e.texture);
}

void TextureCache::set(const Sprite* sprite, SDL_Texture* texture) {
    if (!sprite) return;
    Entry e;
    e.texture = texture;
    if (texture) SDL_QueryTexture(texture, nullptr, nullptr, &e.width, &e.height);
    auto it = entries_.find(sprite);
    if (it != entries_.end()) {
        // Setting the texture already held must not destroy it, because the new entry still points
        // to it.
        if (it->second.texture && it->second.texture != texture) SDL_DestroyTexture(it->second.texture);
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
    Entry e;
    SDL_Surface* surface = nullptr;
    // The 1 makes IMG_Load_RW close rw, even when decoding fails.
    if (SDL_RWops* rw = openAsset(sprite->file)) surface = IMG_Load_RW(rw, 1);
    if (surface) {
        e.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        e.width = surface->w;
        e.height = surface->h;
        SDL_FreeSurface(surface);
        if (e.texture) SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    }
    if (!e.texture)
        std::fprintf(stderr, "velmora: sprite \"%s\" not found or unreadable (%s/%s); drawn as a plain shape\n",
                     sprite->name.c_str(), assetDir().c_str(), sprite->file.c_str());
    // Failures are stored too, so later calls neither retry the file nor repeat the message.
    return entries_.emplace(sprite, e).first->second;
}

}  // namespace vel::sdl
