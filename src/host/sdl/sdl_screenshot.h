// PNG screenshots of what the renderer drew in the window.
#pragma once

#include <SDL.h>

#include <string>

#include "host/sdl/letterbox.h"

namespace vel::sdl {

// Reads the renderer's whole output (`lb` gives its size) and writes it as a PNG; false with a reason in
// `error`.
bool saveScreenshot(SDL_Renderer* renderer, const Letterbox& lb, const std::string& file, std::string& error);

}  // namespace vel::sdl
