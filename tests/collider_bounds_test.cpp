// Every solid collider of a car lies a few percent inside the body painted on its sprite, measured in the
// PNG files the game loads; a pickup's collider covers all of its painted disc, so it is picked up as
// soon as it looks touched. A crash the player cannot see is read as unfair.
#ifdef VELMORA_HAVE_SDL

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/entity.h"
#include "game/player_control.h"
#include "game/tags.h"
#include "game_scene_test.h"
#include "must.h"
#include "services/physics/physics.h"
#include "services/scene/render.h"
#include "state/car_catalogue.h"

namespace vel {
namespace {

// A rectangle in world units, centred on the sprite.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
};

// The painted body of a sprite drawn `size` world units large: columns painted (alpha >= 128) in at
// least half of the painted rows, and rows painted in at least half of those columns. Mirrors and wheels
// stick out for a few rows only and the soft shadow is fainter, so neither counts.
Box paintedBody(const std::string& file, Vec2 size) {
    SDL_Surface* raw = IMG_Load(file.c_str());
    if (!raw) throw std::runtime_error("cannot read " + file + ": " + IMG_GetError());
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) throw std::runtime_error("cannot convert " + file);
    const int w = s->w, h = s->h;
    auto painted = [s](int x, int y) {
        return static_cast<const Uint8*>(s->pixels)[y * s->pitch + x * 4 + 3] >= 128;
    };
    std::vector<int> rows;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (painted(x, y)) {
                rows.push_back(y);
                break;
            }
    std::vector<int> cols;
    for (int x = 0; x < w; ++x) {
        int n = 0;
        for (int y : rows) n += painted(x, y);
        if (n * 2 >= static_cast<int>(rows.size()) && n > 0) cols.push_back(x);
    }
    int top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        int n = 0;
        for (int x : cols) n += painted(x, y);
        if (n * 2 >= static_cast<int>(cols.size()) && n > 0)
            top = std::min(top, y), bottom = std::max(bottom, y);
    }
    SDL_FreeSurface(s);
    if (cols.empty() || bottom < 0) throw std::runtime_error(file + " has no painted body");
    // Texel edges to world units; texture rows run top down, world y up.
    const float ux = size.x / static_cast<float>(w), uy = size.y / static_cast<float>(h);
    Box b;
    b.x0 = (static_cast<float>(cols.front()) - static_cast<float>(w) / 2) * ux;
    b.x1 = (static_cast<float>(cols.back() + 1) - static_cast<float>(w) / 2) * ux;
    b.y0 = (static_cast<float>(h) / 2 - static_cast<float>(bottom + 1)) * uy;
    b.y1 = (static_cast<float>(h) / 2 - static_cast<float>(top)) * uy;
    return b;
}

std::string spriteFile(const Sprite& s) {
    return std::string(VELMORA_ASSET_DIR) + "/sprites/" + s.name + ".png";
}

// The box a solid collider touches with: its size plus the physics skin on every side.
Box touching(const BoxCollider2D& c) {
    const float hx = c.size.x / 2 + kBoxSkin, hy = c.size.y / 2 + kBoxSkin;
    return {c.offset.x - hx, c.offset.y - hy, c.offset.x + hx, c.offset.y + hy};
}

const BoxCollider2D& solidBox(const Entity& e) {
    for (const auto& comp : e.components())
        if (const auto* c = dynamic_cast<const BoxCollider2D*>(comp.get()); c && !c->isTrigger) return *c;
    throw std::runtime_error("no solid box on " + e.name);
}

class ColliderBounds : public testing_support::GameSceneTest {};

// Inside each body by at least 2 % of its size on each axis, and not so far inside that cars visibly
// overlap before they crash: at least 90 % of the smallest body the collider serves.
void expectInside(const Box& collider, const std::vector<std::pair<std::string, Box>>& bodies) {
    float minW = 1e9f, minH = 1e9f;
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        EXPECT_GE(collider.x0, body.x0 + 0.01f * body.width());
        EXPECT_LE(collider.x1, body.x1 - 0.01f * body.width());
        EXPECT_GE(collider.y0, body.y0 + 0.01f * body.height());
        EXPECT_LE(collider.y1, body.y1 - 0.01f * body.height());
        minW = std::min(minW, body.width());
        minH = std::min(minH, body.height());
    }
    EXPECT_GE(collider.width(), 0.9f * minW);
    EXPECT_GE(collider.height(), 0.9f * minH);
}

TEST_F(ColliderBounds, PlayerCarInsideEveryCarItCanBe) {
    Entity* car = testing_support::must(engine().scene()->find("PlayerCar"), "PlayerCar");
    auto* pc = testing_support::must(car->getComponent<PlayerControl>(), "PlayerControl");
    const Vec2 size = testing_support::must(car->getComponent<SpriteRenderer>(), "SpriteRenderer")->size;
    std::vector<std::pair<std::string, Box>> bodies;
    for (int i = 0; i < kCarCount; ++i) {
        const Sprite* s = testing_support::must(pc->spriteAt(i), "car sprite");
        bodies.emplace_back(s->name, paintedBody(spriteFile(*s), size));
    }
    expectInside(touching(solidBox(*car)), bodies);
}

TEST_F(ColliderBounds, EveryTrafficCarInsideItsSprite) {
    Scene& sc = *engine().scene();
    const char* templates[] = {"traffic_red",   "traffic_yellow", "traffic_green",
                               "traffic_white", "traffic_purple", "traffic_orange",
                               "traffic_cyan",  "police",         "ambulance"};
    for (const char* name : templates) {
        SCOPED_TRACE(name);
        Entity* e = testing_support::must(sc.instantiate(sc.findTemplate(name), {0, 0, 0}, 0), name);
        ASSERT_TRUE(tags::isTraffic(e->tag));
        const auto* r = testing_support::must(e->getComponent<SpriteRenderer>(), "SpriteRenderer");
        const Sprite* s = testing_support::must(r->sprite, "sprite");
        expectInside(touching(solidBox(*e)), {{s->name, paintedBody(spriteFile(*s), r->size)}});
    }
}

TEST_F(ColliderBounds, PickupsAreTakenAsSoonAsTheyLookTouched) {
    Scene& sc = *engine().scene();
    for (std::string_view tag : {tags::pick2x, tags::pick3x, tags::pickshield, tags::pickrocket}) {
        const std::string name(tag);
        SCOPED_TRACE(name);
        Entity* e = testing_support::must(sc.instantiate(sc.findTemplate(name), {0, 0, 0}, 0), name.c_str());
        const auto* r = testing_support::must(e->getComponent<SpriteRenderer>(), "SpriteRenderer");
        const auto* c = testing_support::must(e->getComponent<CircleCollider2D>(), "CircleCollider2D");
        const Box body = paintedBody(spriteFile(*testing_support::must(r->sprite, "sprite")), r->size);
        EXPECT_GE(c->radius, std::max(body.width(), body.height()) / 2);
    }
}

}  // namespace
}  // namespace vel

#endif  // VELMORA_HAVE_SDL
