// Decoded images and sounds are paid for before they are decoded: a PNG's pixels out of the sprites'
// budget, a sound's decoded length (read from its headers) out of the sounds'. Small generated files
// that claim more (a patched sample rate, a patched length, images whose sizes add up) are refused with a
// reason; the shipped sounds are measured right.
#ifdef VELMORA_HAVE_SDL

#include "host/sdl/decode_budget.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/sdl/sdl_assets.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& p) {
    std::string text(fs::file_size(p), '\0');
    std::ifstream(p, std::ios::binary).read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

SDL_RWops* memory(const std::string& bytes) {
    return SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
}

uint64_t claimed(const std::string& bytes, std::string& why, const sdl::SoundFormat& out = {}) {
    SDL_RWops* rw = memory(bytes);
    const uint64_t n = sdl::decodedSoundBytes(rw, out, why);
    if (rw) SDL_RWclose(rw);
    return n;
}

// The shipped sound with its identification header's sample rate replaced.
std::string withRate(std::string ogg, uint32_t rate) {
    const size_t id = ogg.find("\x01vorbis");
    for (int i = 0; i < 4; ++i) ogg[id + 12 + static_cast<size_t>(i)] = static_cast<char>(rate >> (8 * i));
    return ogg;  // the page's checksum is not checked by the measure (a decoder may; the claim is what
                 // counts)
}

// The shipped sound with its last page's granule position (its length in frames) replaced.
std::string withLength(std::string ogg, int64_t frames) {
    const size_t last = ogg.rfind("OggS");
    for (int i = 0; i < 8; ++i) ogg[last + 6 + static_cast<size_t>(i)] = static_cast<char>(frames >> (8 * i));
    return ogg;
}

// The pages of an Ogg file, each whole (as the file holds them, header and body).
std::vector<std::string> oggPages(const std::string& ogg) {
    std::vector<std::string> pages;
    for (size_t at = 0; at + 27 <= ogg.size();) {
        const auto segments = static_cast<unsigned char>(ogg[at + 26]);
        size_t length = 27 + segments;
        for (size_t i = 0; i < segments; ++i) length += static_cast<unsigned char>(ogg[at + 27 + i]);
        pages.push_back(ogg.substr(at, length));
        at += length;
    }
    return pages;
}

// Two sounds' streams interleaved page by page, as a file with a second track holds them: both
// first pages, then the rest in turn.
std::string interleaved(const std::string& a, const std::string& b) {
    const std::vector<std::string> pa = oggPages(a), pb = oggPages(b);
    std::string out = pa[0] + pb[0];
    for (size_t i = 1; i < std::max(pa.size(), pb.size()); ++i) {
        if (i < pa.size()) out += pa[i];
        if (i < pb.size()) out += pb[i];
    }
    return out;
}

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A WAV file: `frames` frames of silence, with the data chunk claiming `claimedData` bytes (0: the truth).
std::string wav(uint32_t rate, uint16_t channels, uint16_t bits, uint32_t frames, uint32_t claimedData = 0) {
    const uint32_t data = frames * channels * (bits / 8);
    std::string w = "RIFF....WAVEfmt ";
    auto put = [&w](uint64_t v, int n) {
        for (int i = 0; i < n; ++i) w += static_cast<char>(v >> (8 * i));
    };
    put(16, 4);
    put(1, 2);
    put(channels, 2);
    put(rate, 4);
    put(uint64_t{rate} * channels * bits / 8, 4);
    put(channels * bits / 8, 2);
    put(bits, 2);
    w += "data";
    put(claimedData ? claimedData : data, 4);
    w.append(data, '\0');
    return w;
}

TEST(SoundClaims, TheHeadersSayWhatASoundDecodesTo) {
    const std::string click = fileText(fs::path(VELMORA_ASSET_DIR) / "sounds/click.ogg");
    const std::string siren = fileText(fs::path(VELMORA_ASSET_DIR) / "sounds/siren.ogg");
    ASSERT_FALSE(click.empty());
    struct Case {
        const char* what;
        std::string bytes;
        uint64_t atLeast, atMost;  // 0, 0: refused
        const char* because;
    } cases[] = {
        // siren.ogg: 44100 frames at 22050 Hz, mono: 2 s, at 44.1 kHz stereo 16-bit 352800 bytes.
        {"a shipped sound", siren, 352800, 352800 + 64, ""},
        {"a second at 1 Hz", withRate(siren, 1), 0, 0, "claims 1 Hz"},
        {"an absurd rate", withRate(siren, 4000000000u), 0, 0, "claims 4000000000 Hz"},
        {"a low but real rate", withRate(siren, 8000), 44100ull * 44100 / 8000 * 4,
         44100ull * 44100 / 8000 * 4 + 64, ""},
        {"a patched length", withLength(click, int64_t{1} << 40), (uint64_t{1} << 40) * 8, UINT64_MAX, ""},
        {"no length", withLength(click, 0), 0, 0, "no length"},
        {"cut short", click.substr(0, click.size() - 10), 0, 0, "last page cannot be found"},
        // A chain: streams one after another, each with its own headers; the last page counts only the
        // last one (a long chain ending in a click would be paid for as the click).
        {"a chain of sounds", repeated(siren, 30) + click, 0, 0, "more than one stream"},
        {"the same sound twice", siren + siren, 0, 0, "more than one stream"},
        {"two streams interleaved", interleaved(siren, click), 0, 0, "more than one stream"},
        {"a page that is not one",
         [&] {
             std::string s = siren;
             s[s.find("OggS", 4)] = 'X';
             return s;
         }(),
         0, 0, "pages are damaged at byte"},
        {"a WAV file", wav(22050, 1, 16, 22050), 176400, 176400 + 64, ""},
        {"a WAV claiming more data than it holds", wav(44100, 2, 16, 100, 0x7fffffff), 400, 400 + 64, ""},
        {"a WAV at 1 Hz", wav(1, 1, 8, 1000), 0, 0, "claims 1 Hz"},
        {"a WAV of 200 channels", wav(44100, 200, 16, 10), 0, 0, "200 channels"},
        {"text", "this is not a sound, only words", 0, 0, "neither an Ogg Vorbis nor a WAV"},
        {"nothing", "", 0, 0, "empty"},
    };
    for (const Case& c : cases) {
        std::string why;
        const uint64_t n = claimed(c.bytes, why);
        if (c.atMost == 0) {
            EXPECT_EQ(n, 0u) << c.what;
            EXPECT_NE(why.find(c.because), std::string::npos) << c.what << ": " << why;
        } else {
            EXPECT_GE(n, c.atLeast) << c.what << ": " << why;
            EXPECT_LE(n, c.atMost) << c.what;
        }
    }
}

// A sound whose length claims less than its packets hold: the most it could decode to must fit too.
TEST(SoundClaims, ALengthThatClaimsLittleIsPaidForOnlyWhenItsPacketsFit) {
    const std::string siren = fileText(fs::path(VELMORA_ASSET_DIR) / "sounds/siren.ogg");
    const std::string liar = withLength(siren, 100);  // 2 s of packets claiming 100 frames
    std::string why;
    uint64_t atMost = 0;
    SDL_RWops* rw = memory(liar);
    EXPECT_LT(sdl::decodedSoundBytes(rw, {}, why, &atMost), 1000u);
    EXPECT_GE(atMost, 352800u) << "two seconds at 44.1 kHz stereo";
    struct Case {
        size_t limit;
        uint64_t taken;  // 0: refused
    } cases[] = {{size_t{1} << 20, 0}, {200000, 0}};
    cases[0].taken = sdl::decodedSoundBytes(rw, {}, why);
    for (const Case& c : cases) {
        sdl::DecodeBudget budget(c.limit);
        why.clear();
        EXPECT_EQ(sdl::takeForSound(budget, rw, {}, why), c.taken) << c.limit << ": " << why;
        EXPECT_EQ(budget.used(), c.taken) << c.limit;
        if (!c.taken) {
            EXPECT_NE(why.find("holds packets that would decode to"), std::string::npos) << why;
        }
    }
    SDL_RWclose(rw);
}

// What the estimate says is what the mixer decodes, for every shipped sound (within a frame or two),
// and what the mixer decodes is never more than the most the packets could decode to.
TEST(SoundClaims, TheShippedSoundsDecodeToWhatTheirHeadersSay) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024), 0) << Mix_GetError();
    uint64_t total = 0;
    for (const auto& f : fs::directory_iterator(fs::path(VELMORA_ASSET_DIR) / "sounds")) {
        const std::string bytes = fileText(f.path());
        std::string why;
        uint64_t atMost = 0;
        SDL_RWops* rw = memory(bytes);
        const uint64_t n = sdl::decodedSoundBytes(rw, {}, why, &atMost);
        SDL_RWclose(rw);
        Mix_Chunk* c = Mix_LoadWAV_RW(memory(bytes), 1);
        ASSERT_NE(c, nullptr) << f.path();
        EXPECT_GE(n, c->alen) << f.path();
        EXPECT_GE(atMost, n) << f.path();
        EXPECT_LE(atMost, 8 * n + 4096) << f.path() << ": no more than every block a long one";
        EXPECT_LE(n, c->alen + c->alen / 10000 + 64u) << f.path();  // a frame more per second at most
        total += c->alen;
        Mix_FreeChunk(c);
    }
    // The budget is a few times what the game's own sounds need, music included.
    EXPECT_GE(sdl::kSoundBudgetBytes, 3 * total);
    EXPECT_LE(sdl::kSoundBudgetBytes, 10 * total);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// A PNG of `w` x `h` transparent pixels: a few hundred bytes of file for megabytes of pixels.
std::string blankPng(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    std::vector<char> buf(size_t{8} << 20);
    SDL_RWops* rw = SDL_RWFromMem(buf.data(), static_cast<int>(buf.size()));
    IMG_SavePNG_RW(s, rw, 0);
    const auto n = static_cast<size_t>(SDL_RWtell(rw));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return std::string(buf.data(), n);
}

TEST(ImageBudget, ImagesArePaidForBeforeTheyDecodeAndWhatFailsIsGivenBack) {
    sdl::DecodeBudget budget(sdl::kImageBudgetBytes);
    const std::string big = blankPng(2048, 2048);  // 16 MiB of pixels each
    ASSERT_LT(big.size(), 200u * 1024);
    std::vector<SDL_Surface*> kept;
    std::string why;
    for (int i = 0; i < 4; ++i) {
        kept.push_back(sdl::loadPng(memory(big), why, &budget));
        ASSERT_NE(kept.back(), nullptr) << i << ": " << why;
    }
    EXPECT_EQ(budget.used(), sdl::kImageBudgetBytes);
    EXPECT_EQ(sdl::loadPng(memory(blankPng(1, 1)), why, &budget), nullptr);  // not one pixel more
    EXPECT_NE(why.find("would decode to 0.0 MB, more than the 0.0 MB left of the 67.1 MB"), std::string::npos)
        << why;
    budget.give(uint64_t{2048} * 2048 * 4);
    // A file that claims its size and then does not decode takes nothing.
    const std::string cut = big.substr(0, 60);
    EXPECT_EQ(sdl::loadPng(memory(cut), why, &budget), nullptr);
    EXPECT_EQ(budget.used(), sdl::kImageBudgetBytes - uint64_t{2048} * 2048 * 4);
    for (SDL_Surface* s : kept) SDL_FreeSurface(s);
}

// The shipped sprites fit a few times over: the budget is for them, not for any image at all.
TEST(ImageBudget, TheShippedSpritesFitAFewTimesOver) {
    sdl::DecodeBudget budget(sdl::kImageBudgetBytes);
    int images = 0;
    for (const auto& f : fs::directory_iterator(fs::path(VELMORA_ASSET_DIR) / "sprites")) {
        if (f.path().extension() != ".png") continue;
        std::string why;
        SDL_Surface* s = sdl::loadPng(memory(fileText(f.path())), why, &budget);
        ASSERT_NE(s, nullptr) << f.path() << ": " << why;
        SDL_FreeSurface(s);
        ++images;
    }
    ASSERT_GT(images, 0);
    EXPECT_GE(budget.limit(), 3 * budget.used());
    EXPECT_LE(budget.limit(), 10 * budget.used());
}

}  // namespace
}  // namespace vel

#endif  // VELMORA_HAVE_SDL
