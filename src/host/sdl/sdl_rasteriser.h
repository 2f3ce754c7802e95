// Telling whether OpenGL would be drawn by the CPU, where composing frames ourselves is far cheaper.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

namespace vel::sdl {

// True for the OpenGL renderer string of a rasteriser that runs on the CPU (Mesa's llvmpipe and
// softpipe, SwiftShader, the Direct3D WARP device behind Mesa's D3D12 driver, ...).
bool isCpuRasteriser(std::string_view glRenderer);

// The OpenGL renderer string of `renderer`'s context ("" for other renderers or when it cannot be read).
std::string glRendererString(SDL_Renderer* renderer);

// True when `window` is on an X server that offers no direct rendering (a virtual display such as Xvfb,
// a remote one): OpenGL there can only run on the CPU, so it need not even be tried. False when unsure.
bool lacksDirectRendering(SDL_Window* window);

}  // namespace vel::sdl
