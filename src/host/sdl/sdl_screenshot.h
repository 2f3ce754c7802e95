// PNG screenshots of the canvas area of what the renderer drew.
#pragma once

#include <SDL.h>

#include <string>

#include "host/sdl/letterbox.h"

namespace vel::sdl {

// Reads the canvas part of the renderer's output and writes it as a PNG; false with a reason in `error`.
bool saveScreenshot(SDL_Renderer* renderer, const Letterbox& lb, const std::string& file, std::string& error);

}  // namespace vel::sdl
