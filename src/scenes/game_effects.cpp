// The presentation of a run: its own entities (no tags, no bodies, nothing that takes a touch) and the
// component that moves them.
#include <string>

#include "game/car_spawner.h"
#include "game/run_effects.h"
#include "platform/entity.h"
#include "platform/render.h"
#include "scenes/common.h"
#include "scenes/ui_kit.h"

namespace vel {

namespace {

constexpr int kEffectsOrder = 8;  // above traffic, the player car and explosions

SpriteRenderer* effectSprite(Scene& s, const char* name, const char* spriteName, Vec2 size, Color c) {
    Entity* e = s.createEntity(name);
    auto* sr = e->addComponent<SpriteRenderer>();
    sr->sprite = sprite(spriteName);
    sr->size = size;
    sr->color = c;
    sr->sortingOrder = kEffectsOrder;
    e->SetActive(false);
    return sr;
}

Shadow* outline(Entity& e) {
    Shadow* sh = e.addComponent<Shadow>();
    sh->effectColor = {0, 0, 0, 0.75f};
    sh->effectDistance = {5, -5};
    return sh;
}

}  // namespace

void buildGameEffects(Scene& s) {
    using namespace ui;
    Entity* host = s.createEntity("RunEffects");
    auto* fx = host->addComponent<RunEffects>();
    fx->player = s.find("PlayerCar");
    fx->scoreLine = s.find("ScoreDetector");
    if (Entity* sp = s.find("CarSpawner")) fx->spawner = sp->getComponent<CarSpawner>();
    if (Entity* cam = s.find("Main Camera")) fx->camera = cam->getComponent<Camera>();
    fx->spark = effectSprite(s, "CrashSpark", "star", {1, 1}, Color{1, 1, 0.85f, 1});
    fx->hitRing = effectSprite(s, "HitRing", "shieldOrb", {2.6f, 2.6f}, Color{1, 0.2f, 0.15f, 0.8f});

    // Below the HUD's canvas: the pause and game-over panels cover these too.
    Entity* root = canvas(s, "EffectsCanvas", -1);
    Image* flash = image(s, "CrashFlash", root, "", kBottomLeft, {0, 0}, {0, 0}, Color{1, 1, 1, 0});
    layout(flash->entity(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
    flash->sprite = nullptr;
    flash->raycastTarget = false;
    flash->entity().SetActive(false);
    fx->flash = flash;

    Text* ready = text(s, "GetReadyText", root, "GET READY", 110, kCenter, {0, 330}, {1000, 150},
                       Color{1, 0.93f, 0.35f, 1});
    outline(ready->entity());
    ready->entity().SetActive(false);
    fx->getReady = ready;
    Text* count = text(s, "CountdownText", root, "", 220, kCenter, {0, 110}, {600, 260});
    outline(count->entity());
    count->entity().SetActive(false);
    fx->countdown = count;

    for (int i = 0; i < RunEffects::kPops; ++i) {
        Text* t = text(s, "ScorePop" + std::to_string(i), root, "", 76, kBottomLeft, {0, 0}, {360, 110});
        outline(t->entity());
        t->entity().SetActive(false);
        fx->pops[static_cast<size_t>(i)] = t;
    }
}

}  // namespace vel
