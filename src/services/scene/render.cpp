/*
 * Sprites are kept in one table by name, so equal names give the same pointer and that pointer
 * stays valid for the process. An Animator advances its own clock and puts one of those pointers
 * into the SpriteRenderer on its entity, which holds what is to be drawn. Camera converts between
 * pixels and world units from its position, its orthographicSize and the current Screen, with one
 * scale for both axes.
 */
#include "services/scene/render.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "engine/core.h"
#include "engine/entity.h"
#include "services/current.h"
#include "services/device/screen.h"
#include "services/scene/asset_table.h"

namespace vel {
namespace {
AssetTable<Sprite>& spriteTable() {
    static AssetTable<Sprite> t("sprites", ".png");
    return t;
}
}  // namespace

const Sprite* sprite(const std::string& name) {
    return spriteTable().get(name);
}

const Sprite* tiledSprite(const std::string& name, Vec2 repeat) {
    Sprite* s = spriteTable().get(name);
    // The sprite is shared, so the repeat applies to every user of this name and the latest call
    // wins. Each axis is raised to at least 1: a request of (0.5, 4) is stored as (1, 4).
    if (s) s->repeat = {std::max(repeat.x, 1.0f), std::max(repeat.y, 1.0f)};
    return s;
}

std::vector<const Sprite*> allSprites() {
    return spriteTable().all();
}

void SpriteRenderer::describe(Describer& d) {
    d.field("sprite", sprite);
    d.field("color", color);
    d.field("size", size);
    d.field("sortingOrder", sortingOrder);
    d.field("receiveShadows", receiveShadows);
    d.field("textureOffset", textureOffset);
}

Camera* Camera::main() {
    if (!Core::exists()) return nullptr;
    // Asked for every frame (drawing, touch steering): the last answer is kept while it still holds
    // instead of scanning every component of the scene. A handle, so a camera gone with its scene or
    // its engine reads as missing.
    static Handle<Camera> last;
    Core& e = core();
    // The kept camera must still be alive, in the scene now loaded and active; failing any of
    // these, the scene is searched again.
    if (Camera* c = last.get();
        c && !c->destroyed() && c->entity().scene() == e.scene() && c->entity().activeInHierarchy())
        return c;
    Camera* found = e.findComponent<Camera>();
    last = found;
    return found;
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
    const Screen* lent = Current<Screen>::get();
    const Screen& sc = lent ? *lent : *detail::discard<Screen>();
    const float h = sc.height > 0 ? static_cast<float>(sc.height) : 1.0f;
    // With orthographicSize 5.333 on a 1080x1920 screen a pixel is 10.666 / 1920, about 0.00556
    // units, so the right edge, 540 pixels from the centre, lies about 3 units from the camera.
    const float unitsPerPixel = 2.0f * orthographicSize / h;
    const Vec3 cam = entity().position;
    return {cam.x + (screen.x - static_cast<float>(sc.width) * 0.5f) * unitsPerPixel,
            cam.y + (screen.y - h * 0.5f) * unitsPerPixel, 0};
}

Vec2 Camera::worldToScreenPoint(Vec3 world) const {
    const Screen* lent = Current<Screen>::get();
    const Screen& sc = lent ? *lent : *detail::discard<Screen>();
    const float h = sc.height > 0 ? static_cast<float>(sc.height) : 1.0f;
    // The inverse of the scale in screenToWorldPoint, so the two undo each other for x and y.
    // orthographicSize is the divisor here and must not be 0.
    const float pixelsPerUnit = h / (2.0f * orthographicSize);
    const Vec3 cam = entity().position;
    return {(world.x - cam.x) * pixelsPerUnit + static_cast<float>(sc.width) * 0.5f,
            (world.y - cam.y) * pixelsPerUnit + h * 0.5f};
}

void Camera::describe(Describer& d) {
    d.field("orthographicSize", orthographicSize);
    d.field("background", background);
}

void Animator::Update() {
    elapsed += core().time.deltaTime;
    // The remainder is kept so that a loop doesn't lose time: at length 1, an elapsed of 2.3
    // becomes 0.3. Without loop the clock runs on past length, which lets normalizedTime exceed 1.
    if (loop && length > 0 && elapsed > length) elapsed = std::fmod(elapsed, length);
    if (frames.empty()) return;
    const float t = std::clamp(normalizedTime(), 0.0f, 1.0f);
    // With 4 frames, t = 0.5 picks index 2. t = 1 gives 4, one past the end, and is pulled back to
    // the last frame, where a finished animation stays.
    size_t i = static_cast<size_t>(t * static_cast<float>(frames.size()));
    if (i >= frames.size()) i = frames.size() - 1;
    if (auto* r = entity().getComponent<SpriteRenderer>()) r->sprite = frames[i];
}

void Animator::describe(Describer& d) {
    d.field("length", length);
    d.field("elapsed", elapsed);
    d.field("loop", loop);
}

}  // namespace vel
