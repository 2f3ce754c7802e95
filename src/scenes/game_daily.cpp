// The daily road's part of the scene "game", built only for a daily run: the ghost car and the daily
// lines under the game-over panel (the day's best, the share line, its button and confirmation).
#include "engine/entity.h"
#include "game/daily_run.h"
#include "scenes/common.h"
#include "scenes/ui_kit.h"
#include "services/render.h"
#include "state/daily_road.h"

namespace vel {

void buildDailyRun(Scene& s) {
    using namespace ui;
    if (DailyMode::runDate() == 0) return;
    auto* run = s.createEntity("DailyRun")->addComponent<DailyRun>();

    // The ghost: the player car's look, see-through and a little cold, under the player car. It has no
    // body and no collider, so nothing of the run can meet it.
    Entity* ghost = s.createEntity("ghostCar");
    auto* r = ghost->addComponent<SpriteRenderer>();
    r->color = Color{0.75f, 0.92f, 1.0f, 0.5f};
    if (const Entity* car = s.find("PlayerCar"))
        if (const auto* pr = car->getComponent<SpriteRenderer>()) {
            r->sprite = pr->sprite;
            r->size = pr->size;
            r->sortingOrder = pr->sortingOrder - 1;
            ghost->position = car->position;
        }
    ghost->setActive(false);
    run->ghostCar = ghost;

    // Under the game-over panel's card, inside the panel (which is fitted to the safe area).
    Entity* over = s.find("GameOverPanel");
    if (!over) return;
    Image* card = image(s, "DailyCard", over, "panel", kCenter, {0, -765}, {900, 250}, kPanelDark);
    card->entity().rect.pivot = {0.5f, 0.5f};
    Entity* c = &card->entity();
    run->DailyCard = c;
    run->DailyBestText = text(s, "DailyBestText", c, "", 48, kCenter, {0, 75}, {860, 70});
    run->ShareLineText =
        text(s, "ShareLineText", c, "", 38, kCenter, {0, 5}, {860, 56}, Color{0.80f, 0.85f, 1.0f, 1});
    Button* share = button(s, "ShareButton", c, "SHARE", kCenter, {-240, -75}, {300, 90},
                           Color{0.72f, 0.18f, 0.62f, 1}, 42);
    onClick(share, run, "Share");
    run->ShareConfirmText =
        text(s, "ShareConfirmText", c, "", 28, kCenter, {165, -75}, {500, 60}, Color{0.6f, 1.0f, 0.6f, 1});
    run->ShareConfirmText->entity().setActive(false);
    c->setActive(false);
}

}  // namespace vel
