// The presentation of a run: its own entities (no tags, no bodies, nothing that takes a touch) and the
// component that moves them.
#include <string>

#include "engine/entity.h"
#include "game/car_spawner.h"
#include "game/run_effects.h"
#include "game/run_haptics.h"
#include "scenes/common.h"
#include "scenes/ui_kit.h"
#include "services/scene/render.h"

namespace vel {

namespace {

// A picture that takes no touch: these lie over the HUD's buttons.
Image* mark(Scene& s, const char* name, Entity* parent, const char* spriteName, Vec2 size, Color c) {
    Image* img = ui::image(s, name, parent, spriteName ? spriteName : "", ui::kBottomLeft, {0, 0}, size, c);
    if (!spriteName) img->sprite = nullptr;
    img->raycastTarget = false;
    img->entity().setActive(false);
    return img;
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
    host->addComponent<RunHaptics>();
    fx->player = s.find("PlayerCar");
    fx->scoreLine = s.find("ScoreDetector");
    if (Entity* sp = s.find("CarSpawner")) fx->spawner = sp->getComponent<CarSpawner>();
    if (Entity* cam = s.find("Main Camera")) fx->camera = cam->getComponent<Camera>();
    fx->pausedPanel = s.find("PausedPanel");
    fx->gameOverPanel = s.find("GameOverPanel");
    // Below the HUD's canvas: the pause and game-over panels cover these. The ring on the car that hit
    // and the spark where the cars met play on behind the game-over panel, never over its buttons.
    Entity* root = canvas(s, "EffectsCanvas", -1);
    fx->hitRing = mark(s, "HitRing", root, "shieldOrb", {470, 470}, Color{1, 0.2f, 0.15f, 0.8f});
    fx->spark = mark(s, "CrashSpark", root, "spark", {180, 180}, Color{1, 1, 1, 1});

    Text* ready = text(s, "GetReadyText", root, "GET READY", 110, kCenter, {0, 330}, {1000, 150},
                       Color{1, 0.93f, 0.35f, 1});
    outline(ready->entity());
    ready->entity().setActive(false);
    fx->getReady = ready;
    Text* count = text(s, "CountdownText", root, "", 220, kCenter, {0, 110}, {600, 260});
    outline(count->entity());
    count->entity().setActive(false);
    fx->countdown = count;

    for (int i = 0; i < RunEffects::kPops; ++i) {
        Text* t = text(s, "ScorePop" + std::to_string(i), root, "", 76, kBottomLeft, {0, 0}, {520, 110});
        outline(t->entity());
        t->entity().setActive(false);
        fx->pops[static_cast<size_t>(i)] = t;
    }

    // The crash's flash (or, for less motion, its red glow) washes over the road and the crash's own
    // pieces, but never over the HUD: the game-over panel arrives above it.
    Entity* impact = canvas(s, "ImpactCanvas", -1);
    Image* flash = mark(s, "CrashFlash", impact, nullptr, {0, 0}, Color{1, 1, 1, 0});
    layout(flash->entity(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
    fx->flash = flash;
}

}  // namespace vel
