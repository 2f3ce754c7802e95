#include "app/autopilot.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "app/counter_watch.h"
#include "app/scenario.h"
#include "app/session.h"
#include "engine/actions.h"
#include "engine/entity.h"
#include "engine/tick_clock.h"
#include "game/daily_run.h"
#include "game/enemy_car.h"
#include "game/game_ui_manager.h"
#include "game/pickup_speed.h"
#include "game/player_control.h"
#include "game/shield_orb.h"
#include "game/tags.h"
#include "services/physics.h"
#include "services/quit_signal.h"
#include "services/render.h"
#include "services/ui.h"
#include "state/audio_manager.h"
#include "state/daily_road.h"
#include "state/game_data.h"
#include "state/keys.h"
#include "state/prefs.h"

// GCC's vector types carry the planner's step (see vectorStep); elsewhere it is a loop over the lanes.
#if defined(__GNUC__) && !defined(__clang__)
#define VELMORA_PLAN_VECTORS 1
#endif

namespace vel {

AutopilotDriver::AutopilotDriver(int controlPreset, float reactionTime, float lateralSpeed)
    : preset_(controlPreset),
      reactionTime_(reactionTime),
      lateralSpeed_(lateralSpeed),
      reach_(std::clamp(static_cast<int>(std::lround(lateralSpeed * kPlanStep / kLaneWidth)), 1, kMaxReach)) {
    // Everything off the road is blocked and out of reach for good; the road starts open.
    constexpr float kOff = -std::numeric_limits<float>::infinity();
    std::fill(&blocked_[0][0], &blocked_[0][0] + std::size(blocked_) * kRow, kOff);
    std::fill(&value_[0][0], &value_[0][0] + std::size(value_) * kRow, kOff);
    for (auto& row : blocked_) std::fill_n(row + kRowPad, kPlanCells, 0.0f);
    std::fill(&gain_[0][0], &gain_[0][0] + std::size(gain_) * kRowLanes, 0.0f);
}

namespace {

// The road and the tilt as the player car knows them.
constexpr float kRoadLeft = PlayerControl::kRoadLeft, kRoadRight = PlayerControl::kRoadRight;
constexpr float kTiltGain = PlayerControl::kTiltGain;
constexpr float kLane = AutopilotDriver::kLaneWidth;
// The mark of a blocked lane in the plan: adds up to "out of reach" in any sum.
constexpr float kBlocked = -std::numeric_limits<float>::infinity();
// Per-step weights of the plan.
constexpr float kRoomCost = 0.1f;     // keeping a little room beyond a car's width
constexpr float kPickupGain = 0.33f;  // being where a pickup meets the trigger area
constexpr float kRamGain = 0.17f;     // meeting traffic while the shield lasts
constexpr float kKeepPlan = 0.01f;    // per lane away from the last frame's plan

// Half extents of an entity's solid collider (or of its sprite when it has none).
Vec2 halfExtent(const Entity& e, bool trigger) {
    for (auto& c : e.components()) {
        if (auto* box = componentCast<BoxCollider2D>(c.get()); box && box->isTrigger == trigger)
            return {box->size.x * 0.5f, box->size.y * 0.5f};
        if (auto* circle = componentCast<CircleCollider2D>(c.get()); circle && circle->isTrigger == trigger)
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
    const bool driving = car && !car->destroyPending() && e.store.getInt(keys::playeralive) == 1 &&
                         e.time.timeScale == 1.0f && !e.ads()->isShowing();
    if (!driving) {
        e.input.setAcceleration({0, 0, 0});
        heldArrow_ = 0;
        if (touching_) {
            Touch t{0, {static_cast<float>(e.screen.width) * 0.5f, 200}, TouchPhase::Ended};
            if (preset_ == 1) t.fingerId = thumb_, t.position = heldAt_;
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
        if (const ShieldOrb* orb = e.findComponent<ShieldOrb>())
            shieldLeft = orb->shieldDuration - orb->shieldTime;

    // A player sees what is on the screen, and reacts a moment later.
    float seenBelow = 1e9f;
    if (const Camera* cam = Camera::main()) seenBelow = cam->entity().position.y + cam->orthographicSize;

    movers_.clear();
    for (const Entity* m : s->entities()) {
        // (The tag first: most entities are neither, and it is the cheaper question.)
        const bool traffic = tags::isTraffic(m->tag);
        if (!traffic && !isPickup(m->tag)) continue;
        if (m->destroyPending() || !m->activeInHierarchy()) continue;
        if (traffic) {
            const auto* ec = m->getComponent<EnemyCar>();
            const float v = ec ? (GameData::isPlayerAlive ? ec->speed : -ec->speed * ec->reverseSpeed) : 8.0f;
            const Vec2 h = halfExtent(*m, false);
            if (m->position.y - h.y > seenBelow - v * reactionTime_) continue;
            movers_.push_back({m->position.x, m->position.y, h.x, h.y, v, 0});
        } else {
            const auto* ps = m->getComponent<PickupSpeed>();
            // Along its own +y axis; the world's down is the negative of that.
            const float up = ps ? ps->speed * std::cos(m->rotation * 3.14159265f / 180.0f) : -4.0f;
            const Vec2 h = halfExtent(*m, false);
            if (m->position.y - h.y > seenBelow + up * reactionTime_) continue;
            movers_.push_back({m->position.x, m->position.y, h.x, h.y, -up, 1});
        }
    }

    const auto* pc = car->getComponent<PlayerControl>();
    if (preset_ == 1 && pc) {
        // An arrow moves the car at carSpeed and no faster: plan no further a frame than that takes it
        // (whole lanes, rounded down, but at least one).
        const float speed = std::min(lateralSpeed_, pc->carSpeed);
        reach_ = std::clamp(static_cast<int>(speed * kPlanStep / kLaneWidth), 1, kMaxReach);
    }

    // With the touch the car moves by the velocity set in the frame before: where this frame takes it
    // is decided already, and the plan starts from there.
    float xNext = x0;
    const auto* body = car->getComponent<Rigidbody2D>();
    if (preset_ == 2 && body) xNext = std::clamp(x0 + body->velocity().x * dt, kRoadLeft, kRoadRight);
    plan(x0, cy, carHalf, trigHalf, shieldLeft, preset_ == 2 ? &xNext : nullptr);
    if (preset_ == 1) {
        steerButtons(e, x0, pc ? pc->carSpeed : 0, dt);
    } else if (preset_ == 2) {
        steerTouch(e, xNext, cy, pc ? pc->carSpeed : 0);
    } else {
        steerTilt(e, x0, dt);
    }
}

namespace {

// The steps t in [first, last] at which a mover at `y` moving down at `speed` can come within `reach`
// of the car's `cy`, worked out with room to spare for rounding: the plan still checks each of them
// with its own arithmetic, so this only spares it the steps where the mover is plainly elsewhere.
void nearSteps(float y, float cy, float speed, float reach, int& first, int& last) {
    first = 0, last = AutopilotDriver::kPlanSteps;
    const double perStep = static_cast<double>(speed) * AutopilotDriver::kPlanStep;
    if (!std::isfinite(y) || !std::isfinite(cy) || !std::isfinite(perStep) || !std::isfinite(reach) ||
        std::fabs(perStep) < 1e-9)
        return;  // not moving (or no sensible figure): every step is checked
    // Far more than the rounding of the few float operations of a step's check, at these magnitudes.
    const double slack =
        1e-5 * (1.0 + std::fabs(static_cast<double>(y)) + std::fabs(static_cast<double>(cy)) +
                std::fabs(perStep) * AutopilotDriver::kPlanSteps + std::fabs(static_cast<double>(reach)));
    const double ahead = static_cast<double>(y) - cy, r = static_cast<double>(reach) + slack;
    double lo = (ahead - r) / perStep, hi = (ahead + r) / perStep;
    if (lo > hi) std::swap(lo, hi);
    lo = std::clamp(lo, -1.0, AutopilotDriver::kPlanSteps + 1.0);
    hi = std::clamp(hi, -1.0, AutopilotDriver::kPlanSteps + 1.0);
    first = std::max(first, static_cast<int>(std::floor(lo)));
    last = std::min(last, static_cast<int>(std::ceil(hi)));
}

}  // namespace

#ifdef VELMORA_PLAN_VECTORS
// (The vectors never cross a call between files: GCC's note on how they would is off for this one.)
#pragma GCC diagnostic ignored "-Wpsabi"
namespace {

// One step of the plan's values eight lanes at a time, written out with the compiler's vector types:
// the lanes a step looks across are the row's own vectors shifted in registers, where loading them
// from the row just stored would wait for the stores each time. The operations are the lane loop's,
// in its order, so the values are the same to the last bit.
using Lanes = float __attribute__((vector_size(32)));
constexpr int kChunks = AutopilotDriver::kRowLanes / 8;

// (Every helper is inlined, also in builds that inline nothing else: the planner's AVX2 copy must never
// call a copy of them built for the plain instruction set, which passes the vectors differently.)
[[gnu::always_inline]] inline Lanes loadLanes(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void storeLanes(float* p, Lanes v) {
    std::memcpy(p, &v, sizeof v);
}
[[gnu::always_inline]] inline Lanes splat(float x) {
    return Lanes{x, x, x, x, x, x, x, x};
}
// std::max's answer in each lane: b where a < b, else a.
[[gnu::always_inline]] inline Lanes maxLanes(Lanes a, Lanes b) {
    return a < b ? b : a;
}
// Lanes k*8+s … k*8+s+7 of a row held as chunks (chunk -1 and kChunks beyond the road), |s| <= 8.
template <int S>
[[gnu::always_inline]] inline Lanes shifted(const Lanes* chunk, int k) {
    if constexpr (S == 0) {
        return chunk[k];
    } else if constexpr (S < 0) {
        return __builtin_shufflevector(chunk[k - 1], chunk[k], 8 + S, 9 + S, 10 + S, 11 + S, 12 + S, 13 + S,
                                       14 + S, 15 + S);
    } else {
        return __builtin_shufflevector(chunk[k], chunk[k + 1], S, S + 1, S + 2, S + 3, S + 4, S + 5, S + 6,
                                       S + 7);
    }
}
// The marks of a step's ends at `at`: they come from rows the traffic wrote long before, so they are
// read at any offset.
[[gnu::always_inline]] inline Lanes marks(const float* now, const float* then, int at) {
    return loadLanes(now + at) + loadLanes(then + at);
}

// Offsets D … R of chunk k: the sweeps take in one more lane each way (the first offset starts them).
template <int D, int R>
[[gnu::always_inline]] inline void sweep(const Lanes* a, int k, const float* now, const float* then,
                                         Lanes& best, Lanes& sweptLeft, Lanes& sweptRight) {
    const float c = 0.02f * static_cast<float>(D);
    if constexpr (D == 1) {
        sweptLeft = marks(now, then, 8 * k - D);
        sweptRight = marks(now, then, 8 * k + D);
    } else {
        sweptLeft += marks(now, then, 8 * k - D);
        sweptRight += marks(now, then, 8 * k + D);
    }
    const Lanes l = (shifted<-D>(a, k) - c) + sweptLeft;
    const Lanes r = (shifted<D>(a, k) - c) + sweptRight;
    best = maxLanes(best, maxLanes(l, r));
    if constexpr (D < R) sweep<D + 1, R>(a, k, now, then, best, sweptLeft, sweptRight);
}

template <int R>
[[gnu::always_inline]] inline void vectorStepOf(const float* ahead, const float* now, const float* then,
                                                float* gains, const float* cost, float doom, float* value) {
    const Lanes off = splat(-std::numeric_limits<float>::infinity());
    Lanes next[kChunks + 2];
    next[0] = next[kChunks + 1] = off;
#pragma GCC unroll 8
    for (int k = 0; k < kChunks; ++k) next[k + 1] = loadLanes(ahead + 8 * k);
    const Lanes* a = next + 1;
#pragma GCC unroll 8
    for (int k = 0; k < kChunks; ++k) {
        const Lanes gain = loadLanes(gains + 8 * k) - loadLanes(cost + 8 * k);
        storeLanes(gains + 8 * k, splat(0));  // open road for the next plan
        Lanes best = maxLanes(splat(-1e9f), a[k]), sweptLeft, sweptRight;
        sweep<1, R>(a, k, now, then, best, sweptLeft, sweptRight);
        Lanes v = (loadLanes(now + 8 * k) < 0 ? splat(doom) : gain) + best;
        if (k == kChunks - 1) {  // the lanes past the road's last stay out of reach
            constexpr int kLast = AutopilotDriver::kPlanCells - 8 * (kChunks - 1);
            const Lanes lane = {0, 1, 2, 3, 4, 5, 6, 7};
            v = lane < static_cast<float>(kLast) ? v : off;
        }
        storeLanes(value + 8 * k, v);
    }
}

[[gnu::always_inline]] inline void vectorStep(int reach, const float* ahead, const float* now,
                                              const float* then, float* gains, const float* cost, float doom,
                                              float* value) {
    switch (reach) {
        case 1:
            vectorStepOf<1>(ahead, now, then, gains, cost, doom, value);
            break;
        case 2:
            vectorStepOf<2>(ahead, now, then, gains, cost, doom, value);
            break;
        case 3:
            vectorStepOf<3>(ahead, now, then, gains, cost, doom, value);
            break;
        default:
            vectorStepOf<4>(ahead, now, then, gains, cost, doom, value);
            break;
    }
}

}  // namespace
#endif

// The planner is most of the autopilot's time: where the CPU has AVX2 its lane loops run eight lanes at
// a time (the same operations in the same order, so the same plan to the last bit: no fused
// multiply-adds, which the compiler only forms when told to). The body below is compiled into both
// versions; plan() picks one at its first call, through a plain test of the CPU: a choice the loader
// makes (an indirect function resolved at relocation) runs before a sanitizer's runtime is set up,
// and a ThreadSanitizer build of the game crashed before main.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__)
#define VELMORA_PLAN_AVX2 1
#endif
[[gnu::always_inline]] inline void AutopilotDriver::planLanes(float x0, float cy, Vec2 carHalf, Vec2 trigHalf,
                                                              float shieldLeft, const float* xNext) {
    // Where the car must not be (and what it gains) at each planning step and lane. Only the rows the
    // last plan's movers reached need clearing.
    static constexpr auto kOpenRow = [] {
        std::array<float, kRowLanes> row{};
        for (int i = kPlanCells; i < kRowLanes; ++i) row[static_cast<size_t>(i)] = kBlocked;
        return row;
    }();
    // (The gains were cleared as the last plan read them.)
    for (int t = dirtyFirst_; t <= dirtyLast_; ++t)
        for (int i = 0; i < kRowLanes; ++i) blocked_[t][kRowPad + i] = kOpenRow[static_cast<size_t>(i)];
    dirtyFirst_ = kPlanSteps + 1, dirtyLast_ = -1;
    const float cell = kLane;
    auto cellRange = [&](float lo, float hi, int& a, int& b) {
        a = std::max(0, static_cast<int>(std::ceil((lo - kRoadLeft) / cell)));
        b = std::min(kPlanCells - 1, static_cast<int>(std::floor((hi - kRoadLeft) / cell)));
    };
    for (const Mover& m : movers_) {
        // How near in y it must come to meet the car (traffic) or the trigger area (pickups).
        const float near = m.kind == 1 ? m.halfH + trigHalf.y : m.halfH + carHalf.y + 0.03f;
        int first, last;
        nearSteps(m.y, cy, m.speed, near, first, last);
        if (first > last) continue;
        dirtyFirst_ = std::min(dirtyFirst_, first), dirtyLast_ = std::max(dirtyLast_, last);
        // The lanes it covers are the same at every step: it moves only along y.
        if (m.kind == 1) {
            const float w = m.halfW + trigHalf.x - 0.15f;
            int a, b;
            cellRange(m.x - w, m.x + w, a, b);
            for (int t = first; t <= last; ++t) {
                const float time = static_cast<float>(t) * kPlanStep;
                const float y = m.y - m.speed * time;
                if (std::fabs(y - cy) >= near) continue;
                for (int i = a; i <= b; ++i) gain_[t][i] += kPickupGain;
            }
            continue;
        }
        int ramA, ramB, blockA, blockB, roomA, roomB;
        cellRange(m.x - m.halfW - carHalf.x, m.x + m.halfW + carHalf.x, ramA, ramB);
        const float w = m.halfW + carHalf.x + 0.03f;
        cellRange(m.x - w, m.x + w, blockA, blockB);
        cellRange(m.x - w - 0.35f, m.x + w + 0.35f, roomA, roomB);
        for (int t = first; t <= last; ++t) {
            const float time = static_cast<float>(t) * kPlanStep;
            const float y = m.y - m.speed * time;
            // Traffic moves once a frame and the steps are frames: what is checked here is what the
            // physics step will see.
            if (std::fabs(y - cy) >= near) continue;
            if (shieldLeft > time + 0.3f) {  // rammed cars are shield points
                for (int i = ramA; i <= ramB; ++i) gain_[t][i] += kRamGain;
                continue;
            }
            for (int i = blockA; i <= blockB; ++i) blocked_[t][kRowPad + i] = kBlocked;
            // A little room beyond the car's width is worth keeping.
            for (int i = roomA; i <= roomB; ++i) gain_[t][i] -= kRoomCost;
        }
    }
    // Keep to the plan of the last frame unless another is clearly better: two equally good ways
    // round a car, taken by turns, end in it. kKeepPlan per lane of distance from the last plan's lane
    // at the step (distances -kPlanCells+1 … kPlanCells-1, then the row's extra lanes).
    static const auto away = [] {
        std::array<float, 2 * kPlanCells - 1 + (kRowLanes - kPlanCells)> a{};
        for (size_t d = 0; d < a.size(); ++d)
            a[d] = kKeepPlan * static_cast<float>(std::abs(static_cast<int>(d) - (kPlanCells - 1)));
        return a;
    }();
    static constexpr std::array<float, kRowLanes> kNoCost{};
    auto keepCost = [&](int t) {
        return havePath_ && t >= 1 ? away.data() + (kPlanCells - 1 - path_[t]) : kNoCost.data();
    };

    // Best value reachable from each lane at each step, backwards in time. A step from lane i to lane
    // j must find the lanes it sweeps through (j included, i not: the car leaves it) free at both ends
    // of the step, because the touch's velocity moves the car during the physics step that still sees
    // the traffic where it was. Each offset d is one pass over the lanes with no branch: the sweep's
    // lanes add up their marks (0 when free, -inf when blocked), so a blocked sweep drops out of the
    // maximum, and the compiler can do the lanes side by side. The lanes beyond the road read as
    // blocked and out of reach.
    {
        const float* cost = keepCost(kPlanSteps);
        const float* here = &blocked_[kPlanSteps][kRowPad];
        float* value = &value_[kPlanSteps][kRowPad];
        for (int i = 0; i < kPlanCells; ++i) {
            const float x = kRoadLeft + cell * static_cast<float>(i);
            // The middle of the road leaves a way out to both sides for whatever comes next.
            const float open = (gain_[kPlanSteps][i] - cost[i]) - 0.3f * std::fabs(x);
            value[i] = here[i] < 0 ? -1e6f : open;
        }
        std::fill_n(gain_[kPlanSteps], kPlanCells, 0.0f);
    }
    const int reach = reach_;
    constexpr int kQuickReach = 4;
    for (int t = kPlanSteps - 1; t >= 0; --t) {
        const float* __restrict ahead = &value_[t + 1][kRowPad];
        const float* __restrict now = &blocked_[t][kRowPad];
        const float* __restrict then = &blocked_[t + 1][kRowPad];
        // Sooner trouble weighs more than later trouble: a doomed lane still prefers the later hit.
        const float doom = -1e6f * static_cast<float>(kPlanSteps + 1 - t);
        const float* __restrict cost = keepCost(t);
        float* __restrict gains = gain_[t];
        float* __restrict value = &value_[t][kRowPad];
#ifdef VELMORA_PLAN_VECTORS
        if (reach <= kQuickReach) {
            vectorStep(reach, ahead, now, then, gains, cost, doom, value);
            continue;
        }
#endif
        // (The gains in a pass of their own: a subtraction the blend would skip keeps the compiler from
        // doing the lanes side by side.)
        float gain[kRowLanes];
        for (int i = 0; i < kRowLanes; ++i) {
            gain[i] = gains[i] - cost[i];
            gains[i] = 0;  // open road for the next plan
        }
        // Staying in the lane is always open. A value never counts as worse than -1e9: past that, every
        // way is as bad as another and the lane's own steps decide. Each offset d takes one more lane
        // into the sweeps each way; the first one starts them.
        if (reach <= kQuickReach) {
            // The usual reach, known to the compiler: a lane's whole step in registers, one pass.
            auto quick = [&](auto reachOf) {
                constexpr int R = decltype(reachOf)::value;
                float mark[kQuickReach + kRowLanes + kQuickReach];
                float* m = mark + kQuickReach;
                for (int i = -R; i < kRowLanes + R; ++i) m[i] = now[i] + then[i];
                for (int i = 0; i < kRowLanes; ++i) {
                    float best = std::max(-1e9f, ahead[i]), sweptLeft = 0, sweptRight = 0;
                    for (int d = 1; d <= R; ++d) {
                        const float c = 0.02f * static_cast<float>(d);
                        if (d == 1) {
                            sweptLeft = m[i - d];
                            sweptRight = m[i + d];
                        } else {
                            sweptLeft += m[i - d];
                            sweptRight += m[i + d];
                        }
                        const float l = (ahead[i - d] - c) + sweptLeft;
                        const float r = (ahead[i + d] - c) + sweptRight;
                        best = std::max(best, std::max(l, r));
                    }
                    value[i] = (now[i] < 0 ? doom : gain[i]) + best;
                }
            };
            switch (reach) {
                case 1:
                    quick(std::integral_constant<int, 1>{});
                    break;
                case 2:
                    quick(std::integral_constant<int, 2>{});
                    break;
                case 3:
                    quick(std::integral_constant<int, 3>{});
                    break;
                default:
                    quick(std::integral_constant<int, 4>{});
                    break;
            }
        } else {
            float best[kRowLanes], sweptLeft[kRowLanes], sweptRight[kRowLanes];
            for (int i = 0; i < kRowLanes; ++i) best[i] = std::max(-1e9f, ahead[i]);
            // One pass per offset (the first starts the sweeps: there is nothing to add to yet).
            auto offset = [&](int d, auto start) {
                const float c = 0.02f * static_cast<float>(d);
                for (int i = 0; i < kRowLanes; ++i) {
                    const float markL = now[i - d] + then[i - d], markR = now[i + d] + then[i + d];
                    if constexpr (decltype(start)::value) {
                        sweptLeft[i] = markL;
                        sweptRight[i] = markR;
                    } else {
                        sweptLeft[i] += markL;
                        sweptRight[i] += markR;
                    }
                    const float l = (ahead[i - d] - c) + sweptLeft[i];
                    const float r = (ahead[i + d] - c) + sweptRight[i];
                    best[i] = std::max(best[i], std::max(l, r));
                }
            };
            offset(1, std::true_type{});
            for (int d = 2; d <= reach; ++d) offset(d, std::false_type{});
            for (int i = 0; i < kRowLanes; ++i) value[i] = (now[i] < 0 ? doom : gain[i]) + best[i];
        }
        for (int i = kPlanCells; i < kRowLanes; ++i) value[i] = kBlocked;
    }

    // The path from the lane the car is in now; ties keep to the lane.
    // (Lanes off the road read as blocked, so the lanes a step reaches need no bounds check.)
    auto laneFree = [&](int t, int j) {
        return blocked_[t][kRowPad + j] == 0 && blocked_[t + 1][kRowPad + j] == 0;
    };
    static const auto kStepCost = [] {
        std::array<float, kMaxReach + 1> c{};
        for (int d = 0; d <= kMaxReach; ++d) c[static_cast<size_t>(d)] = 0.02f * static_cast<float>(d);
        return c;
    }();
    const int here = std::clamp(static_cast<int>(std::lround((x0 - kRoadLeft) / cell)), 0, kPlanCells - 1);
    path_[0] = here;
    const int first = xNext ? 1 : 0;
    if (xNext)
        path_[1] = std::clamp(static_cast<int>(std::lround((*xNext - kRoadLeft) / cell)), 0, kPlanCells - 1);
    for (int t = first; t < kPlanSteps; ++t) {
        const int i = path_[t];
        int lo = i, hi = i;
        while (i - lo < reach && laneFree(t, lo - 1)) --lo;
        while (hi - i < reach && laneFree(t, hi + 1)) ++hi;
        int next = i;
        float best = -1e30f;
        for (int j = lo; j <= hi; ++j) {
            const float v = value_[t + 1][kRowPad + j] - kStepCost[static_cast<size_t>(std::abs(j - i))] +
                            (j == i ? 1e-3f : 0);
            if (v > best) best = v, next = j;
        }
        path_[t + 1] = next;
    }
    havePath_ = true;
    const int next = path_[first + 1];
    target_ = kRoadLeft + cell * static_cast<float>(next);
}

#ifdef VELMORA_PLAN_AVX2
__attribute__((target("avx2"))) void AutopilotDriver::planLanesAvx2(float x0, float cy, Vec2 carHalf,
                                                                    Vec2 trigHalf, float shieldLeft,
                                                                    const float* xNext) {
    planLanes(x0, cy, carHalf, trigHalf, shieldLeft, xNext);
}
#endif

void AutopilotDriver::plan(float x0, float cy, Vec2 carHalf, Vec2 trigHalf, float shieldLeft,
                           const float* xNext) {
#ifdef VELMORA_PLAN_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        planLanesAvx2(x0, cy, carHalf, trigHalf, shieldLeft, xNext);
        return;
    }
#endif
    planLanes(x0, cy, carHalf, trigHalf, shieldLeft, xNext);
}

void AutopilotDriver::steerTilt(Engine& e, float carX, float dt) {
    // Full speed towards the planned lane, so that the car keeps pace with the plan.
    const float speed = static_cast<float>(reach_) * kLane / kPlanStep;
    const float move = std::clamp(target_ - carX, -speed * dt, speed * dt);
    e.input.setAcceleration({move / kTiltGain, 0, -1});
}

void AutopilotDriver::steerButtons(Engine& e, float carX, float carSpeed, float dt) {
    // An arrow moves the car carSpeed × dt a frame: hold it while the planned lane is further than half
    // that, or than half a lane (a one-lane step of the plan must move the car).
    const float gap = target_ - carX;
    const float near = std::min(0.5f * carSpeed * dt, 0.45f * kLane);
    const int want = std::fabs(gap) <= near ? 0 : (gap < 0 ? -1 : 1);
    const Scene* s = e.scene();
    const Entity* button = want == 0 || !s ? nullptr : s->find(want < 0 ? "LeftButton" : "RightButton");
    std::array<Touch, 2> touches;
    int n = 0;
    // The thumb on the other arrow (or on none wanted now) comes off.
    if (touching_ && (heldArrow_ != want || !button)) {
        touches[static_cast<size_t>(n++)] = Touch{thumb_, heldAt_, TouchPhase::Ended};
        touching_ = false;
        heldArrow_ = 0;
        thumb_ = 1 - thumb_;
    }
    if (button) {
        // The button's middle in screen pixels (the canvas is 1080 × 1920, origin lower-left like the
        // screen's).
        const Rect r = uiRect(*button);
        heldAt_ = {(r.x + r.width * 0.5f) * static_cast<float>(e.screen.width) / 1080.0f,
                   (r.y + r.height * 0.5f) * static_cast<float>(e.screen.height) / 1920.0f};
        touches[static_cast<size_t>(n++)] =
            Touch{thumb_, heldAt_, touching_ ? TouchPhase::Stationary : TouchPhase::Began};
        touching_ = true;
        heldArrow_ = want;
    }
    if (n > 0)
        e.input.setTouches(touches.data(), n);
    else
        e.input.clearTouches();
}

void AutopilotDriver::steerTouch(Engine& e, float carX, float carY, float carSpeed) {
    const Camera* cam = Camera::main();
    if (!cam || carSpeed <= 0) return;
    // The finger leads the car by what gives the wanted speed: the car moves at carSpeed × the distance.
    const float dt = e.time.unscaledDeltaTime > 0 ? e.time.unscaledDeltaTime : 1.0f / 60.0f;
    const float speed = static_cast<float>(reach_) * kLane / kPlanStep;
    const float v = std::clamp((target_ - carX) / dt, -speed, speed);
    const float fx = carX + v / carSpeed;
    Touch t{0, cam->worldToScreenPoint({fx, carY, 0}), TouchPhase::Began};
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

// Wide enough for four counters at their largest.
int64_t pickupsCollected(const Store& st) {
    return int64_t{st.getInt(keys::stats_x2_get)} + st.getInt(keys::stats_x3_get) +
           st.getInt(keys::stats_shield_get) + st.getInt(keys::stats_rocket_get);
}

struct RunRecord {
    int32_t score = 0;
    int passed = 0;
    int64_t pickups = 0;
    int64_t rockets = 0;
    uint64_t frames = 0;
};

// Presses the game-over panel's replay button as a player would; the action itself when it cannot.
void pressReplay(Engine& e) {
    if (Scene* s = e.scene())
        if (Entity* b = s->find("ReplayButton"))
            if (auto* button = b->getComponent<Button>(); button && button->click()) return;
    if (auto* gui = e.findComponent<GameUIManager>()) invokeAction(*gui, "Replay");
}

// Starts the first run: through the menu's Play (DAILY ROAD for the daily road) when the menu has one,
// else by loading "game".
void startFirstRun(Engine& e, float dt) {
    const bool daily = DailyMode::active();
    const char* component = daily ? "DailyRoadButton" : "MenuUIManager";
    const char* action = daily ? "DailyRoad" : "Play";
    e.loadScene("mainmenu");
    for (int i = 0; i < 3; ++i) e.frame(dt);
    if (Scene* s = e.scene())
        for (Entity* en : s->entities())
            if (Component* menu = en->findComponent(component); menu && hasAction(*menu, action)) {
                invokeAction(*menu, action);
                e.frame(dt);
                if (e.sceneName() == "game") return;
            }
    prefAdd(keys::stats_games_played, 1);  // what the menu's Play counts
    e.loadSceneNow("game");
}

// Presses the game-over panel's replay button with a finger on it (what `press ReplayButton` does); the
// action itself when the button cannot be pressed. Returns the scenario command that does the same.
std::string pressReplayButton(Engine& e) {
    if (Scene* s = e.scene())
        if (Entity* b = s->find("ReplayButton"))
            if (auto* button = b->getComponent<Button>();
                button && button->interactable && button->isActiveAndEnabled() && e.pointer.downOn(*b)) {
                e.pointer.upOn(*b, true);
                return "press ReplayButton";
            }
    if (auto* gui = e.findComponent<GameUIManager>()) {
        invokeAction(*gui, "Replay");
        return "call GameUIManager.Replay";
    }
    return {};
}

}  // namespace

void AutopilotSeat::beforeFrame(Engine& e, float dt) {
    if (!adsOff_) {
        for (const char* placement : {"video", "rewardedVideo"}) {
            e.simulatedAds().setReady(placement, false);
            did(std::string("ads ready ") + placement + " no");
        }
        adsOff_ = true;
    }
    Scene* s = e.scene();
    if (!s) return;
    if (e.sceneName() == "mainmenu") {
        waited_ += dt;
        if (waited_ < 1.0) return;  // the menu has settled
        waited_ = 0;
        // A date given (--daily): the runs are that day's road, started with DAILY ROAD.
        const bool daily = DailyMode::pinnedDate() != 0;
        const char* component = daily ? "DailyRoadButton" : "MenuUIManager";
        const char* action = daily ? "DailyRoad" : "Play";
        for (Entity* en : s->entities())
            if (Component* menu = en->findComponent(component); menu && hasAction(*menu, action)) {
                invokeAction(*menu, action);
                did(std::string("call ") + component + "." + action);
                return;
            }
        return;
    }
    if (e.sceneName() != "game") return;
    driver_.drive(e, dt);
    if (e.store.getInt(keys::playeralive) != 0 || e.ads()->isShowing()) {
        waited_ = 0;
        return;
    }
    waited_ += dt;
    if (waited_ >= replayDelay_) {
        waited_ = 0;
        if (const std::string command = pressReplayButton(e); !command.empty()) did(command);
    }
}

int runAutopilot(const AutopilotOptions& options, AutopilotSummary* summary) {
    Session session;
    SessionOptions so = options;
    so.seed = options.seed.value_or(kAutopilotSeed);
    so.quietLog = true;
    std::string error;
    if (!session.open(so, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kExitSaveFolder;
    }
    Engine& e = session.engine();
    std::optional<CounterWatch> watch;
    if (options.checkCounters) watch.emplace();
    // The save file is written on the real clock, a few times a second, however fast the frames run.
    e.useRealClock = true;
    const int preset = options.controlPreset == 1 || options.controlPreset == 2 ? options.controlPreset : 0;
    prefSet(keys::controlpreset, preset);
    AutopilotDriver driver(preset, options.reactionTime, options.lateralSpeed);

    const bool onDisplay = options.displayHz > 0;
    const float dt = onDisplay ? TickClock::kTickSeconds : options.dt > 0 ? options.dt : 1.0f / 60.0f;
    TickClock clock;
    int owed = 0;  // ticks of the displayed frame not run yet
    uint64_t displayed = 0;
    const auto wallStart = std::chrono::steady_clock::now();
    startFirstRun(e, dt);

    std::vector<RunRecord> runs;
    RunRecord cur;
    int64_t pickupsAtStart = pickupsCollected(e.store);
    int64_t rocketsAtStart = e.store.getInt(keys::stats_rockets_fired);
    int loadsSeen = e.sceneLoads();
    double crashedFor = -1;  // seconds since the crash, −1 while alive
    double simulated = 0;
    uint64_t totalFrames = 0;
    size_t maxEntities = 0;
    double memoryAfterFirstRun = 0, memoryMax = 0;
    bool outputClosed = false;

    auto finishRun = [&](bool complete) {
        cur.score = GameData::score;
        if (auto* am = e.findComponent<AudioManager>())
            cur.passed = am->carScore ? am->carScore->playCount : 0;
        cur.pickups = (pickupsCollected(e.store) - pickupsAtStart) / 2;
        cur.rockets = int64_t{e.store.getInt(keys::stats_rockets_fired)} - rocketsAtStart;
        runs.push_back(cur);
        if (!options.quiet)
            std::printf(
                "run %zu: score %d, cars passed %d, pickups %lld, rockets fired %lld, frames %llu%s\n",
                runs.size(), cur.score, cur.passed, static_cast<long long>(cur.pickups),
                static_cast<long long>(cur.rockets), static_cast<unsigned long long>(cur.frames),
                complete ? "" : " (time up)");
        // A finished daily run's proof, for --verify (and anyone) to replay.
        if (const auto* daily = complete && !options.quiet ? e.findComponent<DailyRun>(true) : nullptr;
            daily && !daily->proof().code().empty())
            std::printf("proof %s\n", daily->proof().code().c_str());
        // A closed output (the reader went away: `| head`) stops the autopilot as a quit would.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) outputClosed = true;
        const double mb = residentMegabytes();
        if (runs.size() == 1) memoryAfterFirstRun = mb;
        memoryMax = std::max(memoryMax, mb);
    };

    for (;;) {
        if (simulated >= options.seconds) {
            finishRun(false);
            break;
        }
        if (quitSignalled()) {  // stopped from outside: end like the time running out
            std::fprintf(stderr, "velmora: %s received; the autopilot stops and saves the game\n",
                         quitSignalName(quitSignal()));
            finishRun(false);
            break;
        }
        if (onDisplay) {
            while (owed == 0) owed = clock.advance(1.0 / options.displayHz), ++displayed;
            --owed;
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
            rocketsAtStart = e.store.getInt(keys::stats_rockets_fired);
            crashedFor = -1;
            continue;
        }
        if (crashedFor < 0) {
            if (cur.frames > 1 && e.store.getInt(keys::playeralive) == 0) crashedFor = 0;
            continue;
        }
        crashedFor += dt;
        if (crashedFor >= options.replayDelay && !e.ads()->isShowing()) {
            finishRun(true);
            if (outputClosed) break;
            if (options.runs > 0 && static_cast<int>(runs.size()) >= options.runs) break;
            pressReplay(e);
            crashedFor = -1e9;  // wait for the load
        }
    }

    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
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
    if (onDisplay)
        std::printf("autopilot: %llu displayed frames at %d Hz, %llu ticks let go after stalls\n",
                    static_cast<unsigned long long>(displayed), options.displayHz,
                    static_cast<unsigned long long>(clock.dropped()));
    if (summary) *summary = {runs.size(), simulated, wall, memoryAfterFirstRun, memoryMax};
    if (outputClosed || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "velmora: the standard output is closed; the autopilot stopped after %zu runs\n",
                     runs.size());
        return session.finish(kExitWriteFailed, std::cerr);
    }
    if (watch && !watch->decreases().empty()) {
        for (const std::string& d : watch->decreases())
            std::printf("autopilot: a saved counter %s\n", d.c_str());
        return session.finish(kExitFailed, std::cerr);
    }
    return session.finish(kExitOk, std::cerr);
}

}  // namespace vel
