// The daily road's part of the scene "game", built only for a daily run: the ghost car and the daily
// lines under the game-over panel (the day's best, the share line, its button and confirmation).
#include "engine/entity.h"
#include "game/daily_run.h"
#include "scenes/common.h"
#include "scenes/ui_kit.h"
#include "services/scene/render.h"
#include "state/daily_road.h"

namespace vel {

void buildDailyRun(Scene& s) {
    using namespace ui;
    if (DailyMode::runDate() == 0) return;
    auto* run = s.createEntity("DailyRun")->addComponent<DailyRun>();

    // The ghost: the player car's look, see-through and tinted the ghost's magenta, under the player car,
    // in a glowing dashed ring of that colour with a BEST tag ahead of it; no traffic car has a ring,
    // a tag or that colour, and the bright ring reads in grey too. None of them has a body or a
    // collider, so nothing of the run can meet the ghost.
    constexpr Color kGhost{1.0f, 0.30f, 0.86f, 1};
    Entity* ghost = s.createEntity("ghostCar");
    auto* r = ghost->addComponent<SpriteRenderer>();
    r->color = Color{1.0f, 0.62f, 0.95f, 0.45f};
    Entity* ring = s.createEntity("ghostRing");
    auto* rr = ring->addComponent<SpriteRenderer>();
    rr->sprite = sprite("ghostRing");
    rr->color = Color{1.0f, 0.70f, 0.96f, 1.0f};
    Entity* tag = s.createEntity("ghostTag");
    auto* tr = tag->addComponent<SpriteRenderer>();
    tr->sprite = sprite("ghostTag");
    tr->color = kGhost;
    if (const Entity* car = s.find("PlayerCar"))
        if (const auto* pr = car->getComponent<SpriteRenderer>()) {
            r->sprite = pr->sprite;
            r->size = pr->size;
            r->sortingOrder = pr->sortingOrder - 1;
            ghost->position = car->position;
            // The ring's sprite leaves an eighth of the car's width free on each side.
            rr->size = {pr->size.x * 160.0f / 128.0f, pr->size.y * 288.0f / 256.0f};
            rr->sortingOrder = pr->sortingOrder - 2;
            tr->size = {pr->size.x * 0.62f, pr->size.x * 0.62f * 56.0f / 128.0f};
            tr->sortingOrder = pr->sortingOrder - 1;
        }
    for (Entity* e : {ghost, ring, tag}) e->setActive(false);
    run->ghostCar = ghost;
    run->ghostRing = ring;
    run->ghostTag = tag;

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
