#include "game/daily_run.h"

#include "runtime/engine.h"
#include "services/device/settings.h"
#include "services/store/store.h"
#include "state/daily_board.h"
#include "state/game_data.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {

// The two escapes are the UTF-8 bytes of the middle dot, so the text does not depend on the source
// file's encoding.
std::string dailyShareLine(DayStamp day, int32_t score) {
    return "VELMORA DAILY " + formatDayStamp(day) + " \xC2\xB7 " + std::to_string(score);
}

GhostTrack loadDailyGhost(DayStamp day) {
    Store& store = engine().store;
    std::string bytes, what;
    const Store::FileRead r = store.readFile(kGhostFileName, kMaxGhostFileBytes, bytes, what);
    if (r == Store::FileRead::kMissing) return {};
    GhostTrack g;
    if (r == Store::FileRead::kFailed || !decodeGhost(bytes, g, what)) {
        engine().log.line("velmora: the ghost file " + quotedPath(store.filePath(kGhostFileName)) + " " +
                          (r == Store::FileRead::kFailed ? what : "is not usable (" + what + ")") +
                          "; the run has no ghost");
        return {};
    }
    // The ghost is the best run's: one of another score is not (a kill between the writes of the save
    // and of the ghost leaves the one a run ahead of the other).
    if (g.day != day || g.score != dailyBest(day)) return {};
    return g;
}

void saveDailyGhost(const GhostTrack& track) {
    engine().store.putFile(kGhostFileName, encodeGhost(track));
}

void DailyRun::Start() {
    if (Scene* s = engine().scene()) player_ = s->find("PlayerCar");
    day_ = DailyMode::runDate();
    track_.day = day_;
    proof_.begin(day_);
    // A race drives the ghost it was started with; any other daily run the day's best.
    const GhostTrack* race = raceGhost(day_);
    ghost_ = race ? *race : loadDailyGhost(day_);
    MoveGhost();
}

void DailyRun::Update() {
    const float dt = engine().time.deltaTime;
    if (!finished_) {
        proof_.tick(engine());
        // The crash ends the run: its score is final from that moment on.
        if (!GameData::isPlayerAlive) {
            Finish();
        } else {
            runTime_ += dt;
            Record();
        }
    } else {
        runTime_ += dt;  // the ghost drives on behind the panel
    }
    MoveGhost();
    if (confirmLeft_ > 0) {
        if (engine().app.shareOutcome != shownOutcome_) ShowConfirm();
        confirmLeft_ -= engine().time.unscaledDeltaTime;
        if (confirmLeft_ <= 0 && ShareConfirmText) ShareConfirmText->entity().setActive(false);
    }
}

void DailyRun::Record() {
    const Entity* car = player_.get();
    if (!car) return;
    // One sample per 1/kGhostRate s of run time, taken in the first frame at or after its moment.
    while (nextSample_ <= runTime_) {
        // A refused sample leaves nextSample_ unchanged, so staying in the loop would never end.
        if (!track_.add({car->position.x, car->position.y})) return;
        // Derived from the count, so rounding errors do not add up: at a rate of 10, three samples
        // make the next one due at 0.3 s. A long frame stores its position several times to keep
        // index and time in step.
        nextSample_ = static_cast<double>(track_.samples.size()) / kGhostRate;
    }
}

void DailyRun::MoveGhost() {
    Entity* g = ghostCar.get();
    if (!g) return;
    Vec2 p;
    const bool shown = ghost_.at(runTime_, p);
    if (g->activeSelf() != shown) g->setActive(shown);
    for (const Handle<Entity>* mark : {&ghostRing, &ghostTag})
        if (Entity* m = mark->get(); m && m->activeSelf() != shown) m->setActive(shown);
    if (!shown) return;
    g->position = {p.x, p.y, g->position.z};
    if (Entity* ring = ghostRing.get()) ring->position = {p.x, p.y, ring->position.z};
    if (Entity* tag = ghostTag.get()) {
        // Ahead of the car's nose, by half the car and half the tag.
        const auto* body = g->getComponent<SpriteRenderer>();
        const auto* label = tag->getComponent<SpriteRenderer>();
        const float ahead = (body ? body->size.y : 2) * 0.5f + (label ? label->size.y : 0.4f) * 0.5f + 0.05f;
        tag->position = {p.x, p.y + ahead, tag->position.z};
    }
    // The ghost wears the car the player drives now.
    const Entity* car = player_.get();
    const auto* from = car ? car->getComponent<SpriteRenderer>() : nullptr;
    auto* to = g->getComponent<SpriteRenderer>();
    if (from && to) to->sprite = from->sprite;
}

void DailyRun::Finish() {
    finished_ = true;
    track_.score = GameData::score;
    proof_.finish(engine(), track_.score);
    const bool newBest = offerDailyBest(day_, track_.score);
    if (newBest) saveDailyGhost(track_);
    const int32_t best = dailyBest(day_);
    // A day more than 30 days before the newest one kept has no best any more (only --daily reaches one).
    if (DailyBestText)
        DailyBestText->text = newBest     ? std::string("NEW DAILY BEST")
                              : best >= 0 ? "DAILY BEST " + std::to_string(best)
                                          : "NO DAILY BEST KEPT FOR THIS DAY";
    if (DailyBestText) DailyBestText->color = newBest ? Color(GameData::colorGold) : Color::white();
    if (ShareLineText) ShareLineText->text = dailyShareLine(day_, track_.score);
    if (DailyCard) DailyCard->setActive(true);
}

void DailyRun::Share() {
    if (!finished_ || !ShareLineText) return;
    // The words as the panel shows them, then the link that carries the run.
    engine().app.share(shareLineWithLink(engine(), ShareLineText->text, proof_.code()));
    confirmLeft_ = confirmTime;
    ShowConfirm();
}

void DailyRun::ShowConfirm() {
    // Stored before the null check, or Update would see a change in each frame when there is no
    // text.
    shownOutcome_ = engine().app.shareOutcome;
    Text* t = ShareConfirmText.get();
    if (!t) return;
    switch (shownOutcome_) {
        case ShareOutcome::kShared:
            t->text = "SHARED";
            break;
        case ShareOutcome::kCopied:
            t->text = "COPIED TO THE CLIPBOARD";
            break;
        case ShareOutcome::kPending:
            t->text = "SHARING...";
            break;
        case ShareOutcome::kFailed:
        case ShareOutcome::kNone:
            t->text = "COULD NOT SHARE";
            break;
    }
    t->entity().setActive(true);
}

void DailyRun::describe(Describer& d) {
    d.field("ghostCar", ghostCar);
    d.field("ghostRing", ghostRing);
    d.field("ghostTag", ghostTag);
    d.field("DailyCard", DailyCard);
    d.field("DailyBestText", DailyBestText);
    d.field("ShareLineText", ShareLineText);
    d.field("ShareConfirmText", ShareConfirmText);
    d.field("confirmTime", confirmTime);
    d.action("Share", [this] { Share(); });
}

}  // namespace vel
