/*
 * Composes one frame of the game into an SDL renderer: the camera background and sprites, a
 * backdrop for the letterbox bars, the UI tree, then the ad placeholder and a notice strip.
 * compose() sets that order, and both signature() and draw() run it, the former with the blitter
 * tracing, so the two go through the same drawing calls. Positions are in canvas units with y up
 * until lb_ turns them into window pixels with y down. Sprites and camera are drawn between the
 * pose saved by keepTick() and the current one. clip_ mirrors the blitter's clip, so code that
 * changes one must keep the other in step.
 */
#include "host/sdl/sdl_draw.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <string>

#include "engine/entity.h"
#include "host/sdl/ad_overlay.h"
#include "runtime/engine.h"
#include "services/scene/render.h"
#include "services/scene/ui.h"

namespace vel::sdl {

namespace {

Color mul(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Strict comparisons: rectangles that merely share an edge do not overlap, so {0, 0, 10, 10} and
// {10, 0, 10, 10} give false.
bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Degrees folded into [0, 360).
float fold(float deg) {
    // fmod keeps the sign of its input, so -90 stays -90 and becomes 270 on the next line. Angles
    // just below zero land near 360 (-0.005 gives 359.995), which is why callers test both ends
    // for "upright".
    float d = std::fmod(deg, 360.0f);
    return d < 0 ? d + 360.0f : d;
}

// The button's stock tints: pressed and disabled darken its image.
constexpr Color kPressedTint{0.784f, 0.784f, 0.784f, 1};
// Alpha is multiplied as well: an image at 0.8 opacity on a disabled button is drawn at 0.4.
constexpr Color kDisabledTint{0.784f, 0.784f, 0.784f, 0.5f};

}  // namespace

namespace {
// A failed query counts as not software, so automatic baking stays off in that case.
bool isSoftware(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}
}  // namespace

// Baking::On forces baking, while Auto turns it on just for a software renderer. Both caches ask
// blit_.soft() here, so blit_ must be declared before them in the class: members are initialised
// in declaration order, whatever the order of this list.
Drawer::Drawer(SDL_Renderer* renderer, Baking baking)
    : r_(renderer),
      blit_(renderer, baking == Baking::On || (baking == Baking::Auto && isSoftware(renderer))),
      textures_(renderer, blit_.soft()),
      text_(renderer, blit_.soft()) {
    // The two caches share one budget, so loading sprites and making texts draw on the same
    // allowance within a frame.
    textures_.setBudget(&budget_);
    text_.setBudget(&budget_);
    items_.reserve(256);
    verts_.reserve(512);
}

// Limits drawing to a canvas rectangle cut to the letterbox viewport. Edges are rounded outwards
// so partly covered pixels stay in: 10.4 to 20.2 becomes x = 10, width = 21 - 10 = 11. If nothing
// is left of the intersection, the size is clamped to 0 rather than going negative.
void Drawer::setClip(const Rect& canvasClip) {
    const Rect p = lb_.toPixelRect(canvasClip);
    const Rect v = lb_.viewport();
    const float x0 = std::max(p.x, v.x), y0 = std::max(p.y, v.y);
    const float x1 = std::min(p.x + p.width, v.x + v.width), y1 = std::min(p.y + p.height, v.y + v.height);
    SDL_Rect c{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), 0, 0};
    c.w = std::max(0, static_cast<int>(std::ceil(x1)) - c.x);
    c.h = std::max(0, static_cast<int>(std::ceil(y1)) - c.y);
    // Neighbouring UI nodes often share a clip, so an unchanged one is not sent again. This holds
    // only while clip_ matches what the blitter really has.
    if (c.x == clip_.x && c.y == clip_.y && c.w == clip_.w && c.h == clip_.h) return;
    clip_ = c;
    blit_.setClip(&clip_);
}

void Drawer::fillRect(const Rect& canvasRect, Color c) {
    const Rect p = lb_.toPixelRect(canvasRect);
    blit_.fill({p.x, p.y, p.width, p.height}, c);
}

// Asks the text cache for the whole wrapped block as one image, then places it in r: by align
// horizontally, centred vertically. A block larger than r overhangs it, since only the current
// clip cuts it.
void Drawer::drawString(const std::string& s, const Rect& r, int fontSize, Color c, TextAlign align,
                        bool bold, const Shadow* shadow) {
    if (s.empty() || c.a <= 0) return;
    // The text is made at its final pixel size instead of being scaled afterwards: size 40 at
    // scale 0.5 asks for 20 px. The wrap width is in pixels too, and at least 1.
    const int px = static_cast<int>(std::lround(static_cast<float>(fontSize) * lb_.scale));
    const int wrap = std::max(1, static_cast<int>(std::lround(r.width * lb_.scale)));
    const TextCache::Entry* e = text_.get(s, px, wrap, align, bold);
    // Without an entry nothing is drawn and the text is not counted.
    if (!e) return;
    const Rect p = lb_.toPixelRect(r);
    const float w = static_cast<float>(e->width), h = static_cast<float>(e->height);
    float x = align == TextAlign::Left    ? p.x
              : align == TextAlign::Right ? p.x + p.width - w
                                          : p.x + (p.width - w) * 0.5f;
    float y = p.y + (p.height - h) * 0.5f;
    // Whole pixels keep glyph edges sharp.
    x = std::round(x), y = std::round(y);
    // The shadow goes first so the text covers it, and it takes on the text's alpha so both fade
    // together. Its y distance is subtracted because it is given with y up while the window's y
    // points down. The enabled flag is not looked at here; the UI visitor passes null for a
    // disabled shadow.
    if (shadow) {
        Color sc = shadow->effectColor;
        sc.a *= c.a;
        const SDL_FRect d{x + std::round(shadow->effectDistance.x * lb_.scale),
                          y - std::round(shadow->effectDistance.y * lb_.scale), w, h};
        blit_.copy(e->ref(), nullptr, d, sc);
    }
    const SDL_FRect d{x, y, w, h};
    blit_.copy(e->ref(), nullptr, d, c);
    ++stats_.texts;
}

// ---- world ---------------------------------------------------------------------------------------

void Drawer::drawTiled(const TexRef& ref, Color col, const SDL_FRect& dst, float rotation, Vec2 tiling,
                       Vec2 offset) {
    // The sprite shows the range from offset to offset + tiling, counted in copies of the texture.
    // The sign of the tiling is dropped, and the lower bound keeps the divisions below away from
    // zero.
    const float tx = std::max(std::fabs(tiling.x), 1e-3f), ty = std::max(std::fabs(tiling.y), 1e-3f);
    const float angle = fold(rotation);
    if (angle < 0.01f || angle > 359.99f) {
        // Upright: whole copies of the texture shifted by the offset, clipped to the sprite's rectangle.
        const SDL_Rect saved = clip_;
        // The temporary clip is the sprite's rectangle cut to the clip in force, so whole copies
        // can be drawn without spilling past either.
        const float x0 = std::max(dst.x, static_cast<float>(saved.x));
        const float y0 = std::max(dst.y, static_cast<float>(saved.y));
        const float x1 = std::min(dst.x + dst.w, static_cast<float>(saved.x + saved.w));
        const float y1 = std::min(dst.y + dst.h, static_cast<float>(saved.y + saved.h));
        if (x1 <= x0 || y1 <= y0) return;
        SDL_Rect c{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), 0, 0};
        c.w = static_cast<int>(std::ceil(x1)) - c.x;
        c.h = static_cast<int>(std::ceil(y1)) - c.y;
        // Set on the blitter directly, leaving clip_ alone. The saved clip goes back after the
        // loops, so setClip() can go on comparing against clip_.
        blit_.setClip(&c);
        const float tileW = dst.w / tx, tileH = dst.h / ty;
        // With offset 0.25, tiling 2 and a width of 100, j runs over 0, 1 and 2: copies 50 wide
        // start at -12.5, 37.5 and 87.5 from the sprite's left edge, and the clip trims the outer
        // two.
        const int j0 = static_cast<int>(std::floor(offset.x)),
                  j1 = static_cast<int>(std::ceil(offset.x + tx));
        const int k0 = static_cast<int>(std::floor(offset.y)),
                  k1 = static_cast<int>(std::ceil(offset.y + ty));
        // At most 64 copies are drawn along each axis, which bounds the work for extreme tilings;
        // the rest of the sprite then stays uncovered.
        for (int k = k0; k < k1 && k < k0 + 64; ++k) {
            // Texture v grows upwards: copy k spans v' in [k, k+1]; its top edge sits at v =
            // (k+1-off)/tiling.
            const float top = dst.y + dst.h - (static_cast<float>(k + 1) - offset.y) / ty * dst.h;
            for (int j = j0; j < j1 && j < j0 + 64; ++j) {
                const float left = dst.x + (static_cast<float>(j) - offset.x) / tx * dst.w;
                const SDL_FRect d{left, top, tileW, tileH};
                blit_.copy(ref, nullptr, d, col);
            }
        }
        blit_.setClip(&saved);
        return;
    }
    if (blit_.soft()) {
        // Composed frames have no textured triangles: a turned road shows its texture once, unscrolled.
        blit_.copy(ref, nullptr, dst, col, 0, -rotation);
        return;
    }
    // Rotated: one textured quad per copy, with exact texture coordinates.
    const float cx = dst.x + dst.w * 0.5f, cy = dst.y + dst.h * 0.5f;
    const float rad = -rotation * std::numbers::pi_v<float> / 180.0f;  // screen y points down
    const float cs = std::cos(rad), sn = std::sin(rad);
    // Maps a point of the unrotated sprite to the window, turned about the sprite's centre.
    auto corner = [&](float u, float v) {  // u, v in [0,1], v up
        const float lx = (u - 0.5f) * dst.w, ly = (0.5f - v) * dst.h;
        return SDL_FPoint{cx + lx * cs - ly * sn, cy + lx * sn + ly * cs};
    };
    verts_.clear();
    const int j0 = static_cast<int>(std::floor(offset.x)), j1 = static_cast<int>(std::ceil(offset.x + tx));
    const int k0 = static_cast<int>(std::floor(offset.y)), k1 = static_cast<int>(std::ceil(offset.y + ty));
    for (int k = k0; k < k1 && k < k0 + 64; ++k) {
        // An axis-aligned clip cannot trim a turned sprite, so each copy is cut here to the
        // visible range before its corners are computed.
        const float va = std::max(static_cast<float>(k), offset.y),
                    vb = std::min(static_cast<float>(k + 1), offset.y + ty);
        for (int j = j0; j < j1 && j < j0 + 64; ++j) {
            const float ua = std::max(static_cast<float>(j), offset.x),
                        ub = std::min(static_cast<float>(j + 1), offset.x + tx);
            // Rounding at the ends of the range can leave a copy with no extent.
            if (ub <= ua || vb <= va) continue;
            // The q values are positions within the sprite, the s values within the texture. With
            // offset 0.25 and tiling 2, copy 0 covers 0.25 to 1: it fills the sprite from 0 to
            // 0.375 and samples the texture from 0.25 to 1.
            const float qu0 = (ua - offset.x) / tx, qu1 = (ub - offset.x) / tx;
            const float qv0 = (va - offset.y) / ty, qv1 = (vb - offset.y) / ty;
            const float su0 = ua - static_cast<float>(j), su1 = ub - static_cast<float>(j);
            // Flipped, because texture rows run downwards while v here grows upwards.
            const float sv0 = 1 - (va - static_cast<float>(k)), sv1 = 1 - (vb - static_cast<float>(k));
            // Vertices stay white because the tint is handed over once for the whole batch, in the
            // geometry() call.
            const SDL_Color white{255, 255, 255, 255};
            const SDL_Vertex a{corner(qu0, qv1), white, {su0, sv1}}, b{corner(qu1, qv1), white, {su1, sv1}};
            const SDL_Vertex c{corner(qu1, qv0), white, {su1, sv0}}, d{corner(qu0, qv0), white, {su0, sv0}};
            // Two triangles sharing the diagonal from a to c.
            verts_.insert(verts_.end(), {a, b, c, a, c, d});
        }
    }
    blit_.geometry(ref, verts_, col);
}

// Draws one sprite around its centre. ppu turns world units into canvas units and lb_.scale turns
// those into pixels; the sign of the size does not affect the extent, it only mirrors the picture
// further down.
void Drawer::drawSprite(const SpriteRenderer& sr, Vec2 canvasCentre, float ppu, const Pose& pose) {
    const Vec2 c = lb_.toPixels(canvasCentre);
    const float w = std::fabs(sr.size.x) * ppu * lb_.scale, h = std::fabs(sr.size.y) * ppu * lb_.scale;
    if (w < 0.01f || h < 0.01f || sr.color.a <= 0) return;
    // Cull what cannot touch the window (the world reaches into the letterbox bars), whatever its
    // rotation.
    const float radius = 0.5f * std::sqrt(w * w + h * h);
    const Rect v{0, 0, static_cast<float>(lb_.outW), static_cast<float>(lb_.outH)};
    if (c.x + radius < v.x || c.x - radius > v.x + v.width || c.y + radius < v.y ||
        c.y - radius > v.y + v.height)
        return;
    const SDL_FRect dst{c.x - w * 0.5f, c.y - h * 0.5f, w, h};
    const float rotation = pose.rotation;
    const TextureCache::Entry& tex = textures_.get(sr.sprite);
    ++stats_.sprites;
    if (!tex.loaded()) {
        // No art: a tinted box of the sprite's size keeps the world readable.
        blit_.copy(blit_.white(), nullptr, dst, sr.color, 0, -rotation);
        return;
    }
    const Vec2 rep = sr.sprite->repeat;
    const Vec2 offset = pose.textureOffset;
    // Any tiling, scroll or repeat leaves the single-copy path. Both tiling and offset are
    // multiplied by repeat: with a repeat of 4, a scroll of 0.5 moves the picture by 2 tiles.
    if (sr.textureTiling != Vec2{1, 1} || offset != Vec2{0, 0} || rep != Vec2{1, 1}) {
        // A small tile standing for a larger texture: count in copies of the tile.
        drawTiled(tex.ref(), sr.color, dst, rotation,
                  {sr.textureTiling.x * rep.x, sr.textureTiling.y * rep.y},
                  {offset.x * rep.x, offset.y * rep.y});
        return;
    }
    int flip = SDL_FLIP_NONE;
    if (sr.size.x < 0) flip |= SDL_FLIP_HORIZONTAL;
    if (sr.size.y < 0) flip |= SDL_FLIP_VERTICAL;
    // Picks the cheapest way to draw the angle, with a tolerance of 0.01 degrees. In the half-turn
    // case the XOR toggles both flips, so a sprite already mirrored horizontally ends up flipped
    // vertically only, which is the same picture turned by 180 degrees.
    const float a = fold(rotation);
    if (a < 0.01f || a > 359.99f) {
        blit_.copy(tex.ref(), nullptr, dst, sr.color, flip);
    } else if (std::fabs(a - 180.0f) < 0.01f) {
        // Half a turn is a flip both ways: far cheaper than a rotation in the software renderer.
        blit_.copy(tex.ref(), nullptr, dst, sr.color, flip ^ (SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL));
    } else {
        blit_.copy(tex.ref(), nullptr, dst, sr.color, flip, -rotation);
    }
}

// Draws nothing at all, not even the background, without both a scene and a main camera.
void Drawer::drawWorld(Engine& engine) {
    Scene* scene = engine.scene();
    Camera* cam = Camera::main();
    if (!scene || !cam) return;
    clipToWindow();
    // Covers the letterbox bars too, since sprites may reach into them.
    blit_.fill({0, 0, static_cast<float>(lb_.outW), static_cast<float>(lb_.outH)}, cam->background);
    items_.clear();
    const auto& comps = scene->components();
    for (size_t i = 0; i < comps.size(); ++i) {
        auto* sr = componentCast<const SpriteRenderer>(comps[i]);
        if (!sr || sr->destroyed() || !sr->sprite || !sr->isActiveAndEnabled()) continue;
        // Sprites under a canvas are not part of the world pass, and entities about to be
        // destroyed are left out.
        if (sr->entity().destroyPending() || canvasOf(sr->entity())) continue;
        items_.push_back({sr, sr->sortingOrder, i});
    }
    // std::sort is not stable, so the component index breaks ties. Without it, overlapping sprites
    // of equal order could swap places between frames.
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        return a.order != b.order ? a.order < b.order : a.index < b.index;
    });
    // The camera shows 2 * orthographicSize world units over the canvas height.
    const float ppu = Letterbox::kCanvasH / (2.0f * std::max(cam->orthographicSize, 1e-3f));
    // The camera is blended with the same alpha as the sprites; otherwise a sprite moving along
    // with it would jitter. drawOffset is added after the blend and takes effect at once.
    const Vec3 cp = drawnPose(cam->entity(), {}).position + Vec3{cam->drawOffset.x, cam->drawOffset.y, 0};
    for (const Item& it : items_) {
        const Pose pose = drawnPose(it.sr->entity(), it.sr->textureOffset);
        const Vec3 p = pose.position;
        drawSprite(*it.sr,
                   {(p.x - cp.x) * ppu + Letterbox::kCanvasW * 0.5f,
                    (p.y - cp.y) * ppu + Letterbox::kCanvasH * 0.5f},
                   ppu, pose);
    }
    // Back to the canvas area, because the world was drawn with the whole window open.
    setClip({0, 0, Letterbox::kCanvasW, Letterbox::kCanvasH});
}

namespace {
// Slot in the high half, generation in the low half, so slot 3 with generation 2 is
// 0x0000000300000002. An object of another generation in the same slot does not pick up the former
// one's saved pose.
uint64_t objectKey(const Object& o) {
    return (static_cast<uint64_t>(o.objectSlot()) << 32) | o.objectGeneration();
}
Pose poseOf(const Entity& e, Vec2 textureOffset) {
    return {e.position, e.rotation, textureOffset, e.placements};
}
}  // namespace

// Gives the pose to show between the last kept tick and now, without changing the entity. At alpha
// 1 or above the current pose is used as it is.
Pose Drawer::drawnPose(const Entity& e, Vec2 textureOffset) const {
    const Pose now = poseOf(e, textureOffset);
    if (alpha_ >= 1) return now;
    const auto it = previous_.find(objectKey(e));
    // An entry from an older tick is ignored: a sprite that was disabled at the last keepTick()
    // must not slide in from wherever it was before that.
    const bool kept = it != previous_.end() && it->second.tick == keptTick_;
    return blendPose(kept ? &it->second.pose : nullptr, now, alpha_);
}

// Saves the poses that drawnPose() blends from. It has to run before the entities move: called
// afterwards, both ends of the blend would be equal and motion would show in whole steps.
void Drawer::keepTick(Engine& engine) {
    const uint64_t tick = ++keptTick_;
    size_t live = 0;
    const auto keep = [&](const Entity& e, Vec2 textureOffset) {
        previous_[objectKey(e)] = {poseOf(e, textureOffset), tick};
        ++live;
    };
    if (Scene* scene = engine.scene()) {
        if (const Camera* cam = Camera::main()) keep(cam->entity(), {});
        for (Component* c : scene->components()) {
            const auto* sr = componentCast<const SpriteRenderer>(c);
            if (!sr || sr->destroyed() || !sr->isActiveAndEnabled() || canvasOf(sr->entity())) continue;
            keep(sr->entity(), sr->textureOffset);
        }
    }
    // Entries of vanished objects are harmless because their tick is old, so they are swept out
    // only once they pile up. With 100 poses kept this tick, that happens above 264 entries.
    if (previous_.size() > 2 * live + 64)
        std::erase_if(previous_, [tick](const auto& kv) { return kv.second.tick != tick; });
}

// Opens the whole window, bars included, which setClip() cannot do because it cuts to the
// viewport. Callers return to the canvas with setClip() when done.
void Drawer::clipToWindow() {
    clip_ = {0, 0, lb_.outW, lb_.outH};
    blit_.setClip(&clip_);
}

// Fills the bars with the game's own background picture. It takes the active root canvas with the
// lowest sortingOrder, the earlier one on a tie, and uses its first active child if that is an
// image stretched over the entire canvas. It is drawn over the world and before the UI, which then
// puts its own copy on top.
void Drawer::drawBackdrop(const Scene& scene) {
    if (lb_.x < 0.5f && lb_.y < 0.5f) return;  // no bars
    const Entity* root = nullptr;
    int order = 0;
    for (const Entity* e : scene.entities()) {
        if (e->destroyPending() || e->parent() || !e->activeSelf()) continue;
        const Canvas* c = e->getComponent<Canvas>();
        if (c && (!root || c->sortingOrder < order)) root = e, order = c->sortingOrder;
    }
    if (!root) return;
    const Entity* first = nullptr;
    for (const Entity* k : root->children())
        if (k->activeSelf() && !k->destroyPending()) {
            first = k;
            break;
        }
    const Image* img = first ? first->getComponent<Image>() : nullptr;
    const RectTransform& r = first ? first->rect : RectTransform{};
    // Anchors from 0 to 1 with no size delta and no shift mean the rectangle equals its parent's.
    // Anything smaller would not line up with the enlarged copy.
    const bool fills = r.anchorMin == Vec2{0, 0} && r.anchorMax == Vec2{1, 1} && r.sizeDelta == Vec2{0, 0} &&
                       r.anchoredPosition == Vec2{0, 0};
    if (!img || !img->enabled || !img->sprite || !fills || img->color.a <= 0) return;
    const TextureCache::Entry& tex = textures_.get(img->sprite);
    if (!tex.loaded()) return;
    // The canvas-sized picture, scaled about its centre until it covers the window.
    const float k = std::max(static_cast<float>(lb_.outW) / Letterbox::kCanvasW,
                             static_cast<float>(lb_.outH) / Letterbox::kCanvasH);
    // Taking the larger ratio covers the window and crops the excess. In a window twice as wide as
    // the canvas and just as high, k is 2 and half a canvas height is cut off at both top and
    // bottom.
    const float w = Letterbox::kCanvasW * k, h = Letterbox::kCanvasH * k;
    clipToWindow();
    blit_.copy(tex.ref(), nullptr,
               {(static_cast<float>(lb_.outW) - w) * 0.5f, (static_cast<float>(lb_.outH) - h) * 0.5f, w, h},
               img->color);
    setClip({0, 0, Letterbox::kCanvasW, Letterbox::kCanvasH});
}

// ---- UI ------------------------------------------------------------------------------------------

void Drawer::drawImage(const Image& img, const Rect& rect, Color c) {
    if (c.a <= 0 || rect.width <= 0 || rect.height <= 0) return;
    const TextureCache::Entry* tex = img.sprite ? &textures_.get(img.sprite) : nullptr;
    // An image whose art is not loaded is drawn like one without a sprite, as a plain rectangle in
    // its colour.
    if (tex && !tex->loaded()) tex = nullptr;
    Rect r = rect;
    if (tex && img.preserveAspect && tex->width > 0 && tex->height > 0) {
        // Shrinks the longer side and centres the result: a square texture in a 200 by 100
        // rectangle becomes 100 wide and moves 50 to the right.
        const float aspect = static_cast<float>(tex->width) / static_cast<float>(tex->height);
        if (r.width / r.height > aspect) {
            const float w = r.height * aspect;
            r.x += (r.width - w) * 0.5f, r.width = w;
        } else {
            const float h = r.width / aspect;
            r.y += (r.height - h) * 0.5f, r.height = h;
        }
    }
    const float fill = img.fillMethod == FillMethod::None ? 1.0f : img.fillAmount();
    if (fill <= 0) return;
    ++stats_.images;
    const Rect p = lb_.toPixelRect(r);
    const SDL_FRect d{p.x, p.y, p.width, p.height};
    SDL_FRect keep{0, 0, d.w, d.h};  // the part a fill amount leaves, relative to d
    // A partial fill crops the picture instead of squeezing it: d stays the full rectangle and
    // keep marks what remains. Radial fills cannot be described by a rectangle, so they are
    // finished here, with the white texture when there is no art.
    if (fill < 1) {
        if (img.fillMethod == FillMethod::Horizontal) {
            keep.w = d.w * fill;  // from the left
        } else if (img.fillMethod == FillMethod::Vertical) {
            keep.h = d.h * fill;  // from the bottom
            keep.y = d.h - keep.h;
        } else if (img.fillMethod == FillMethod::Radial) {
            blit_.copyRadial(tex ? tex->ref() : blit_.white(), d, c, fill);
            return;
        }
    }
    if (!tex) {
        // Converts the kept part back to canvas units for fillRect(). keep.y is measured from the
        // top, so the gap below it becomes the canvas offset; for a vertical fill that gap is 0
        // and the bar stands on the bottom edge.
        const Rect kept{r.x + keep.x / lb_.scale, r.y + (d.h - keep.y - keep.h) / lb_.scale,
                        keep.w / lb_.scale, keep.h / lb_.scale};
        fillRect(kept, c);
        return;
    }
    // Slicing applies to full images without a fixed aspect; in the other cases the texture is
    // drawn in one piece.
    if (tex->sliced() && fill >= 1 && !img.preserveAspect) {
        drawSliced(*tex, r, c);
        return;
    }
    blit_.copy(tex->ref(), nullptr, d, c, 0, 0, fill < 1 ? &keep : nullptr);
}

// Draws a bordered texture as a 3 by 3 grid whose corners are not stretched. The border array is
// read as left, bottom, right, top.
void Drawer::drawSliced(const TextureCache::Entry& tex, const Rect& r, Color c) {
    // Corners keep their size (one texel per canvas unit), shrunk only when the rectangle is too small.
    const float l = static_cast<float>(tex.border[0]), b = static_cast<float>(tex.border[1]);
    const float rt = static_cast<float>(tex.border[2]), t = static_cast<float>(tex.border[3]);
    float k = 1;
    // One factor serves both axes so corners keep their proportions. Borders of 30 + 30 in a width
    // of 40 give 2/3, so each takes 20 and the middle column vanishes.
    if (l + rt > r.width) k = std::min(k, r.width / (l + rt));
    if (b + t > r.height) k = std::min(k, r.height / (b + t));
    const Rect p = lb_.toPixelRect(r);
    const float s = k * lb_.scale;
    // Whole-pixel seams, so the nine pieces meet without gaps.
    const float xs[4] = {std::round(p.x), std::round(p.x + l * s), std::round(p.x + p.width - rt * s),
                         std::round(p.x + p.width)};
    const float ys[4] = {std::round(p.y), std::round(p.y + t * s), std::round(p.y + p.height - b * s),
                         std::round(p.y + p.height)};
    const int us[4] = {0, tex.border[0], tex.width - tex.border[2], tex.width};
    // Rows run from the top down in both the texture and the window, so the top border comes
    // first.
    const int vs[4] = {0, tex.border[3], tex.height - tex.border[1], tex.height};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const SDL_Rect src{us[col], vs[row], us[col + 1] - us[col], vs[row + 1] - vs[row]};
            const SDL_FRect dst{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
            // A border of 0 or a collapsed middle leaves a piece with no area.
            if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) continue;
            blit_.copy(tex.ref(), &src, dst, c);
        }
    }
}

// Draws UI entities as the walker reaches them. Within an entity the image comes first, then
// slider, toggle and text, so a label lies on top of its button. The result of enter() tells
// whether to go on to the children.
class UiDrawVisitor : public UiVisitor {
  public:
    explicit UiDrawVisitor(Drawer& d) : d_(d) {}

    bool enter(const UiNode& n) override {
        if (n.clip.width <= 0 || n.clip.height <= 0) return false;  // children lie inside the same clip
        Entity& e = *n.entity;
        // A node outside its clip draws nothing but still lets its children be visited, since they
        // may lie inside.
        const bool visible = overlaps(n.rect, n.clip);
        if (visible) d_.setClip(n.clip);
        const Shadow* shadow = e.getComponent<Shadow>();
        const Text* text = e.getComponent<Text>();
        if (text && !text->enabled) text = nullptr;
        if (const Image* img = e.getComponent<Image>(); img && img->enabled && visible) {
            Color t{1, 1, 1, 1};
            if (const Button* b = e.getComponent<Button>()) {
                if (!b->interactable)
                    t = kDisabledTint;
                else if (b->pressed)
                    t = kPressedTint;
            }
            // An entity with an enabled text gives its shadow to the text alone, not to the image
            // behind it as well.
            if (shadow && shadow->enabled && !text) {
                Rect s = n.rect;
                // Added here, not subtracted as in drawString(), because these are still canvas
                // units with y up.
                s.x += shadow->effectDistance.x, s.y += shadow->effectDistance.y;
                Color sc = shadow->effectColor;
                sc.a *= img->color.a * t.a;
                d_.drawImage(*img, s, sc);
            }
            d_.drawImage(*img, n.rect, mul(img->color, t));
        }
        if (const Slider* sl = e.getComponent<Slider>(); sl && sl->enabled && visible) {
            d_.fillRect(n.rect, sl->backgroundColor);
            Rect f = n.rect;
            // The bar grows from the left edge; the clamp keeps it inside the slider.
            f.width *= std::clamp(sl->normalizedValue(), 0.0f, 1.0f);
            if (f.width > 0) d_.fillRect(f, sl->fillColor);
        }
        if (const Toggle* tg = e.getComponent<Toggle>(); tg && tg->enabled && visible)
            drawToggle(*tg, n.rect);
        if (text && visible) {
            const Shadow* s = shadow && shadow->enabled ? shadow : nullptr;
            d_.drawString(text->text, n.rect, text->fontSize, text->color, text->align, text->bold, s);
        }
        return true;
    }

  private:
    // A toggle without art of its own: a box, and a tick while on when its checkmark draws nothing.
    void drawToggle(const Toggle& tg, const Rect& r) {
        const Entity& e = tg.entity();
        if (!e.getComponent<Image>()) {
            // The inner box is inset by 8% on each side, hence 84%: a side of 100 leaves a frame 8
            // wide around 84.
            const float side = std::min(r.width, r.height) * 0.8f;
            const Rect box{r.x + (r.width - side) * 0.5f, r.y + (r.height - side) * 0.5f, side, side};
            d_.fillRect(box, Color{0.85f, 0.9f, 1, 1});
            d_.fillRect({box.x + side * 0.08f, box.y + side * 0.08f, side * 0.84f, side * 0.84f},
                        Color{0.1f, 0.12f, 0.2f, 1});
        }
        const Entity* mark = tg.checkmark.get();
        const bool markDraws = mark && (mark->getComponent<Image>() || mark->getComponent<Text>());
        if (tg.isOn && !markDraws) {
            const float side = std::min(r.width, r.height);
            d_.drawString("\xE2\x9C\x93",
                          {r.x + (r.width - side) * 0.5f, r.y + (r.height - side) * 0.5f, side, side},
                          static_cast<int>(side * 0.75f), Color{0.2f, 1, 0.4f, 1}, TextAlign::Center);
        }
    }
    Drawer& d_;
};

// ---- the ad placeholder --------------------------------------------------------------------------

void Drawer::drawShape(const char* spriteName, const Rect& r, Color c) {
    const TextureCache::Entry& tex = textures_.get(sprite(spriteName));
    if (!tex.loaded()) {
        fillRect(r, c);
    } else if (tex.sliced()) {
        drawSliced(tex, r, c);
    } else {
        const Rect p = lb_.toPixelRect(r);
        blit_.copy(tex.ref(), nullptr, {p.x, p.y, p.width, p.height}, c);
    }
}

// Covers everything composed so far while an ad is showing, so it must run after the UI walk.
void Drawer::drawAd(Engine& engine) {
    SimulatedAdService* ad = AdOverlay::showing(engine);
    if (!ad) return;
    // The whole window, bars included: the game behind an ad shows nowhere.
    clipToWindow();
    blit_.fill({0, 0, static_cast<float>(lb_.outW), static_cast<float>(lb_.outH)},
               Color{0.04f, 0.05f, 0.09f, 1});
    setClip({0, 0, Letterbox::kCanvasW, Letterbox::kCanvasH});
    const Color dim{0.7f, 0.75f, 0.9f, 1};
    drawString("ADVERTISEMENT", {0, 1560, 1080, 120}, 72, Color{1, 1, 1, 1}, TextAlign::Center);
    drawString("Simulated ad \xE2\x80\x94 " + ad->showingPlacement(), {0, 1470, 1080, 70}, 40, dim,
               TextAlign::Center);
    drawShape("panel", {90, 520, 900, 880}, Color{0.10f, 0.13f, 0.24f, 1});
    // Rounded up, so 2.1 seconds left shows 3 and "finished" appears only once nothing remains.
    const int secs = static_cast<int>(std::ceil(std::max(0.0, ad->remaining())));
    drawString(std::to_string(secs), {90, 820, 900, 400}, 300, Color{1, 0.92f, 0.02f, 1}, TextAlign::Center);
    drawString(secs > 0 ? "seconds left" : "finished", {90, 690, 900, 90}, 48, dim, TextAlign::Center);
    // The buttons take their rectangles from AdOverlay, so changing those constants moves the
    // drawing with them.
    drawShape("button", AdOverlay::kSkip, Color{0.10f, 0.75f, 1.0f, 1});
    drawString("SKIP", AdOverlay::kSkip, 64, Color{1, 1, 1, 1}, TextAlign::Center);
    drawShape("button", AdOverlay::kClose, Color{0.25f, 0.28f, 0.4f, 1});
    drawString("\xE2\x9C\x95", AdOverlay::kClose, 80, Color{1, 1, 1, 1}, TextAlign::Center);
}

void Drawer::drawNotice() {
    if (notice_.empty()) return;
    // The UI walk leaves the clip of the last visible node behind, which could cut off the strip.
    setClip({0, 0, Letterbox::kCanvasW, Letterbox::kCanvasH});
    const Rect strip{0, 0, Letterbox::kCanvasW, 64};
    fillRect(strip, Color{0, 0, 0, 0.6f});
    drawString(notice_, strip, 30, Color{1, 0.85f, 0.6f, 1}, TextAlign::Center, false);
}

// ---- the frame -----------------------------------------------------------------------------------

bool Drawer::warmUp() {
    // Does one kind of draw per call and returns true when all are done, so the caller repeats it
    // and the cost is spread out. warmedKinds_ holds the progress: 0 is the plain fill, 1 to 3
    // pick a texture kind, and the fourth call returns true.
    if (blit_.soft()) return true;
    // One draw of each kind the frames use: plain fills, and textures in the formats texts and sprites
    // come in (ARGB, decoded RGBA), blended, and opaque sprites copied as they are.
    struct Kind {
        Uint32 format;
        SDL_BlendMode blend;
    };
    constexpr Kind kTextures[] = {{SDL_PIXELFORMAT_ARGB8888, SDL_BLENDMODE_BLEND},
                                  {SDL_PIXELFORMAT_ABGR8888, SDL_BLENDMODE_BLEND},
                                  {SDL_PIXELFORMAT_ABGR8888, SDL_BLENDMODE_NONE}};
    constexpr int kKinds = 1 + static_cast<int>(std::size(kTextures));
    const SDL_Rect dot{0, 0, 1, 1};
    const Kind* kind = warmedKinds_ > 0 ? &kTextures[warmedKinds_ - 1] : nullptr;
    if (!kind) {
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
        SDL_RenderFillRect(r_, &dot);
    } else if (SDL_Texture* t = SDL_CreateTexture(r_, kind->format, SDL_TEXTUREACCESS_STATIC, 1, 1)) {
        const Uint32 clear = 0;
        SDL_UpdateTexture(t, nullptr, &clear, 4);
        SDL_SetTextureBlendMode(t, kind->blend);
        SDL_RenderCopy(r_, t, nullptr, &dot);
        // SDL may queue draws, so the copy is pushed out while its texture still exists.
        SDL_RenderFlush(r_);
        SDL_DestroyTexture(t);
    }
    // Counted even if the texture could not be created; otherwise a caller waiting for true would
    // never get it.
    ++warmedKinds_;
    // Wipes the test pixel from the target.
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
    SDL_RenderFlush(r_);
    return warmedKinds_ >= kKinds;
}

// Composes the frame with tracing on and returns the value the blitter gathered from it. Loading
// is limited by loadBudget_ here, unlike in draw().
uint64_t Drawer::signature(Engine& engine, int outW, int outH) {
    budget_.begin(loadBudget_);
    blit_.setTracing(true);
    compose(engine, outW, outH);
    blit_.setTracing(false);
    return blit_.signature();
}

void Drawer::draw(Engine& engine, int outW, int outH) {
    budget_.begin(-1);  // what signature() left out is loaded now
    compose(engine, outW, outH);
    // Runs after the frame is composed, as it relies on the letterbox that compose() has set.
    if (Scene* scene = engine.scene()) prepareHidden(*scene);
    text_.endFrame();
    blit_.endFrame();
}

// Puts hidden UI through the normal drawing code in the blitter's preparing mode, so its textures,
// texts and baked images can be made before it is first shown.
void Drawer::prepareHidden(const Scene& scene) {
    // Never past half the baked images' budget: what is shown comes first.
    if (!blit_.soft() || blit_.bakedBytes() > blit_.budgetBytes() / 2) return;
    // Once a look over the hidden UI finds nothing to make, the next one waits a few frames (a new
    // scene is looked over at once): the walk itself costs every frame it runs.
    if (&scene != preparedScene_) {
        preparedScene_ = &scene;
        prepareRest_ = 0;
    }
    if (prepareRest_ > 0) {
        --prepareRest_;
        return;
    }
    // The visitor's draws count as usual, so the figures of the visible frame are put back at the
    // end.
    const Stats shown = stats_;
    prepareBudget_.begin(kPrepareSeconds);
    // Both caches and the blitter work against a separate budget during the walk. All three must
    // be switched back afterwards, or the next frame's loads would be charged to prepareBudget_.
    textures_.setBudget(&prepareBudget_);
    text_.setBudget(&prepareBudget_);
    blit_.setPreparing(&prepareBudget_);
    UiDrawVisitor v(*this);
    for (Entity* e : scene.entities())
        if (!e->destroyPending() && !e->parent() && e->getComponent<Canvas>())
            prepareHidden(*e, {0, 0, Letterbox::kCanvasW, Letterbox::kCanvasH}, false, v);
    blit_.setPreparing(nullptr);
    textures_.setBudget(&budget_);
    text_.setBudget(&budget_);
    stats_ = shown;
    // Rests only if nothing was made and nothing was put off; work left over for lack of time is
    // taken up on the next frame.
    if (prepareBudget_.loads() == 0 && !prepareBudget_.deferred()) prepareRest_ = kPrepareRestFrames;
}

void Drawer::prepareHidden(Entity& e, const Rect& parentRect, bool hidden, UiVisitor& v) {
    if (e.destroyPending()) return;
    // Inherited downwards: one inactive ancestor hides the whole branch.
    hidden = hidden || !e.activeSelf();
    const Canvas* c = e.getComponent<Canvas>();
    const Rect rect =
        c ? Rect{0, 0, c->referenceResolution.x, c->referenceResolution.y} : childRect(parentRect, e);
    // Scroll views are left out: their content is placed by the scroll position, and clipped.
    if (e.getComponent<ScrollRect>()) return;
    // Visible nodes were already drawn by compose(). The result of enter() is ignored, so children
    // are always looked at, with the whole canvas as their clip.
    if (hidden) v.enter({&e, rect, {0, 0, Letterbox::kCanvasW, Letterbox::kCanvasH}});
    for (Entity* k : e.children()) prepareHidden(*k, rect, hidden, v);
}

void Drawer::compose(Engine& engine, int outW, int outH) {
    // Must come first: all conversions from canvas units to pixels below depend on it.
    lb_ = Letterbox::fit(outW, outH);
    stats_ = {};
    // The world's first act is to fill the whole window with the camera's opaque background.
    const Camera* cam = engine.scene() ? Camera::main() : nullptr;
    // The last argument has to match what drawWorld() does: it is true only with a scene, a main
    // camera and an opaque background, when the first fill hides everything beneath it.
    blit_.begin(outW, outH, Color::black(), cam && cam->background.a >= 1);
    // An impossible clip makes the next setClip() go through, even if the last frame ended with
    // the same rectangle.
    clip_ = {-1, -1, -1, -1};
    setClip({0, 0, Letterbox::kCanvasW, Letterbox::kCanvasH});
    if (Scene* scene = engine.scene()) {
        drawWorld(engine);
        drawBackdrop(*scene);
        UiDrawVisitor v(*this);
        walker_.walk(*scene, v);
    }
    // Drawn without a scene as well, and the notice comes last so that it stays readable over an
    // ad.
    drawAd(engine);
    drawNotice();
    blit_.setClip(nullptr);
    clip_ = {-1, -1, -1, -1};
    blit_.end();
}

}  // namespace vel::sdl
