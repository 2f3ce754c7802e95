// The autopilot's planner: a grid of lanes by steps of look-ahead, filled with what the traffic and
// the pickups will do, and the best way through it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

#include "app/autopilot.h"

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

// The road as the player car knows it, and the plan's lanes.
constexpr float kRoadLeft = PlayerControl::kRoadLeft;
constexpr float kLane = AutopilotDriver::kLaneWidth;
// The mark of a blocked lane in the plan: adds up to "out of reach" in any sum.
constexpr float kBlocked = -std::numeric_limits<float>::infinity();
// Per-step weights of the plan.
constexpr float kRoomCost = 0.1f;     // keeping a little room beyond a car's width
constexpr float kPickupGain = 0.33f;  // being where a pickup meets the trigger area
constexpr float kRamGain = 0.17f;     // meeting traffic while the shield lasts
constexpr float kKeepPlan = 0.01f;    // per lane away from the last frame's plan

}  // namespace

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

}  // namespace vel
