// The daily road: dates, the day's seeds, the road that is the same whatever the driver does, the day's
// bests in their 30 slots.
#include "state/daily_road.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/scenario.h"
#include "app/session.h"
#include "engine/entity.h"
#include "game/game_ui_manager.h"
#include "game/tags.h"
#include "services/store.h"
#include "state/ghost_track.h"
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

// The store after the same two runs started from the menu by `button`, with traffic held back so that
// both runs meet only the car that ends them.
std::map<std::string, int32_t, std::less<>> storeAfterTwoRuns(const std::string& button) {
    const std::string text =
        "ads ready video no\n"
        "load mainmenu\n"
        "press " +
        button +
        "\n"
        "frames 2\n"
        "set CarSpawner.gameStarted 1000\n"
        "seconds 3\n"
        "store rocketscore 30\n"
        "spawn enemycar @PlayerCar 0 2.3\n"
        "frames 20\n"
        "call GameUIManager.Replay\n"
        "frames 3\n"
        "set CarSpawner.gameStarted 1000\n"
        "seconds 3\n"
        "spawn enemycar @PlayerCar 0 2.3\n"
        "frames 20\n"
        "call GameUIManager.ReturnToMainMenuWithAds\n"
        "frames 3\n";
    std::istringstream in(text);
    const Script script = parseScenario(in, "two runs");
    EXPECT_TRUE(script.errors.empty());
    Session session;
    SessionOptions o;
    o.quietLog = true;
    std::string error;
    EXPECT_TRUE(session.open(o, error)) << error;
    DailyMode::pinDate(kDay);
    std::ostringstream out;
    const ScenarioTally t = runScript(script, session.engine(), out);
    EXPECT_EQ(t.failed, 0) << out.str();
    return session.engine().store.entries();
}

TEST(DailyRoadRuns, ADailyRunChangesNoKeyOfTheGameOtherwiseThanPlayDoes) {
    const auto play = storeAfterTwoRuns("PlayButton");
    auto daily = storeAfterTwoRuns("DailyRoadButton");
    // Its own keys: the day's slot (2026-12-26 is slot 23).
    EXPECT_EQ(daily["daily_day_23"], kDay);
    EXPECT_EQ(daily["daily_best_23"], 30);
    std::erase_if(daily,
                  [](const auto& kv) { return kv.first == "daily_day_23" || kv.first == "daily_best_23"; });
    EXPECT_EQ(daily, play);
    EXPECT_EQ(play.at(std::string(keys::stats_games_played)), 2);
}

TEST(DailyGhost, FilesRoundTripAndDamageIsNamed) {
    GhostTrack g;
    g.day = kDay;
    g.score = 147;
    for (int i = 0; i < 90; ++i) g.add({-1.5f + 0.01f * static_cast<float>(i), -3.0f});
    g.add({40.0f, -40.0f});  // beyond what the file holds: kept at the edge
    const std::string bytes = encodeGhost(g);
    EXPECT_EQ(bytes.size(), kGhostHeaderBytes + 91 * 4 + 4);
    EXPECT_EQ(bytes.substr(0, 8), "VGHOST1\n");
    GhostTrack back;
    std::string what;
    ASSERT_TRUE(decodeGhost(bytes, back, what)) << what;
    EXPECT_EQ(back.day, kDay);
    EXPECT_EQ(back.score, 147);
    ASSERT_EQ(back.samples.size(), 91u);
    EXPECT_EQ(back.samples[10][0], -1400);
    EXPECT_EQ(back.samples[90][0], 32767);
    EXPECT_EQ(back.samples[90][1], -32767);

    auto withCrc = [](std::string b) {  // a body changed on purpose, its checksum made to match again
        b.resize(b.size() - 4);
        const uint32_t c = crc32(b);
        for (int i = 0; i < 4; ++i) b += static_cast<char>((c >> (8 * i)) & 0xFF);
        return b;
    };
    std::string flipped = bytes, badRate = bytes, badDate = bytes, longer = bytes;
    flipped[40] ^= 0x10;
    badRate[16] = 31;
    badDate[8] = 0x7F;  // 20261226 becomes a day that is no date
    longer[18] = 92;    // claims one sample more than it holds
    const std::pair<std::string, const char*> damaged[] = {
        {"", "not a ghost file"},           {"VELMORA save 1\n", "not a ghost file"},
        {bytes.substr(0, 20), "truncated"}, {bytes.substr(0, bytes.size() - 1), "checksum mismatch"},
        {flipped, "checksum mismatch"},     {withCrc(badRate), "unknown sample rate 31"},
        {withCrc(badDate), "bad date"},     {withCrc(longer), "does not match its 92 samples"},
    };
    for (const auto& [b, want] : damaged) {
        GhostTrack t;
        std::string w;
        EXPECT_FALSE(decodeGhost(b, t, w)) << want;
        EXPECT_NE(w.find(want), std::string::npos) << w;
    }
}

// The reader's limit on samples holds at its edge: a whole, intact file of the most samples a ghost
// holds is read, one with a sample more (its length and checksum made to match) is refused.
TEST(DailyGhost, TheLongestGhostIsReadAndOneSampleMoreIsRefused) {
    GhostTrack full;
    full.day = kDay;
    full.samples.assign(kMaxGhostSamples, {12, -34});
    const std::string bytes = encodeGhost(full);
    ASSERT_EQ(bytes.size(), kMaxGhostFileBytes);
    auto withSamples = [&bytes](uint32_t n) {
        std::string b = bytes.substr(0, bytes.size() - 4);
        b.resize(kGhostHeaderBytes + size_t{n} * 4, '\0');
        for (int i = 0; i < 4; ++i) b[18 + static_cast<size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
        const uint32_t c = crc32(b);
        for (int i = 0; i < 4; ++i) b += static_cast<char>((c >> (8 * i)) & 0xFF);
        return b;
    };
    const auto most = static_cast<uint32_t>(kMaxGhostSamples);
    for (uint32_t n : {most - 1, most, most + 1}) {
        SCOPED_TRACE(n);
        GhostTrack back;
        std::string what;
        const bool read = decodeGhost(withSamples(n), back, what);
        EXPECT_EQ(read, n <= most) << what;
        if (read) {
            EXPECT_EQ(back.samples.size(), n);
        } else {
            EXPECT_NE(what.find("does not match its " + std::to_string(n) + " samples"), std::string::npos)
                << what;
            EXPECT_TRUE(back.samples.empty());
        }
    }
}

TEST(DailyGhost, PositionsBetweenSamplesAndAfterTheEnd) {
    GhostTrack g;
    g.add({0, -3});
    g.add({0.3f, -3});
    g.add({0.6f, -2});
    const std::pair<double, float> at[] = {{0.0, 0.0f},
                                           {0.5 / kGhostRate, 0.15f},
                                           {1.0 / kGhostRate, 0.3f},
                                           {2.0 / kGhostRate, 0.6f},
                                           {2.9 / kGhostRate, 0.6f}};
    for (const auto& [t, x] : at) {
        Vec2 p;
        ASSERT_TRUE(g.at(t, p)) << t;
        EXPECT_NEAR(p.x, x, 1e-4) << t;
    }
    Vec2 p;
    EXPECT_FALSE(g.at(3.0 / kGhostRate, p));  // the run had ended there
    EXPECT_FALSE(g.at(-0.01, p));
    EXPECT_FALSE(GhostTrack{}.at(0, p));
    GhostTrack full;
    full.samples.resize(kMaxGhostSamples);
    EXPECT_FALSE(full.add({0, 0}));
    EXPECT_EQ(full.samples.size(), kMaxGhostSamples);
}

}  // namespace
}  // namespace vel
