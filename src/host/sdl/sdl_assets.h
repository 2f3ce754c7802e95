// Finding the game's files (sprites/, sounds/, fonts/) through SDL_RWops, so a phone build can read them
// from its package the same way.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

namespace vel::sdl {

// The asset folder: $VELMORA_ASSETS, else assets/ beside the executable (the build tree links it there),
// else the installed data folder found from the executable, bin/../share/velmora (each only when it has
// sprites/ or fonts/ in it), else empty (names relative to the application's
// package, as on Android). A $VELMORA_ASSETS that is not used, and finding no folder at all, are each said
// once in one line.
const std::string& assetDir();
// The choice behind assetDir(), for any candidates: `env` ($VELMORA_ASSETS, may be null), the folder
// beside the executable and the installed one. `message` gets the one line to print (empty: none).
std::string findAssetDir(const char* env, const std::string& beside, const std::string& installed,
                         std::string& message);
// Opens `path` for reading when it is a regular file (or a link to one); null for anything else: a
// FIFO, a device or a directory is never opened for reading, so none can block or feed the game forever.
SDL_RWops* openRegularFile(const std::string& path);
// Opens `relative` (e.g. "sprites/road.png") for reading; null when it is not a regular file.
SDL_RWops* openAsset(const std::string& relative);
// True when the asset exists.
bool assetExists(const std::string& relative);
// Files that follow the rest: the asset folder's late.txt names them (one relative path a line; a
// page fetches them after its first frame and writes them into the folder). Until one is there it is
// pending, not missing: what needs it waits (a sound stays silent, a sprite is left out of the frame)
// instead of counting it missing for good. A NAME.png asked for stands for a listed NAME.webp.
bool assetPending(const std::string& relative);
// Some late files may have come (the page says so after writing them).
void noteAssetsArrived();
// The late files that came since the last call, once noteAssetsArrived() said so.
std::vector<std::string> assetsArrived();

// The largest image the game decodes, per side: a file claiming more is refused before decoding.
inline constexpr int kMaxImageSide = 8192;
class DecodeBudget;
// Decodes a PNG image (closing `rw`); null with one reason in `why` when it is missing, not a PNG,
// claims more than kMaxImageSide pixels on a side or more than is left of `budget` (its pixels are
// taken from it before decoding), or does not decode.
SDL_Surface* loadPng(SDL_RWops* rw, std::string& why, DecodeBudget* budget = nullptr);

}  // namespace vel::sdl
