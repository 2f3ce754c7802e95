#include "host/sdl/sdl_screenshot.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

namespace vel::sdl {

bool saveScreenshot(SDL_Renderer* renderer, const Letterbox& lb, const std::string& file,
                    std::string& error) {
    // The whole window: on a screen taller or wider than the canvas the world and the backdrop reach into
    // the bars, and that is what the player sees.
    const SDL_Rect r{0, 0, std::max(1, lb.outW), std::max(1, lb.outH)};
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, r.w, r.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        error = SDL_GetError();
        return false;
    }
    bool ok = SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
    if (!ok) error = SDL_GetError();
    if (ok) {
        // The frame is opaque; drop whatever alpha the renderer left in its buffer.
        for (int y = 0; y < s->h; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < s->w; ++x) row[x] |= 0xff000000u;
        }
        ok = IMG_SavePNG(s, file.c_str()) == 0;
        if (!ok) error = IMG_GetError();
    }
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace vel::sdl
