// The SDL host's asset files as they may be found: the folder is chosen among the candidates and a refused
// or missing one is said in one line; a PNG is refused before decoding when its header claims a size no
// sprite has (a few bytes must not make the game allocate gigabytes); a damaged font falls back to the
// system's copy of the same family, and the one line says which file and what is used instead.
#ifdef VELMORA_HAVE_SDL

#include "host/sdl/sdl_assets.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/sdl/sdl_text.h"
#include "host/sdl/sdl_textures.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "velmora-assets-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

TEST(AssetFolder, TakesTheFirstGameFolderAndSaysWhatItPassedOver) {
    TempDir t;
    const std::string game = (t.path / "game").string(), other = (t.path / "other").string();
    const std::string empty = (t.path / "empty").string(), missing = (t.path / "missing").string();
    fs::create_directories(fs::path(game) / "sprites");
    fs::create_directories(fs::path(other) / "fonts");
    fs::create_directories(empty);
    struct Case {
        const char* env;
        std::string beside, builtIn;
        std::string want;
        std::string message;  // empty: no message
    } cases[] = {
        {game.c_str(), other, other, game, ""},
        {"", game, other, game, ""},
        {nullptr, missing, other, other, ""},
        {nullptr, empty, other, other, ""},  // a folder without sprites or fonts is not the game's
        {missing.c_str(), game, other, game,
         "velmora: VELMORA_ASSETS=" + missing + " is not a folder; using the assets in " + game},
        {empty.c_str(), "", other, other,
         "velmora: VELMORA_ASSETS=" + empty + " holds neither sprites/ nor fonts/; using the assets in " +
             other},
        {nullptr, empty, missing, "",
         "velmora: no assets folder found (looked in " + empty + ", " + missing +
             "); sprites are drawn as plain shapes and sounds stay silent; set VELMORA_ASSETS=DIR"},
        {missing.c_str(), "", missing, "",
         "velmora: no assets folder found (looked in " + missing + ", " + missing +
             "); sprites are drawn as plain shapes and sounds stay silent; set VELMORA_ASSETS=DIR"},
    };
    for (const Case& c : cases) {
        std::string message = "stale";
        EXPECT_EQ(sdl::findAssetDir(c.env, c.beside, c.builtIn, message), c.want)
            << (c.env ? c.env : "(unset)") << " " << c.beside << " " << c.builtIn;
        EXPECT_EQ(message, c.message);
    }
}

// CRC-32 as PNG chunks use it.
uint32_t crc32(const unsigned char* p, size_t n) {
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

void put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
}

// A real PNG of w x h pixels, made by SDL_image.
std::string pngOf(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 30, 30, 255));
    std::vector<char> buf(1 << 16);
    SDL_RWops* rw = SDL_RWFromMem(buf.data(), static_cast<int>(buf.size()));
    EXPECT_EQ(IMG_SavePNG_RW(s, rw, 0), 0) << IMG_GetError();
    const auto n = static_cast<size_t>(SDL_RWtell(rw));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return std::string(buf.data(), n);
}

// `png` with its header claiming w x h pixels (and a header checksum that matches the claim).
std::string claiming(std::string png, uint32_t w, uint32_t h) {
    put32(png, 16, w);
    put32(png, 20, h);
    put32(png, 29, crc32(reinterpret_cast<const unsigned char*>(png.data()) + 12, 17));
    return png;
}

TEST(PngLoading, DecodesRealImagesAndRefusesBombsBeforeDecoding) {
    const std::string small = pngOf(3, 2);
    const std::string side = std::to_string(sdl::kMaxImageSide);
    struct Case {
        const char* what;
        std::string bytes;
        int w, h;             // the decoded size; 0: refused
        std::string because;  // part of the reason given
    } cases[] = {
        {"a real image", small, 3, 2, ""},
        {"the largest side taken", claiming(small, 1, static_cast<uint32_t>(sdl::kMaxImageSide)), 0, 0,
         "does not decode"},  // taken as to size, then its pixel data is short
        {"a 60000x60000 bomb", claiming(small, 60000, 60000), 0, 0,
         "claims 60000x60000 pixels, more than the " + side + "x" + side + " the game takes"},
        {"one side too long", claiming(small, 2, static_cast<uint32_t>(sdl::kMaxImageSide) + 1), 0, 0,
         "claims 2x" + std::to_string(sdl::kMaxImageSide + 1) + " pixels"},
        {"the largest claim", claiming(small, 0xffffffffu, 0xffffffffu), 0, 0,
         "claims 4294967295x4294967295"},
        {"no pixels", claiming(small, 0, 7), 0, 0, "claims 0x7 pixels"},
        {"text", "hello, this is not an image at all", 0, 0, "not a PNG image"},
        {"a bare signature", small.substr(0, 8), 0, 0, "not a PNG image"},
        {"cut after the header", small.substr(0, 40), 0, 0, "does not decode"},
    };
    for (const Case& c : cases) {
        std::string why;
        SDL_Surface* s =
            sdl::loadPng(SDL_RWFromConstMem(c.bytes.data(), static_cast<int>(c.bytes.size())), why);
        if (c.w) {
            ASSERT_NE(s, nullptr) << c.what << ": " << why;
            EXPECT_EQ(s->w, c.w) << c.what;
            EXPECT_EQ(s->h, c.h) << c.what;
            SDL_FreeSurface(s);
        } else {
            EXPECT_EQ(s, nullptr) << c.what;
            if (s) SDL_FreeSurface(s);
            EXPECT_NE(why.find(c.because), std::string::npos) << c.what << ": " << why;
        }
    }
    std::string why;
    EXPECT_EQ(sdl::loadPng(nullptr, why), nullptr);
    EXPECT_EQ(why, "not found or unreadable");
}

std::vector<uint8_t> fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FontLoading, ADamagedFontFallsBackToTheSystemCopy) {
    const std::string system = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fs::exists(system)) GTEST_SKIP() << system << " is not installed (tools/deps.sh installs it)";
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    const std::vector<uint8_t> ours = fileBytes(fs::path(VELMORA_ASSET_DIR) / "fonts/DejaVuSans.ttf");
    ASSERT_FALSE(ours.empty());
    const std::vector<uint8_t> theirs = fileBytes(system);
    std::vector<uint8_t> garbage(5000);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 7919 + 13);
    std::vector<uint8_t> zeroedTables = ours;  // the table directory wiped: a file that no longer parses
    std::fill(zeroedTables.begin() + 12, zeroedTables.begin() + 400, uint8_t{0});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string systemPath;
        const std::vector<uint8_t>* want;
        std::string message;
    } cases[] = {
        {"ours", ours, system, &ours, ""},
        {"garbage", garbage, system, &theirs, "velmora: font F is damaged; using " + system},
        {"cut short", std::vector<uint8_t>(ours.begin(), ours.begin() + 2000), system, &theirs,
         "velmora: font F is damaged; using " + system},
        {"tables wiped", zeroedTables, system, &theirs, "velmora: font F is damaged; using " + system},
        {"missing", {}, system, &theirs, "velmora: font F is missing or unreadable; using " + system},
        {"no system copy", garbage, "/nonexistent/DejaVuSans.ttf", nullptr,
         "velmora: font F is damaged and there is no system copy at /nonexistent/DejaVuSans.ttf: texts are "
         "not drawn"},
    };
    for (const Case& c : cases) {
        std::string message;
        const std::vector<uint8_t> got = sdl::chooseFont(c.bytes, "F", c.systemPath, message);
        if (c.want)
            EXPECT_TRUE(got == *c.want) << c.what << ": " << got.size() << " bytes";
        else
            EXPECT_TRUE(got.empty()) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
    }
    TTF_Quit();
}

TEST(NineSliceBorders, EachGoodLineCountsAndEachBadOneIsNumbered) {
    const std::string text =
        "# NAME LEFT BOTTOM RIGHT TOP\n"    // 1: a comment
        "panel 40 40 40 40\n"               // 2
        "\n"                                // 3: blank
        "button\t46  46 46 46   # round\n"  // 4: tabs, runs of spaces, words after the five
        "bar 1 2 3\n"                       // 5: a number short
        "knob 1 -2 3 4\n"                   // 6: negative
        "tab 1 2x 3 4\n"                    // 7: not a number
        "   \n"                             // 8: only spaces
        "card 8 9 10 11\r\n"                // 9: a Windows line end
        "last 0 0 0 0";                     // 10: no line end
    std::vector<int> bad;
    const auto borders = sdl::parseBorders(text, bad);
    const std::unordered_map<std::string, std::array<int, 4>> want = {{"panel", {40, 40, 40, 40}},
                                                                      {"button", {46, 46, 46, 46}},
                                                                      {"card", {8, 9, 10, 11}},
                                                                      {"last", {0, 0, 0, 0}}};
    EXPECT_EQ(borders, want);
    EXPECT_EQ(bad, (std::vector<int>{5, 6, 7, 8}));
    // The game's own file has no bad line.
    const std::vector<uint8_t> file = fileBytes(fs::path(VELMORA_ASSET_DIR) / "sprites/borders.txt");
    const std::string shipped(file.begin(), file.end());
    bad.clear();
    EXPECT_FALSE(sdl::parseBorders(shipped, bad).empty());
    EXPECT_TRUE(bad.empty());
}

}  // namespace
}  // namespace vel

#endif  // VELMORA_HAVE_SDL
