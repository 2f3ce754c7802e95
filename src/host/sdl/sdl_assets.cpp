/*
 * Turns asset names into open SDL streams and PNG streams into surfaces. Names pass through
 * openAsset, which puts the folder chosen by assetDir in front and leaves the opening to
 * openRegularFile; assetExists, the late.txt reader and other loaders share that path, so they
 * agree on what is there. The folder and the late-file list are each worked out on first use and
 * kept for the life of the process. Names in that list leave it once their file can be opened,
 * either when assetPending asks for one or when assetsArrived scans after noteAssetsArrived.
 */
#include "host/sdl/sdl_assets.h"

#include <SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

#include "host/sdl/decode_budget.h"
#include "services/device/settings.h"

namespace vel::sdl {

std::string findAssetDir(const char* env, const std::string& beside, const std::string& installed,
                         std::string& message) {
    namespace fs = std::filesystem;
    // Passing an error code picks the overloads that do not throw: a path that cannot be examined
    // just counts as not a folder.
    std::error_code ec;
    message.clear();
    // A folder of the game's assets has its sprites or its fonts in it.
    auto gameFolder = [&](const std::string& d) {
        return !d.empty() &&
               (fs::is_directory(fs::path(d) / "sprites", ec) || fs::is_directory(fs::path(d) / "fonts", ec));
    };
    std::string refused;
    // A variable set to nothing is treated like an unset one. A refused folder does not end the
    // search; the reason is kept for the message.
    if (env && *env) {
        if (gameFolder(env)) return env;
        refused = "VELMORA_ASSETS=" + printablePath(env) +
                  (fs::is_directory(env, ec) ? " holds neither sprites/ nor fonts/" : " is not a folder");
    }
    std::string found;
    if (gameFolder(beside)) {
        found = beside;
    } else if (gameFolder(installed)) {
        found = installed;
    }
    if (!found.empty()) {
        if (!refused.empty())
            message = "velmora: " + refused + "; using the assets in " + printablePath(found);
        return found;
    }
    std::string looked = env && *env ? printablePath(env) : "";
    // Empty candidates are left out, so the list never shows a blank entry or a stray comma.
    for (const std::string& d : {beside, installed})
        if (!d.empty()) looked += (looked.empty() ? "" : ", ") + printablePath(d);
    message = "velmora: no assets folder found (looked in " + looked +
              "); sprites are drawn as plain shapes and sounds stay silent; set VELMORA_ASSETS=DIR";
    return {};
}

const std::string& assetDir() {
    // The lambda runs once, on the first call, so the message is printed at most once and a later
    // change of the environment has no effect.
    static const std::string dir = [] {
        // The build tree links assets/ beside the executable; an installed game keeps them in its data
        // folder, found from the executable (bin/../share/velmora), wherever the prefix is.
        std::string beside, installed;
        // SDL allocates this string, so it is copied into a path and then freed. On null both
        // candidates stay empty and only the environment can name a folder.
        if (char* base = SDL_GetBasePath()) {
            const std::filesystem::path exe(base);
            SDL_free(base);
            beside = (exe / "assets").string();
            installed = (exe / VELMORA_DATA_FROM_BIN).lexically_normal().string();
        }
        std::string message;
        std::string d = findAssetDir(SDL_getenv("VELMORA_ASSETS"), beside, installed, message);
#ifndef __ANDROID__
        // On a phone the package holds the assets and an empty folder is the normal case.
        if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
#endif
        return d;
    }();
    return dir;
}

SDL_RWops* openRegularFile(const std::string& path) {
#if defined(__ANDROID__)
    return SDL_RWFromFile(path.c_str(), "rb");  // the package's files, read through SDL
#else
    // Non-blocking: opening a FIFO would wait for a writer forever (a font that hangs the game).
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st = {};
    // The check is made on the open descriptor, not on the path, so it holds for the very file
    // that will be read. The non-blocking flag has done its work by then and is cleared for
    // ordinary reads.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return nullptr;
    }
    // From fdopen on, the FILE owns the descriptor; with SDL_TRUE, closing the stream closes the
    // FILE too. If no stream is made, the FILE is still ours to close.
    SDL_RWops* rw = SDL_RWFromFP(f, SDL_TRUE);
    if (!rw) std::fclose(f);
    return rw;
#endif
}

SDL_RWops* openAsset(const std::string& relative) {
    const std::string& dir = assetDir();
    return openRegularFile(dir.empty() ? relative : dir + "/" + relative);
}

bool assetExists(const std::string& relative) {
    SDL_RWops* rw = openAsset(relative);
    if (!rw) return false;
    SDL_RWclose(rw);
    return true;
}

namespace {
// The files of late.txt not seen in the folder yet (read once), and whether some may have come since.
struct LateFiles {
    bool read = false;
    std::set<std::string> waiting;
    bool arrivals = false;
};
LateFiles& lateFiles() {
    static LateFiles late;
    if (late.read) return late;
    // Set before reading, so a missing or unusable late.txt is not tried again: nothing is then
    // pending.
    late.read = true;
    SDL_RWops* rw = openAsset("late.txt");
    if (!rw) return late;
    const Sint64 size = SDL_RWsize(rw);
    // An unknown size, an empty file or one of 1 MiB (1048576 bytes) or more gives an empty text,
    // hence no names.
    std::string text(size > 0 && size < (1 << 20) ? static_cast<size_t>(size) : 0, '\0');
    if (!text.empty() && SDL_RWread(rw, text.data(), 1, text.size()) != text.size()) text.clear();
    SDL_RWclose(rw);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only files absent now are waited for. "a.ogg\r\nb.webp" yields "a.ogg" and "b.webp": the
        // carriage return is dropped and the last line needs no newline.
        if (!line.empty() && !assetExists(line)) late.waiting.insert(line);
        at = end + 1;
    }
    return late;
}
}  // namespace

bool assetPending(const std::string& relative) {
    LateFiles& late = lateFiles();
    if (late.waiting.empty()) return false;
    std::string name = relative;
    auto it = late.waiting.find(name);
    // A page's NAME.webp stands for the sprite's NAME.png.
    if (it == late.waiting.end() && name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
        it = late.waiting.find(name.replace(name.size() - 4, 4, ".webp"));
    if (it == late.waiting.end()) return false;
    if (!assetExists(*it)) return true;
    late.waiting.erase(it);
    return false;
}

void noteAssetsArrived() {
    lateFiles().arrivals = true;
}

std::vector<std::string> assetsArrived() {
    LateFiles& late = lateFiles();
    std::vector<std::string> came;
    if (!late.arrivals) return came;
    // Cleared before the scan: names still absent stay waiting, but are not looked for here again
    // until the next notice.
    late.arrivals = false;
    for (auto it = late.waiting.begin(); it != late.waiting.end();) {
        if (assetExists(*it)) {
            came.push_back(*it);
            it = late.waiting.erase(it);
        } else {
            ++it;
        }
    }
    return came;
}

SDL_Surface* loadPng(SDL_RWops* rw, std::string& why, DecodeBudget* budget) {
    if (!rw) {
        why = "not found or unreadable";
        return nullptr;
    }
    // The signature and the first chunk, which must be IHDR: the size is known before any decoding.
    unsigned char head[24] = {};
    const size_t got = SDL_RWread(rw, head, 1, sizeof head);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 8 signature bytes are followed by the chunk's 4-byte length, then its type at 12, the
    // width at 16 and the height at 20, which is why 24 bytes are enough.
    if (got != sizeof head || SDL_memcmp(head, kSignature, 8) != 0 || SDL_memcmp(head + 12, "IHDR", 4) != 0) {
        SDL_RWclose(rw);
        why = "not a PNG image";
        return nullptr;
    }
    // PNG stores numbers with the high byte first: 00 00 02 80 is 2 * 256 + 128 = 640.
    auto be32 = [&](int at) {
        return (static_cast<uint32_t>(head[at]) << 24) | (static_cast<uint32_t>(head[at + 1]) << 16) |
               (static_cast<uint32_t>(head[at + 2]) << 8) | static_cast<uint32_t>(head[at + 3]);
    };
    const uint32_t w = be32(16), h = be32(20);
    if (w == 0 || h == 0 || w > static_cast<uint32_t>(kMaxImageSide) ||
        h > static_cast<uint32_t>(kMaxImageSide)) {
        SDL_RWclose(rw);
        why = "claims " + std::to_string(w) + "x" + std::to_string(h) + " pixels, more than the " +
              std::to_string(kMaxImageSide) + "x" + std::to_string(kMaxImageSide) + " the game takes";
        return nullptr;
    }
    // Despite the name this counts bytes, four a pixel: 640x360 takes 921600 from the budget.
    const uint64_t pixels = uint64_t{w} * h * 4;
    if (budget && !budget->take(pixels, why)) {
        SDL_RWclose(rw);
        return nullptr;
    }
    // The decoder needs the signature again, so the 24 bytes read above are rewound. The 1 passed
    // to it makes it close the stream whether or not it succeeds, so no close follows.
    SDL_RWseek(rw, 0, RW_SEEK_SET);
    SDL_Surface* s = IMG_LoadTyped_RW(rw, 1, "PNG");
    if (!s) {
        why = std::string("does not decode (") + IMG_GetError() + ")";
        // Only a failed decode returns its bytes here; on success they stay taken while the caller
        // holds the surface.
        if (budget) budget->give(pixels);
    }
    return s;
}

}  // namespace vel::sdl
