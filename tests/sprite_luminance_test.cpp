// Colour alone carries nothing on the road: the sprites whose kind matters to the player (a police car,
// an ambulance, each pickup) differ from one another, and the special cars from every ordinary one, in a
// grey-scale rendering of the PNG files the game loads, by shape, markings or brightness.
#ifdef VELMORA_HAVE_SDL

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace vel {
namespace {

// A sprite seen in grey, laid over the road's dark asphalt: its luminance (0..1) by pixel.
struct Grey {
    int width = 0, height = 0;
    std::vector<float> luma;
};

// The luminance a grey-scale screen shows for an sRGB colour (the weights the CSS grayscale filter uses).
float lumaOf(float r, float g, float b) {
    return 0.2126f * r + 0.7152f * g + 0.0722f * b;
}

constexpr float kAsphalt = 0.24f;

Grey greyOf(SDL_Surface* s) {
    Grey g{s->w, s->h, {}};
    g.luma.reserve(static_cast<size_t>(s->w) * static_cast<size_t>(s->h));
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
            const float a = p[3] / 255.0f;
            g.luma.push_back(lumaOf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f) * a + kAsphalt * (1 - a));
        }
    return g;
}

SDL_Surface* loadRgba(const std::string& name) {
    const std::string file = std::string(VELMORA_ASSET_DIR) + "/sprites/" + name + ".png";
    SDL_Surface* raw = IMG_Load(file.c_str());
    if (!raw) throw std::runtime_error("cannot read " + file + ": " + IMG_GetError());
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) throw std::runtime_error("cannot convert " + file);
    return s;
}

Grey greySprite(const std::string& name) {
    SDL_Surface* s = loadRgba(name);
    Grey g = greyOf(s);
    SDL_FreeSurface(s);
    return g;
}

// The share of pixels whose grey differs by more than a fifth of the scale: what a player sees differ
// when the colours are gone. Sprites of different sizes are different shapes (everything differs).
float greyDifference(const Grey& a, const Grey& b) {
    if (a.width != b.width || a.height != b.height) return 1;
    size_t differ = 0;
    for (size_t i = 0; i < a.luma.size(); ++i) differ += std::fabs(a.luma[i] - b.luma[i]) > 0.2f;
    return static_cast<float>(differ) / static_cast<float>(a.luma.size());
}

// The least share of differing grey pixels that counts as told apart at a glance: a glyph of its own on
// a pickup, a light bar or a cross on a car each make several times this.
constexpr float kToldApart = 0.05f;

const char* const kOrdinaryTraffic[] = {"traffic_cyan", "traffic_green", "traffic_orange", "traffic_purple",
                                        "traffic_red",  "traffic_white", "traffic_yellow"};

TEST(SpriteLuminance, KindsThatMatterAreToldApartInGrey) {
    struct Pair {
        const char* a;
        const char* b;
    };
    std::vector<Pair> pairs = {
        {"police", "ambulance"},      {"pick2x", "pick3x"},     {"pick2x", "pickshield"},
        {"pick2x", "pickrocket"},     {"pick3x", "pickshield"}, {"pick3x", "pickrocket"},
        {"pickshield", "pickrocket"},
    };
    for (const char* car : kOrdinaryTraffic) {
        pairs.push_back({"police", car});
        pairs.push_back({"ambulance", car});
    }
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.a) + " and " + p.b);
        const float d = greyDifference(greySprite(p.a), greySprite(p.b));
        EXPECT_GE(d, kToldApart) << "only " << d * 100 << " % of the pixels differ in grey";
    }
}

// The measure itself: a sprite recoloured without changing its brightness (its own grey) is not told
// apart from the original, while the same sprite with its glyph brightened is.
TEST(SpriteLuminance, AColourChangeAloneIsNotToldApart) {
    SDL_Surface* s = loadRgba("pick2x");
    const Grey original = greyOf(s);
    Uint8* px = static_cast<Uint8*>(s->pixels);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            Uint8* p = px + y * s->pitch + x * 4;
            const auto v =
                static_cast<Uint8>(std::lround(255 * lumaOf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f)));
            p[0] = p[1] = p[2] = v;
        }
    EXPECT_LT(greyDifference(original, greyOf(s)), 0.01f);
    // The middle third painted black: a marking of its own.
    for (int y = s->h / 3; y < 2 * s->h / 3; ++y)
        for (int x = s->w / 3; x < 2 * s->w / 3; ++x) {
            Uint8* p = px + y * s->pitch + x * 4;
            p[0] = p[1] = p[2] = 0;
            p[3] = 255;
        }
    EXPECT_GE(greyDifference(original, greyOf(s)), kToldApart);
    SDL_FreeSurface(s);
}

}  // namespace
}  // namespace vel

#endif  // VELMORA_HAVE_SDL
