// The player's window: portrait, resizable, high-DPI aware, with the accelerated renderer (vsync where
// available) or the software one when no accelerated renderer starts.
#pragma once

#include <SDL.h>

#include <string>

namespace vel::sdl {

struct WindowOptions {
    int width = 0, height = 0;  // 0: a portrait window that fits the desktop
    bool fullscreen = false;
    bool vsync = true;
    const char* title = "VELMORA";
};

class Window {
  public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the window and its renderer; false with one line in `error` when there is no display.
    bool open(const WindowOptions& options, std::string& error);
    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    // Drawable size in pixels (larger than the window's size in points on high-DPI screens).
    void outputSize(int& w, int& h) const;
    void toggleFullscreen();
    bool vsync() const { return vsync_; }
    bool software() const { return software_; }
    // The display's refresh rate in Hz (0 when unknown).
    int refreshRate() const;
    const std::string& rendererName() const { return rendererName_; }

  private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool vsync_ = false, software_ = false;
    std::string rendererName_;
};

}  // namespace vel::sdl
