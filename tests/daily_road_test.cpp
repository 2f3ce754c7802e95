// The daily road: dates, the day's seeds, the road that is the same whatever the driver does, the day's
// bests in their 30 slots.
#include "state/daily_road.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/scenario.h"
#include "app/session.h"
#include "engine/entity.h"
#include "game/daily_run.h"
#include "game/game_ui_manager.h"
#include "game/tags.h"
#include "services/store/store.h"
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
    // Before the start, after the end, however far, and no time at all: no position.
    for (const double t :
         {3.0 / kGhostRate, -0.01, 1e10, 1e19, 1e300, std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(g.at(t, p)) << t;
    EXPECT_FALSE(GhostTrack{}.at(0, p));
    GhostTrack full;
    full.samples.resize(kMaxGhostSamples);
    EXPECT_FALSE(full.add({0, 0}));
    EXPECT_EQ(full.samples.size(), kMaxGhostSamples);
}

// The ghost beside a real save folder: it goes only where the save goes, a ghost that cannot be written is
// a save that failed, and a ghost is shown only beside the best it was driven for.
class DailyGhostFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() / ("velmora-ghost-test-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    static SessionOptions on(const std::filesystem::path& dir) {
        SessionOptions o;
        o.quietLog = true;
        o.dataDir = dir;
        return o;
    }
    static GhostTrack ghostOf(DayStamp day, int32_t score) {
        GhostTrack g;
        g.day = day;
        g.score = score;
        for (int i = 0; i < 30; ++i) g.add({0.1f * static_cast<float>(i), -3.0f});
        return g;
    }
    static std::string text(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::filesystem::path root_;
};

TEST_F(DailyGhostFolder, TheGhostGoesOnlyIntoTheFolderTheGameOwns) {
    const std::filesystem::path dir = root_ / "save", away = root_ / "moved-away";
    Session a;
    std::string error;
    ASSERT_TRUE(a.open(on(dir), error)) << error;
    a.engine().store.flush();
    std::filesystem::rename(dir, away);
    // Another game starts on a new folder at the same path, with a best and a ghost of its own.
    Store b(Store::Writes::kOnCaller);
    ASSERT_TRUE(b.open(dir, error)) << error;
    b.setInt(dailyDayKey(kDay), kDay);
    b.setInt(dailyBestKey(kDay), 5103);
    b.putFile(kGhostFileName, encodeGhost(ghostOf(kDay, 5103)));
    b.flush();
    const std::string bGhost = text(dir / kGhostFileName);

    ASSERT_TRUE(offerDailyBest(kDay, 777));
    saveDailyGhost(ghostOf(kDay, 777));
    a.engine().store.flush();
    std::ostringstream err;
    EXPECT_EQ(a.finish(0, err), kExitNotSaved);
    EXPECT_NE(err.str().find("another game uses it now"), std::string::npos) << err.str();
    EXPECT_EQ(text(dir / kGhostFileName), bGhost);
    EXPECT_FALSE(std::filesystem::exists(away / kGhostFileName));
}

TEST_F(DailyGhostFolder, TheGhostReachesTheDiskOnlyWithItsBest) {
    const std::filesystem::path dir = root_ / "save";
    Session s;
    std::string error;
    ASSERT_TRUE(s.open(on(dir), error)) << error;
    Store& store = s.engine().store;
    store.flush();
    // A run ends with the day's best: what a kill at this moment leaves on the disk has neither.
    ASSERT_TRUE(offerDailyBest(kDay, 777));
    saveDailyGhost(ghostOf(kDay, 777));
    EXPECT_FALSE(std::filesystem::exists(dir / kGhostFileName));
    EXPECT_EQ(text(dir / "save.dat").find(dailyBestKey(kDay) + "=777\n"), std::string::npos);
    // The next periodic write takes both.
    store.tick(1e6);
    store.waitForWrites();
    EXPECT_NE(text(dir / "save.dat").find(dailyBestKey(kDay) + "=777\n"), std::string::npos);
    GhostTrack back;
    std::string what;
    ASSERT_TRUE(decodeGhost(text(dir / kGhostFileName), back, what)) << what;
    EXPECT_EQ(back.score, 777);
}

TEST_F(DailyGhostFolder, AGhostThatCannotBeWrittenIsASaveThatFailed) {
    const std::pair<const char*, const char*> planted[] = {
        {"daily_ghost.dat.tmp", "daily_ghost.dat.tmp\": Is a directory"},
        {"daily_ghost.dat", "renaming"},
    };
    for (const auto& [name, says] : planted) {
        const std::filesystem::path dir = root_ / name;
        {
            Session s;
            std::string error;
            ASSERT_TRUE(s.open(on(dir), error)) << error;
            std::filesystem::create_directories(dir / name / "inside");
            ASSERT_TRUE(offerDailyBest(kDay, 777));
            saveDailyGhost(ghostOf(kDay, 777));
            s.engine().store.flush();
            // Shown on the screen as a save that failed; the save itself (the best) is on the disk.
            const std::string shown = s.engine().store.lastWriteError();
            EXPECT_NE(shown.find(says), std::string::npos) << name << ": " << shown;
            EXPECT_NE(text(dir / "save.dat").find(dailyBestKey(kDay) + "=777\n"), std::string::npos) << name;
            std::ostringstream err;
            EXPECT_EQ(s.finish(0, err), kExitNotSaved) << name;
            EXPECT_NE(
                err.str().find("the game is not saved: cannot write \"" + (dir / kGhostFileName).string()),
                std::string::npos)
                << name << ": " << err.str();
        }
        // Once the folder is in order again, the next game writes the ghost the first one could not.
        std::filesystem::remove_all(dir / name);
        Session s;
        std::string error;
        ASSERT_TRUE(s.open(on(dir), error)) << error;
        EXPECT_TRUE(loadDailyGhost(kDay).samples.empty()) << name;
        ASSERT_TRUE(offerDailyBest(kDay, 800));
        saveDailyGhost(ghostOf(kDay, 800));
        std::ostringstream err;
        EXPECT_EQ(s.finish(0, err), 0) << name << ": " << err.str();
        GhostTrack back;
        std::string what;
        ASSERT_TRUE(decodeGhost(text(dir / kGhostFileName), back, what)) << name << ": " << what;
        EXPECT_EQ(back.score, 800);
    }
}

TEST_F(DailyGhostFolder, AGhostIsShownOnlyBesideTheBestItWasDrivenFor) {
    // What a kill between the writes of the save and of the ghost can leave: a ghost a run ahead of the
    // best kept, or a run behind it.
    const std::filesystem::path dir = root_ / "save";
    struct Case {
        DayStamp ghostDay;
        int32_t ghostScore, best;
        bool shown;
    };
    const Case cases[] = {
        {kDay, 777, 777, true},
        {kDay, 777, 500, false},
        {kDay, 500, 777, false},
        {20261227, 777, 777, false},
    };
    for (const Case& c : cases) {
        Session s;
        std::string error;
        ASSERT_TRUE(s.open(on(dir), error)) << error;
        prefSet(dailyDayKey(kDay).c_str(), kDay);
        prefSet(dailyBestKey(kDay).c_str(), c.best);
        {
            std::ofstream(dir / kGhostFileName, std::ios::binary)
                << encodeGhost(ghostOf(c.ghostDay, c.ghostScore));
        }
        const GhostTrack shown = loadDailyGhost(kDay);
        EXPECT_EQ(!shown.samples.empty(), c.shown) << c.ghostScore << " beside a best of " << c.best;
        if (c.shown) {
            EXPECT_EQ(shown.score, c.best);
        }
    }
}

}  // namespace
}  // namespace vel
