// Finding the game's files (sprites/, sounds/, fonts/) through SDL_RWops, so a phone build can read them
// from its package the same way.
#pragma once

#include <SDL.h>

#include <string>

namespace vel::sdl {

// The asset folder: $VELMORA_ASSETS, else assets/ beside the executable, else the source tree's assets/,
// else empty (names relative to the application's package, as on Android).
const std::string& assetDir();
// Opens `relative` (e.g. "sprites/road.png") for reading; null when it does not exist.
SDL_RWops* openAsset(const std::string& relative);
// True when the asset exists.
bool assetExists(const std::string& relative);

}  // namespace vel::sdl
