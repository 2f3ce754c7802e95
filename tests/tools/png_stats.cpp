// Test helper: facts about PNG screenshots, for the player's shell tests.
//   png_stats FILE...        one line per file: WIDTH HEIGHT COLOURS MEAN_LUMA (COLOURS: distinct, up to
//   4096) png_stats --diff A B     the share of pixels (0..1) that differ by more than a little between A and
//   B
#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

SDL_Surface* load(const char* file) {
    SDL_Surface* raw = IMG_Load(file);
    if (!raw) {
        std::fprintf(stderr, "png_stats: cannot read %s: %s\n", file, IMG_GetError());
        std::exit(2);
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    return s;
}

Uint32 at(const SDL_Surface* s, int x, int y) {
    return static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--diff") == 0) {
        SDL_Surface* a = load(argv[2]);
        SDL_Surface* b = load(argv[3]);
        if (a->w != b->w || a->h != b->h) {
            std::printf("1\n");
            SDL_FreeSurface(a);
            SDL_FreeSurface(b);
            return 0;
        }
        long differ = 0;
        for (int y = 0; y < a->h; ++y)
            for (int x = 0; x < a->w; ++x) {
                const Uint32 p = at(a, x, y), q = at(b, x, y);
                int d = 0;
                for (int sh = 0; sh < 24; sh += 8)
                    d = std::max(
                        d, std::abs(static_cast<int>((p >> sh) & 0xff) - static_cast<int>((q >> sh) & 0xff)));
                differ += d > 16;
            }
        std::printf("%.4f\n", static_cast<double>(differ) / (static_cast<double>(a->w) * a->h));
        SDL_FreeSurface(a);
        SDL_FreeSurface(b);
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        SDL_Surface* s = load(argv[i]);
        std::set<Uint32> colours;
        double luma = 0;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) {
                const Uint32 p = at(s, x, y);
                if (colours.size() < 4096) colours.insert(p & 0xf0f0f0u);
                luma += 0.299 * ((p >> 16) & 0xff) + 0.587 * ((p >> 8) & 0xff) + 0.114 * (p & 0xff);
            }
        std::printf("%d %d %zu %.1f\n", s->w, s->h, colours.size(),
                    luma / (static_cast<double>(s->w) * s->h));
        SDL_FreeSurface(s);
    }
    return 0;
}
