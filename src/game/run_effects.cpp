#include "game/run_effects.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/entity.h"
#include "engine/scene.h"
#include "game/car_spawner.h"
#include "game/score_trigger.h"
#include "game/tags.h"
#include "runtime/engine.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {

namespace {

constexpr float kCanvasW = 1080, kCanvasH = 1920;
constexpr Color kLinePop{1, 0.93f, 0.35f, 1};     // passes: the score's own yellow
constexpr Color kKillPop{1, 0.55f, 0.15f, 1};     // wrecks by shield or rocket: fire orange
constexpr Color kClosePop{0.6f, 1, 0.95f, 1};     // a close pass's bonus, while it counts
constexpr Color kTakenPop{0.7f, 0.7f, 0.72f, 1};  // a bonus the next pass takes out of the score

Vec2 flat(Vec3 p) {
    return {p.x, p.y};
}

float ease(float k) {  // fast out, slow in
    return 1 - (1 - k) * (1 - k);
}

void show(Entity* e, bool on) {
    if (e && e->activeSelf() != on) e->setActive(on);
}

template <class T>
Entity* entityOf(const Handle<T>& h) {
    T* c = h.get();
    return c ? &c->entity() : nullptr;
}

}  // namespace

Vec2 RunEffects::toCanvas(Vec2 world) const {
    const Camera* cam = camera.get();
    if (!cam) return {kCanvasW * 0.5f, kCanvasH * 0.5f};
    const float ppu = kCanvasH / (2.0f * std::max(cam->orthographicSize, 1e-3f));
    const Vec3 c = cam->entity().position;
    return {(world.x - c.x) * ppu + kCanvasW * 0.5f, (world.y - c.y) * ppu + kCanvasH * 0.5f};
}

Entity* RunEffects::nearestTraffic(Vec2 to, float within) const {
    Entity* best = nullptr;
    float bestD = within * within;
    if (Scene* s = entity().scene()) {
        for (Entity* e : s->entities()) {
            if (e->destroyPending() || !e->activeInHierarchy() || !tags::isTraffic(e->tag)) continue;
            const float dx = e->position.x - to.x, dy = e->position.y - to.y;
            const float d = dx * dx + dy * dy;
            if (d < bestD) bestD = d, best = e;
        }
    }
    return best;
}

Entity* RunEffects::justPassed(float lineY) const {
    // The car that crossed the line this frame is the one nearest to it on its far side.
    Entity* best = nullptr;
    float bestD = 3;
    if (Scene* s = entity().scene()) {
        for (Entity* e : s->entities()) {
            if (e->destroyPending() || !e->activeInHierarchy() || !tags::isTraffic(e->tag)) continue;
            const float d = lineY - e->position.y;
            if (d > -0.5f && d < bestD) bestD = d, best = e;
        }
    }
    return best;
}

Entity* RunEffects::newestUnseenExplosion() {
    // Explosions go up with the wrecks that score, so looking when the kills rise sees every one; the
    // newest not seen before is where the latest wreck happened.
    explosions_.erase(std::remove_if(explosions_.begin(), explosions_.end(),
                                     [](const Handle<Entity>& h) { return !h.get(); }),
                      explosions_.end());
    Entity* fresh = nullptr;
    if (Scene* s = entity().scene()) {
        for (Entity* e : s->entities()) {
            if (e->destroyPending() || e->tag != "explosion") continue;
            const bool seen = std::any_of(explosions_.begin(), explosions_.end(),
                                          [e](const Handle<Entity>& h) { return h.get() == e; });
            if (!seen) explosions_.emplace_back(e), fresh = e;
        }
    }
    return fresh;
}

void RunEffects::Update() {
    const float dt = engine().time.deltaTime;  // stands still while paused or under an ad
    const bool alive = prefGet(frameKeys.playeralive) == 1;
    const int32_t line = prefGet(frameKeys.ingamescore);
    // The pass points are the score line's own total; what the stored score holds beyond them is the
    // close-pass bonus, which counts only until the line next counts a car.
    const Entity* lineEntity = scoreLine.get();
    const ScoreTrigger* trigger = lineEntity ? lineEntity->getComponent<ScoreTrigger>() : nullptr;
    const int32_t passes = trigger ? std::min(trigger->scoreTemp, line) : line;
    const int32_t bonus = line - passes;
    const int32_t kills = satAdd(prefGet(frameKeys.shieldscore), prefGet(frameKeys.rocketscore));
    Entity* car = player.get();
    if (!watching_) {
        // The first frame: what the run holds now is where it starts from.
        watching_ = true;
        alive_ = alive, passes_ = passes, bonus_ = bonus, kills_ = kills;
    }

    // Points, each pop what the score gained: passes at the score line; the close-pass bonus beside our
    // car, on its road side, as "+2 CLOSE" (points paid early: the next pass takes them back); wrecks
    // where the explosion went up. The pass that takes a bonus back pops only what it adds on top, and
    // nothing when that is nothing; only a bonus paid at a higher multiplier than the pass that takes it
    // back leaves a (grey) pop that counts down. The pops of a run add up to its score.
    if (alive_) {
        const float lineY = lineEntity ? lineEntity->position.y : -5.0f;
        const float carX = car ? car->position.x : 0;
        const Vec2 beside{carX + (carX > 0 ? -1.2f : 1.2f), lineY + 1.6f};
        const int32_t taken = bonus < bonus_ ? bonus_ - bonus : 0;
        const int32_t gained = passes - passes_ - taken;
        if (gained > 0) {
            const Entity* passed = justPassed(lineY);
            pop({passed ? passed->position.x : beside.x, beside.y}, gained, kLinePop);
        } else if (gained < 0) {
            pop(beside + Vec2{0, 0.5f}, gained, kTakenPop);  // a bonus larger than the pass: what it cost
        }
        if (bonus > bonus_) pop(beside, bonus - bonus_, kClosePop, " CLOSE");
    }
    if (kills > kills_) {
        Entity* fresh = newestUnseenExplosion();
        const Vec2 at = fresh ? flat(fresh->position) : (car ? flat(car->position) + Vec2{0, 2} : Vec2{});
        pop(at, kills - kills_, kKillPop);
    }
    passes_ = passes, bonus_ = bonus, kills_ = kills;

    if (alive_ && !alive && car) crash(*car);
    alive_ = alive;

    // The empty road before the first traffic.
    const CarSpawner* cs = spawner.get();
    if (!countdownDone_) {
        const float left = cs ? cs->gameStarted : 0;
        if (!alive || !cs) {
            countdownDone_ = true;
            show(entityOf(getReady), false);
            show(entityOf(countdown), false);
        } else if (left > 0) {
            const Entity* paused = pausedPanel.get();
            const Entity* over = gameOverPanel.get();
            const bool covered =
                (paused && paused->activeInHierarchy()) || (over && over->activeInHierarchy());
            show(entityOf(getReady), !covered);
            Text* n = countdown.get();
            if (n && left <= 3) {
                n->text = std::to_string(static_cast<int>(std::ceil(left)));
                show(&n->entity(), !covered);
            }
        } else {
            startCountdown();
        }
    }
    animate(dt);
}

void RunEffects::startCountdown() {
    countdownDone_ = true;
    show(entityOf(getReady), false);
    if (Text* n = countdown.get()) {
        n->text = "GO!";
        show(&n->entity(), true);
        goLeft_ = 0.7f;
    }
}

void RunEffects::crash(Entity& car) {
    // For a player who asked for less motion: no shake, and a slow red glow instead of the white flash.
    gentle_ = engine().haptics.reducedMotion;
    shakeLeft_ = gentle_ ? 0 : shakeSeconds;
    flashLeft_ = gentle_ ? gentleSeconds : flashSeconds;
    // The car that hit is the traffic car nearest to ours; the spark sits where the two touch.
    const Vec2 at = flat(car.position);
    Entity* other = nearestTraffic(at, 4);
    hitter_ = other;
    Vec2 contact = at;
    if (other) {
        const Vec2 d = flat(other->position) - at;
        contact = {at.x + std::clamp(d.x, -0.5f, 0.5f), at.y + std::clamp(d.y, -1.0f, 1.0f)};
    }
    contact_ = contact;
    if (Image* s = spark.get()) {
        show(&s->entity(), true);
        sparkLeft_ = sparkSeconds;
    }
    if (Image* r = hitRing.get(); r && other) {
        show(&r->entity(), true);
        ringLeft_ = ringSeconds;
    }
}

void RunEffects::pop(Vec2 at, int points, Color color, const char* label) {
    const int i = nextPop_;
    nextPop_ = (nextPop_ + 1) % kPops;
    Text* t = pops[static_cast<size_t>(i)].get();
    if (!t) return;
    t->text = std::to_string(points);
    if (points >= 0) t->text.insert(t->text.begin(), '+');
    t->text += label;
    t->color = color;
    popState_[static_cast<size_t>(i)] = {0, at};
    show(&t->entity(), true);
}

void RunEffects::animate(float dt) {
    // The shake moves only the picture of the world: the camera itself, and every touch the game turns
    // into a road position through it, stay where they are.
    if (Camera* cam = camera.get()) {
        if (shakeLeft_ > 0) {
            shakeLeft_ = std::max(0.0f, shakeLeft_ - dt);
            const float k = shakeLeft_ / std::max(shakeSeconds, 1e-3f);
            const float t = shakeSeconds - shakeLeft_;
            const float a = shakeAmplitude * k * k;
            cam->drawOffset = {a * std::sin(t * 97.0f), a * 0.6f * std::cos(t * 71.0f)};
        } else {
            cam->drawOffset = {0, 0};
        }
    }
    if (Image* f = flash.get()) {
        flashLeft_ = std::max(0.0f, flashLeft_ - dt);
        if (gentle_) {
            // Rises and falls once, never a jump.
            const float k = 1 - flashLeft_ / std::max(gentleSeconds, 1e-3f);
            f->color = {0.85f, 0.12f, 0.08f, 0.3f * std::sin(k * 3.14159265f)};
        } else {
            f->color = {1, 1, 1, 0.55f * flashLeft_ / std::max(flashSeconds, 1e-3f)};
        }
        show(&f->entity(), flashLeft_ > 0);
    }
    const Camera* cam = camera.get();
    const float ppu = kCanvasH / (2.0f * std::max(cam ? cam->orthographicSize : 5.333f, 1e-3f));
    if (Image* s = spark.get(); s && sparkLeft_ > 0) {
        sparkLeft_ = std::max(0.0f, sparkLeft_ - dt);
        const float k = 1 - sparkLeft_ / std::max(sparkSeconds, 1e-3f);
        const float size = (0.8f + 1.6f * ease(k)) * ppu;
        s->entity().rect.anchoredPosition = toCanvas(contact_);
        s->entity().rect.sizeDelta = {size, size};
        s->color.a = 1 - k * k;
        if (sparkLeft_ <= 0) show(&s->entity(), false);
    }
    if (Image* r = hitRing.get(); r && ringLeft_ > 0) {
        ringLeft_ = std::max(0.0f, ringLeft_ - dt);
        Entity* other = hitter_.get();
        if (other && !other->destroyPending())
            r->entity().rect.anchoredPosition = toCanvas(flat(other->position));
        const float k = 1 - ringLeft_ / std::max(ringSeconds, 1e-3f);
        // Three pulses, fading out (two a second: nothing flashes faster than three times a second);
        // for less motion, only the fade.
        r->color.a = gentle_ ? (1 - k) * 0.8f : (1 - k) * (0.55f + 0.45f * std::cos(k * 6 * 3.14159265f));
        if (ringLeft_ <= 0 || !other) {
            ringLeft_ = 0;
            show(&r->entity(), false);
        }
    }
    if (goLeft_ > 0) {
        goLeft_ = std::max(0.0f, goLeft_ - dt);
        if (goLeft_ <= 0) show(entityOf(countdown), false);
    }
    for (size_t i = 0; i < pops.size(); ++i) {
        Pop& p = popState_[i];
        Text* t = pops[i].get();
        if (p.age < 0 || !t) continue;
        p.age += dt;
        const float k = std::min(1.0f, p.age / std::max(popSeconds, 1e-3f));
        const Vec2 c = toCanvas(p.at + Vec2{0, popRise * ease(k)});
        t->entity().rect.anchoredPosition = c;
        t->color.a = k < 0.6f ? 1.0f : 1 - (k - 0.6f) / 0.4f;
        if (k >= 1) {
            p.age = -1;
            show(&t->entity(), false);
        }
    }
}

void RunEffects::describe(Describer& d) {
    d.field("player", player);
    d.field("scoreLine", scoreLine);
    d.field("spawner", spawner);
    d.field("camera", camera);
    d.field("pausedPanel", pausedPanel);
    d.field("gameOverPanel", gameOverPanel);
    d.field("spark", spark);
    d.field("hitRing", hitRing);
    d.field("flash", flash);
    d.field("getReady", getReady);
    d.field("countdown", countdown);
    d.field("shakeSeconds", shakeSeconds);
    d.field("shakeAmplitude", shakeAmplitude);
    d.field("flashSeconds", flashSeconds);
    d.field("gentleSeconds", gentleSeconds);
    d.field("sparkSeconds", sparkSeconds);
    d.field("ringSeconds", ringSeconds);
    d.field("popSeconds", popSeconds);
    d.field("popRise", popRise);
    // Shown, not kept: how much of the crash's shake is left.
    float shaking = shakeLeft_;
    d.field("shakeLeft", shaking);
}

}  // namespace vel
