// The daily road: dates, the day's seeds, the road that is the same whatever the driver does, the day's
// bests in their 30 slots.
#include "state/daily_road.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/session.h"
#include "engine/entity.h"
#include "game/game_ui_manager.h"
#include "game/tags.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {
namespace {

TEST(DailyDates, ParseAcceptsOnlyRealDatesInTheirOneForm) {
    const std::pair<const char*, DayStamp> cases[] = {
        {"2026-12-26", 20261226},
        {"1970-01-01", 19700101},
        {"2024-02-29", 20240229},
        {"2000-02-29", 20000229},
        {"9999-12-31", 99991231},
        {"2026-02-29", 0},
        {"1900-02-29", 0},
        {"2026-13-01", 0},
        {"2026-00-10", 0},
        {"2026-04-31", 0},
        {"2026-12-00", 0},
        {"1969-12-31", 0},
        {"2026-1-26", 0},
        {"2026/12/26", 0},
        {"2026-12-26 ", 0},
        {"+026-12-26", 0},
        {"", 0},
        {"20261226", 0},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(parseDayStamp(text), want) << text;
}

TEST(DailyDates, DayNumbersAndTheUtcDayOfAnInstant) {
    EXPECT_EQ(dayNumber(19700101), 0);
    EXPECT_EQ(dayNumber(20000301), 11017);
    EXPECT_EQ(dayNumber(20261226), 20813);
    EXPECT_EQ(formatDayStamp(20240229), "2024-02-29");
    const std::pair<int64_t, DayStamp> instants[] = {
        {0, 19700101},          {86399, 19700101},      {86400, 19700102},
        {-1, 19691231},         {1798761599, 20261231}, {1798761600, 20270101},
        {1709164800, 20240229}, {1709251199, 20240229}, {1709251200, 20240301},
    };
    for (const auto& [t, want] : instants) EXPECT_EQ(dayStampOfUnixTime(t), want) << t;
    for (DayStamp d : {19700101, 20240229, 20261226, 20270101})
        EXPECT_EQ(dayStampOfUnixTime(int64_t{dayNumber(d)} * 86400), d);
}

// The seeds are part of what makes a day's road the same for everybody: they must never change.
TEST(DailyDates, SeedsAreFixedValuesOfTheDateAndThePurpose) {
    EXPECT_EQ(daySeed(20261226, "traffic"), 0x1708e79958a29132ull);
    EXPECT_EQ(daySeed(20261226, "pickups"), 0x3e09204d389cd6ceull);
    EXPECT_NE(daySeed(20261226, "traffic"), daySeed(20261227, "traffic"));
    Random r(daySeed(20261226, "traffic"));
    EXPECT_EQ(r.next(), 1275663823u);
}

// What a run shows of its road: each traffic car and pickup once, with the frame it appeared in and where.
struct Sighting {
    int frame;
    std::string name;
    int xMillimetres;
    bool operator==(const Sighting&) const = default;
};

struct Drive {
    std::vector<Sighting> traffic, pickups;
    int crashFrame = -1;  // the frame "playeralive" went to 0 (-1: still alive at the end)
};

// Drives one run of the scene "game" on `date` (0: an ordinary run) for `frames` frames, `steer` setting
// the inputs before each frame.
Drive drive(DayStamp date, int frames, const std::function<void(Engine&, int)>& steer) {
    Session session;
    SessionOptions o;
    o.quietLog = true;
    o.dailyDate = date;
    std::string error;
    EXPECT_TRUE(session.open(o, error)) << error;
    Engine& e = session.engine();
    e.loadSceneNow("game");
    Drive d;
    std::set<std::pair<uint32_t, uint32_t>> seen;
    for (int f = 0; f < frames; ++f) {
        steer(e, f);
        e.frame(1.0f / 60.0f);
        if (d.crashFrame < 0 && e.store.getInt(keys::playeralive) == 0) d.crashFrame = f;
        for (const Entity* en : e.scene()->entities()) {
            const bool traffic = tags::isTraffic(en->tag);
            const bool pickup = en->tag == tags::pick2x || en->tag == tags::pick3x ||
                                en->tag == tags::pickshield || en->tag == tags::pickrocket;
            if (!(traffic || pickup) || !seen.insert({en->objectSlot(), en->objectGeneration()}).second)
                continue;
            (traffic ? d.traffic : d.pickups)
                .push_back({f, en->name, static_cast<int>(std::lround(en->position.x * 1000))});
        }
    }
    return d;
}

// The sightings up to (not including) `frame`.
std::vector<Sighting> before(const std::vector<Sighting>& s, int frame) {
    std::vector<Sighting> out;
    for (const Sighting& x : s)
        if (x.frame < frame) out.push_back(x);
    return out;
}

int endOfBoth(const Drive& a, const Drive& b, int frames) {
    const int ea = a.crashFrame < 0 ? frames : a.crashFrame, eb = b.crashFrame < 0 ? frames : b.crashFrame;
    return std::min(ea, eb);
}

void tilt(Engine& e, float x) {
    e.input.setAcceleration({x, 0, -1});
}

constexpr int kFrames = 60 * 60;
constexpr DayStamp kDay = 20261226;

// Keeps the shield flag up, so that a run lasts whatever the steering meets.
void shielded(Engine&) {
    GameUIManager::Instance().pickupShieldActive = true;
}

TEST(DailyRoadRuns, TheSameDateShowsTheSameRoadWhateverTheDriverDoes) {
    const Drive left = drive(kDay, kFrames, [](Engine& e, int) {
        shielded(e);
        tilt(e, -0.6f);
    });
    const Drive weave = drive(kDay, kFrames, [](Engine& e, int f) {
        shielded(e);
        tilt(e, (f / 40) % 2 ? 0.5f : -0.5f);
        // For a stretch the player has all three of x2, x3 and the shield up, which stops pickups from
        // dropping; the day's draws must go on as if it had not.
        GameUIManager& gui = GameUIManager::Instance();
        const bool stretch = f >= 60 * 9 && f < 60 * 24;
        gui.pickup2XActive = gui.pickup3XActive = stretch;
    });
    const int end = endOfBoth(left, weave, kFrames);
    const std::vector<Sighting> a = before(left.traffic, end), b = before(weave.traffic, end);
    ASSERT_GE(a.size(), 60u) << "the runs ended before enough traffic came";
    EXPECT_EQ(a, b);
    // Pickups: the same ones at the same moments, except those the stretch held back.
    auto outsideStretch = [&](const std::vector<Sighting>& s) {
        std::vector<Sighting> out;
        for (const Sighting& x : before(s, end))
            if (x.frame < 60 * 9 || x.frame >= 60 * 24) out.push_back(x);
        return out;
    };
    const std::vector<Sighting> pa = outsideStretch(left.pickups), pb = outsideStretch(weave.pickups);
    ASSERT_GE(pa.size(), 4u) << "too few pickups came to compare";
    EXPECT_EQ(pa, pb);
}

TEST(DailyRoadRuns, AnotherDateIsAnotherRoadAndAnOrdinaryRunIsNotADailyOne) {
    const auto still = [](Engine& e, int) { tilt(e, 0); };
    const Drive today = drive(kDay, 60 * 20, still), tomorrow = drive(20261227, 60 * 20, still),
                ordinary = drive(0, 60 * 20, still);
    const int end = std::min(endOfBoth(today, tomorrow, 60 * 20), endOfBoth(today, ordinary, 60 * 20));
    ASSERT_GE(before(today.traffic, end).size(), 3u);
    EXPECT_NE(before(today.traffic, end), before(tomorrow.traffic, end));
    EXPECT_NE(before(today.traffic, end), before(ordinary.traffic, end));
}

TEST(DailyRoadRuns, ARunGoingOnOverMidnightKeepsItsRoad) {
    const auto still = [](Engine& e, int) {
        shielded(e);
        tilt(e, -0.6f);
    };
    const Drive plain = drive(kDay, 60 * 30, still);
    const Drive overMidnight = drive(kDay, 60 * 30, [](Engine& e, int f) {
        tilt(e, -0.6f);
        if (f == 60 * 8) DailyMode::pinDate(20261227);  // the clock turns to the next day
    });
    const int end = endOfBoth(plain, overMidnight, 60 * 30);
    ASSERT_GE(before(plain.traffic, end).size(), 20u);
    EXPECT_EQ(before(plain.traffic, end), before(overMidnight.traffic, end));
}

}  // namespace
}  // namespace vel
