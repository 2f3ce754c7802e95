// The player's window: portrait, resizable, high-DPI aware, with the accelerated renderer (vsync where
// available), or the software one when no accelerated renderer starts or when the accelerated one is
// OpenGL drawn by the CPU.
#pragma once

#include <SDL.h>

#include <string>

namespace vel::sdl {

struct WindowOptions {
    int width = 0, height = 0;  // 0: a portrait window that fits the desktop
    bool fullscreen = false;
    bool vsync = true;
    // OpenGL drawn by the CPU is given up for the software renderer (unless SDL_RENDER_DRIVER names one).
    bool avoidCpuOpenGl = true;
    const char* title = "VELMORA";
    // Only the window now; openRenderer() makes its (accelerated) renderer later. A page does it so
    // to keep each of the two long starts in a task of its own.
    bool deferRenderer = false;
};

class Window {
  public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the window and its renderer; false with one line in `error` when there is no display.
    bool open(const WindowOptions& options, std::string& error);
    // The renderer put off by WindowOptions::deferRenderer: accelerated (with vsync where there is
    // one), else the software one; false with one line in `error` when neither starts.
    bool openRenderer(bool vsync, std::string& error);
    // In a page: makes the canvas's WebGL context ahead of openRenderer(), with what the window asks
    // for, so that the two long pieces of work can go to tasks of their own (the renderer then takes
    // the context as it is). Does nothing elsewhere, or once the context is made.
    void prepareContext();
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
    // The OpenGL renderer string of the accelerated renderer tried ("" when none was, or not OpenGL).
    const std::string& rasteriser() const { return rasteriser_; }
    // OpenGL would have been drawn by the CPU, so the window uses the software renderer instead.
    bool cpuComposed() const { return cpuComposed_; }

  private:
    void rendererReady();
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool vsync_ = false, software_ = false, cpuComposed_ = false;
    std::string rendererName_, rasteriser_;
};

}  // namespace vel::sdl
