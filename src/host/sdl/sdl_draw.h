// Draws the engine's state with an SDL renderer, generically over the model: world sprites through the
// main camera (sorting order, rotation, tint, scrolling texture offset and tiling), then the UI of every
// canvas in sibling order (images with fill, texts with shadows, buttons with press feedback, sliders,
// toggles, clipped scroll views), then the simulated ad while one covers the screen.
#pragma once

#include <SDL.h>

#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "host/sdl/letterbox.h"
#include "host/sdl/sdl_blit.h"
#include "host/sdl/sdl_text.h"
#include "host/sdl/sdl_textures.h"
#include "host/sdl/tick_blend.h"
#include "services/scene/ui_pointer.h"

namespace vel {
class Engine;
class Image;
class SpriteRenderer;
class Text;
class Shadow;
}  // namespace vel

namespace vel::sdl {

class Drawer {
  public:
    // Whether frames are composed by the Blitter (soft) or by the renderer: Auto composes for the
    // software renderer only.
    enum class Baking { Auto, On, Off };
    explicit Drawer(SDL_Renderer* renderer, Baking baking = Baking::Auto);

    // Draws one frame into the renderer's current target of `outW` x `outH` pixels (no present).
    void draw(Engine& engine, int outW, int outH);
    // A fingerprint of the frame draw() would draw now, found without drawing it: equal signatures
    // mean equal pixels, so an unchanged frame need not be drawn again.
    uint64_t signature(Engine& engine, int outW, int outH);
    // Seconds of sprite loading one signature() may spend (negative: no limit). Past it the frame is
    // incomplete: complete() is false until later signatures have loaded the rest.
    void setLoadBudget(double seconds) { loadBudget_ = seconds; }
    bool complete() const { return !budget_.deferred(); }
    // Makes the renderer ready for the first frame ahead of it (its shader programs are built on first
    // use, a long pause on a WebGL page), by drawing nothing visible into the back buffer: one kind of
    // draw per call, each a long piece of work of its own; true once every kind was drawn. Only before
    // anything was shown: the back buffer is left cleared.
    bool warmUp();
    // Keeps the world as it is now as the previous tick's (call before each tick the frame runs), and
    // sets how far the frames drawn from now on are from it towards the world as it then is (1, the
    // default: the world as it is). The UI is always drawn as it is.
    void keepTick(Engine& engine);
    void setBlend(float alpha) { alpha_ = alpha; }
    // Where the canvas sits in the output of the last frame.
    const Letterbox& letterbox() const { return lb_; }

    // What the last frame drew.
    struct Stats {
        int sprites = 0, images = 0, texts = 0;
    };
    const Stats& stats() const { return stats_; }
    TextCache& text() { return text_; }
    TextureCache& textures() { return textures_; }
    Blitter& blitter() { return blit_; }

    // Drawing helpers in canvas units (origin lower-left, y up), also used for the ad placeholder.
    void fillRect(const Rect& canvasRect, Color c);
    // A text line (or wrapped lines) centred vertically in `r`.
    void drawString(const std::string& s, const Rect& r, int fontSize, Color c, TextAlign align,
                    bool bold = true, const Shadow* shadow = nullptr);
    // A small line drawn at the bottom, over everything (empty: none).
    void setNotice(std::string text) { notice_ = std::move(text); }

  private:
    friend class UiDrawVisitor;
    void compose(Engine& engine, int outW, int outH);
    // Composed frames: bakes the pictures and texts of hidden UI (a panel, an effect waiting for its
    // moment) a little at a time, so that the frame that first shows them has nothing to make.
    void prepareHidden(const Scene& scene);
    void prepareHidden(Entity& e, const Rect& parentRect, bool hidden, UiVisitor& v);
    void drawWorld(Engine& engine);
    // Where the window is not 9:16, the bars beside the canvas show what lies behind it: the world
    // reaches into them (drawWorld), and so does a backdrop image that fills a root canvas.
    void drawBackdrop(const Scene& scene);
    void clipToWindow();
    // `pose`: where and how the sprite's entity is drawn (see drawnPose).
    void drawSprite(const SpriteRenderer& sr, Vec2 canvasCentre, float pixelsPerUnit, const Pose& pose);
    void drawTiled(const TexRef& tex, Color c, const SDL_FRect& dst, float rotation, Vec2 tiling,
                   Vec2 offset);
    // Draws `img` in `r` with the final colour `c` (its own colour already applied).
    void drawImage(const Image& img, const Rect& r, Color c);
    void drawSliced(const TextureCache::Entry& tex, const Rect& r, Color c);
    void drawAd(Engine& engine);
    void drawNotice();
    // A sprite by name (nine-sliced when it has borders), or a plain rectangle without its file.
    void drawShape(const char* spriteName, const Rect& r, Color c);
    void setClip(const Rect& canvasClip);

    SDL_Renderer* r_;
    std::string notice_;
    Blitter blit_;
    TextureCache textures_;
    TextCache text_;
    Letterbox lb_;
    Stats stats_;
    UiWalker walker_;
    SDL_Rect clip_{0, 0, 0, 0};
    double loadBudget_ = -1;
    int warmedKinds_ = 0;  // kinds of draw warmUp() has made so far
    LoadBudget budget_;
    LoadBudget prepareBudget_;
    const Scene* preparedScene_ = nullptr;
    int prepareRest_ = 0;  // frames before the hidden UI is looked over again

  public:
    // What one frame may spend preparing hidden UI (seconds).
    static constexpr double kPrepareSeconds = 0.001;
    // Frames between looks over hidden UI that had nothing left to make.
    static constexpr int kPrepareRestFrames = 15;

  private:
    struct Item {
        const SpriteRenderer* sr;
        int order;
        size_t index;
    };
    std::vector<Item> items_;  // reused every frame
    // The previous tick's poses of the world's drawn entities and camera, by object (slot, generation).
    // Entries are kept from tick to tick (no allocation per tick): one counts only when it was kept at
    // the last keepTick; the others are dropped once they outnumber the live ones.
    struct Kept {
        Pose pose;
        uint64_t tick = 0;
    };
    std::unordered_map<uint64_t, Kept> previous_;
    uint64_t keptTick_ = 0;
    float alpha_ = 1;
    Pose drawnPose(const Entity& e, Vec2 textureOffset) const;
    std::vector<SDL_Vertex> verts_;  // reused for geometry
};

}  // namespace vel::sdl
