#include "app/autopilot.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/session.h"
#include "game/enemy_car.h"
#include "game/game_ui_manager.h"
#include "game/pickup_speed.h"
#include "game/shield_orb.h"
#include "game/tags.h"
#include "platform/actions.h"
#include "platform/entity.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "state/audio_manager.h"
#include "state/game_data.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {
namespace {

constexpr float kRoadLeft = -2.15f, kRoadRight = 2.2f;
constexpr float kLateralSpeed = 6.0f;  // how fast the autopilot is willing to move sideways, units/s
constexpr float kHorizon = 2.2f;       // seconds of look-ahead
constexpr float kTiltGain = 0.5f;      // the car's sideways move per frame for one g of tilt
constexpr float kTouchLead = 1.2f;     // how far ahead of the car the finger goes, units

// Where the car is `t` seconds from now when it heads for `c` at the autopilot's lateral speed.
float xAt(float x0, float c, float t) {
    const float d = c - x0;
    const float step = std::min(kLateralSpeed * t, std::fabs(d));
    return x0 + (d < 0 ? -step : step);
}

// Half extents of an entity's solid collider (or of its sprite when it has none).
Vec2 halfExtent(const Entity& e, bool trigger) {
    for (auto& c : e.components()) {
        if (auto* box = dynamic_cast<BoxCollider2D*>(c.get()); box && box->isTrigger == trigger)
            return {box->size.x * 0.5f, box->size.y * 0.5f};
        if (auto* circle = dynamic_cast<CircleCollider2D*>(c.get()); circle && circle->isTrigger == trigger)
            return {circle->radius, circle->radius};
    }
    if (auto* r = e.getComponent<SpriteRenderer>()) return {r->size.x * 0.5f, r->size.y * 0.5f};
    return {0.45f, 0.9f};
}

bool isPickup(std::string_view t) {
    return t == tags::pick2x || t == tags::pick3x || t == tags::pickshield || t == tags::pickrocket;
}

}  // namespace

void AutopilotDriver::drive(Engine& e, float dt) {
    Scene* s = e.scene();
    Entity* car = s ? s->find("PlayerCar") : nullptr;
    const bool driving = car && !car->destroyPending() && e.store.GetInt(keys::playeralive) == 1 &&
                         e.time.timeScale == 1.0f && !e.ads()->isShowing();
    if (!driving) {
        e.input.setAcceleration({0, 0, 0});
        if (touching_) {
            Touch t{0, {static_cast<float>(e.screen.width) * 0.5f, 200}, TouchPhase::Ended};
            e.input.setTouches(&t, 1);
            touching_ = false;
        } else {
            e.input.clearTouches();
        }
        return;
    }

    const float x0 = car->position.x, cy = car->position.y;
    const Vec2 carHalf = halfExtent(*car, false);
    const Vec2 trigHalf = halfExtent(*car, true);

    // What the shield still covers, in seconds.
    float shieldLeft = -1;
    if (const GameUIManager* gui = e.findComponent<GameUIManager>(); gui && gui->pickupShieldActive)
        if (const ShieldOrb* orb = e.findComponent<ShieldOrb>()) shieldLeft = orb->shieldDuration - orb->shieldTime;

    movers_.clear();
    for (const Entity* m : s->entities()) {
        if (m->destroyPending() || !m->activeInHierarchy()) continue;
        if (tags::isTraffic(m->tag)) {
            const auto* ec = m->getComponent<EnemyCar>();
            const float v = ec ? (GameData::isPlayerAlive ? ec->speed : -ec->speed * ec->reverseSpeed) : 8.0f;
            const Vec2 h = halfExtent(*m, false);
            movers_.push_back({m->position.x, m->position.y, h.x, h.y, v, 0});
        } else if (isPickup(m->tag)) {
            const auto* ps = m->getComponent<PickupSpeed>();
            // Along its own +y axis; the world's down is the negative of that.
            const float up = ps ? ps->speed * std::cos(m->rotation * 3.14159265f / 180.0f) : -4.0f;
            const Vec2 h = halfExtent(*m, false);
            movers_.push_back({m->position.x, m->position.y, h.x, h.y, -up, 1});
        }
    }

    float bestCost = 1e30f, best = x0, prevCost = 1e30f;
    const int steps = static_cast<int>(std::lround((kRoadRight - kRoadLeft) / 0.05f));
    for (int i = -1; i <= steps; ++i) {
        const float c = i < 0 ? x0 : kRoadLeft + 0.05f * static_cast<float>(i);
        float cost = 0.25f * std::fabs(c - x0) + 0.04f * std::fabs(c);
        for (const Mover& m : movers_) {
            if (m.speed <= 0) continue;  // moving away from the car
            const float bandHalf = m.kind == 0 ? carHalf.y : trigHalf.y;
            const float reachHalf = m.kind == 0 ? carHalf.x : trigHalf.x;
            float tIn = (m.y - m.halfH - (cy + bandHalf)) / m.speed;
            const float tOut = (m.y + m.halfH - (cy - bandHalf)) / m.speed;
            if (tOut < 0 || tIn > kHorizon) continue;
            tIn = std::max(tIn, 0.0f);
            const float a = xAt(x0, c, tIn), b = xAt(x0, c, tOut);
            const float lo = std::min(a, b), hi = std::max(a, b);
            if (m.kind == 1) {
                const float w = m.halfW + reachHalf - 0.1f;
                if (lo <= m.x + w && hi >= m.x - w) cost -= 3.0f / (1.0f + tIn);
                continue;
            }
            const float w = m.halfW + reachHalf + 0.12f;
            const float gap = std::max(m.x - w - hi, lo - (m.x + w));
            if (shieldLeft > tOut + 0.25f) {
                if (gap < 0) cost -= 2.0f / (1.0f + tIn);  // rammed cars are shield points
                continue;
            }
            if (gap < 0)
                cost += 1000.0f / (1.0f + tIn);
            else if (gap < 0.6f)
                cost += (0.6f - gap) * 2.0f / (1.0f + tIn);
        }
        if (std::fabs(c - target_) < 0.026f) prevCost = std::min(prevCost, cost);
        if (cost < bestCost) bestCost = cost, best = c;
    }
    // Keep the current plan unless another one is clearly better: no dithering between equal lanes.
    if (prevCost > bestCost + 0.05f) target_ = best;

    if (preset_ == 0)
        steerTilt(e, x0, dt);
    else
        steerTouch(e, x0, cy);
}

void AutopilotDriver::steerTilt(Engine& e, float carX, float dt) {
    const float move = std::clamp(target_ - carX, -kLateralSpeed * dt, kLateralSpeed * dt);
    e.input.setAcceleration({move / kTiltGain, 0, -1});
}

void AutopilotDriver::steerTouch(Engine& e, float carX, float carY) {
    const Camera* cam = Camera::main();
    if (!cam) return;
    const float d = target_ - carX;
    if (std::fabs(d) < 0.04f) {
        if (touching_) {
            Touch t{0, cam->WorldToScreenPoint({carX, carY, 0}), TouchPhase::Ended};
            e.input.setTouches(&t, 1);
            touching_ = false;
        } else {
            e.input.clearTouches();
        }
        return;
    }
    // The finger leads the car a little, so it moves at a steady pace until it is nearly there.
    const float fx = carX + std::clamp(d * 3.0f, -kTouchLead, kTouchLead);
    Touch t{0, cam->WorldToScreenPoint({fx, carY, 0}), TouchPhase::Began};
    if (touching_) t.phase = std::fabs(fx - lastTouchX_) < 1e-4f ? TouchPhase::Stationary : TouchPhase::Moved;
    e.input.setTouches(&t, 1);
    touching_ = true;
    lastTouchX_ = fx;
}

namespace {

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

int32_t pickupsCollected(const Store& st) {
    return st.GetInt(keys::stats_x2_get) + st.GetInt(keys::stats_x3_get) + st.GetInt(keys::stats_shield_get) +
           st.GetInt(keys::stats_rocket_get);
}

struct RunRecord {
    int32_t score = 0;
    int passed = 0;
    int32_t pickups = 0;
    int32_t rockets = 0;
    uint64_t frames = 0;
};

// Presses the game-over panel's replay button as a player would; the action itself when it cannot.
void pressReplay(Engine& e) {
    if (Scene* s = e.scene())
        if (Entity* b = s->find("ReplayButton"))
            if (auto* button = b->getComponent<Button>(); button && button->click()) return;
    if (auto* gui = e.findComponent<GameUIManager>()) invokeAction(*gui, "Replay");
}

// Starts the first run: through the menu's Play when the menu has one, else by loading "game".
void startFirstRun(Engine& e, float dt) {
    e.loadScene("mainmenu");
    for (int i = 0; i < 3; ++i) e.frame(dt);
    if (Scene* s = e.scene())
        for (Entity* en : s->entities())
            if (Component* menu = en->findComponent("MenuUIManager"); menu && hasAction(*menu, "Play")) {
                invokeAction(*menu, "Play");
                e.frame(dt);
                if (e.sceneName() == "game") return;
            }
    prefAdd(keys::stats_games_played, 1);  // what the menu's Play counts
    e.loadSceneNow("game");
}

}  // namespace

int runAutopilot(const AutopilotOptions& options) {
    Session session;
    SessionOptions so;
    so.dataDir = options.dataDir;
    so.seed = options.seed;
    so.quietLog = true;
    std::string error;
    if (!session.open(so, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    Engine& e = session.engine();
    const int preset = options.controlPreset == 2 ? 2 : 0;
    prefSet(keys::controlpreset, preset);
    AutopilotDriver driver(preset);

    const float dt = options.dt > 0 ? options.dt : 1.0f / 60.0f;
    const auto wallStart = std::chrono::steady_clock::now();
    startFirstRun(e, dt);

    std::vector<RunRecord> runs;
    RunRecord cur;
    int32_t pickupsAtStart = pickupsCollected(e.store);
    int32_t rocketsAtStart = e.store.GetInt(keys::stats_rockets_fired);
    int loadsSeen = e.sceneLoads();
    double crashedFor = -1;  // seconds since the crash, −1 while alive
    double simulated = 0;
    uint64_t totalFrames = 0;
    size_t maxEntities = 0;
    double memoryAfterFirstRun = 0, memoryMax = 0;

    auto finishRun = [&](bool complete) {
        cur.score = GameData::score;
        if (auto* am = e.findComponent<AudioManager>()) cur.passed = am->carScore ? am->carScore->playCount : 0;
        cur.pickups = (pickupsCollected(e.store) - pickupsAtStart) / 2;
        cur.rockets = e.store.GetInt(keys::stats_rockets_fired) - rocketsAtStart;
        runs.push_back(cur);
        if (!options.quiet)
            std::printf("run %zu: score %d, cars passed %d, pickups %d, rockets fired %d, frames %llu%s\n",
                        runs.size(), cur.score, cur.passed, cur.pickups, cur.rockets,
                        static_cast<unsigned long long>(cur.frames), complete ? "" : " (time up)");
        std::fflush(stdout);
        const double mb = residentMegabytes();
        if (runs.size() == 1) memoryAfterFirstRun = mb;
        memoryMax = std::max(memoryMax, mb);
    };

    for (;;) {
        if (simulated >= options.seconds) {
            finishRun(false);
            break;
        }
        driver.drive(e, dt);
        e.frame(dt);
        simulated += dt;
        ++totalFrames;
        ++cur.frames;
        if (Scene* s = e.scene()) maxEntities = std::max(maxEntities, s->entities().size());

        if (e.sceneLoads() != loadsSeen) {  // a replay started the next run
            loadsSeen = e.sceneLoads();
            cur = {};
            pickupsAtStart = pickupsCollected(e.store);
            rocketsAtStart = e.store.GetInt(keys::stats_rockets_fired);
            crashedFor = -1;
            continue;
        }
        if (crashedFor < 0) {
            if (cur.frames > 1 && e.store.GetInt(keys::playeralive) == 0) crashedFor = 0;
            continue;
        }
        crashedFor += dt;
        if (crashedFor >= options.replayDelay && !e.ads()->isShowing()) {
            finishRun(true);
            if (options.runs > 0 && static_cast<int>(runs.size()) >= options.runs) break;
            pressReplay(e);
            crashedFor = -1e9;  // wait for the load
        }
    }

    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    int64_t scoreSum = 0;
    int32_t bestScore = 0;
    for (const RunRecord& r : runs) scoreSum += r.score, bestScore = std::max(bestScore, r.score);
    std::printf(
        "autopilot: %zu runs, %.1f s simulated in %llu frames, %.2f s wall clock, %.1fx real time; "
        "mean score %.1f, best %d; live entities at most %zu; memory %.1f MB after the first run, %.1f MB "
        "at most\n",
        runs.size(), simulated, static_cast<unsigned long long>(totalFrames), wall,
        wall > 0 ? simulated / wall : 0.0, runs.empty() ? 0.0 : static_cast<double>(scoreSum) / runs.size(),
        bestScore, maxEntities, memoryAfterFirstRun, memoryMax);
    return 0;
}

}  // namespace vel
