// World rendering state: sprites, sprite renderers, the camera and frame animations.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace vel {

// An image asset, known by name (the file is assets/sprites/NAME.png).
struct Sprite {
    std::string name;
    std::string file;  // relative to the asset folder
    // How many times the image repeats across and up one copy of a tiled renderer's texture: a small
    // tile drawn for a large texture. Renderers' tiling and offsets still count whole copies.
    Vec2 repeat{1, 1};
};

// The sprite registered under `name` (created on first use; never null for a non-empty name).
const Sprite* sprite(const std::string& name);
// The sprite `name`, whose image repeats `repeat` times in one copy of its texture.
const Sprite* tiledSprite(const std::string& name, Vec2 repeat);
// All sprites named so far.
std::vector<const Sprite*> allSprites();

// Draws a sprite centred on its entity, rotated with it.
class SpriteRenderer : public Component {
    VEL_COMPONENT(SpriteRenderer)
  public:
    const Sprite* sprite = nullptr;
    Color color;
    Vec2 size{1, 1};       // world units
    int sortingOrder = 0;  // higher draws later
    bool receiveShadows = false;
    // Material texture offset and tiling (the road scrolls its texture through the offset).
    Vec2 textureOffset{0, 0};
    Vec2 textureTiling{1, 1};
    void describe(Describer& d) override;
};

// Orthographic camera; the first active one in a scene is the main camera.
class Camera : public Component {
    VEL_COMPONENT(Camera)
  public:
    float orthographicSize = 5.333f;  // half the visible height in world units
    Color background{0.1f, 0.1f, 0.12f, 1};
    // Moves the drawn picture of the world by this many world units (a shake), and nothing else: the
    // camera's position and its screen conversions ignore it.
    Vec2 drawOffset{0, 0};
    // Screen pixels (origin lower-left) at depth 0 to a world point, z = 0.
    Vec3 screenToWorldPoint(Vec3 screen) const;
    // World point to screen pixels.
    Vec2 worldToScreenPoint(Vec3 world) const;
    void describe(Describer& d) override;
    // The scene's main camera, or null.
    static Camera* main();
};

// Plays a frame animation on the entity's sprite renderer; normalised time 1 = played through once.
class Animator : public Behaviour {
    VEL_COMPONENT(Animator)
  public:
    std::vector<const Sprite*> frames;
    float length = 1;  // seconds for one pass
    bool loop = false;
    float elapsed = 0;
    // Time of the current state on the first layer, in passes (1 = played through once).
    float normalizedTime() const { return length > 0 ? elapsed / length : 1.0f; }
    // Advances on scaled frame time and shows the current frame.
    void Update() override;
    void describe(Describer& d) override;
};

}  // namespace vel
