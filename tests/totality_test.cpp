// The Totality sum: which keys count, in which order, and what happens at the int32 limit.
#include "state/totality.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "runtime/engine.h"
#include "state/game_data.h"
#include "state/keys.h"

namespace vel {
namespace {

class TotalityTest : public ::testing::Test {
  protected:
    void SetUp() override { GameData::reset(); }
    void TearDown() override { GameData::reset(); }
    Engine engine_;
};

TEST_F(TotalityTest, EmptyStoreSumsToZero) {
    TotalityMirrors m;
    m.read();
    EXPECT_EQ(m.sum(), 0);
}

TEST_F(TotalityTest, FourteenKeysAndTheTwoAdCountersCountOnce) {
    const char* counted[] = {keys::stats_games_played, keys::highscore,         keys::stats_all_scores,
                             keys::cars_unlocked,      keys::stats_car_crashes, keys::stats_rockets_fired,
                             keys::cars_destroyed,     keys::stats_police_in,   keys::stats_ambulance_in,
                             keys::stats_x2_get,       keys::stats_x3_get,      keys::stats_x5_get,
                             keys::stats_shield_get,   keys::stats_rocket_get};
    int32_t expected = 0, weight = 1;
    for (const char* k : counted) {
        engine_.store.setInt(k, weight);
        expected += weight;
        weight *= 2;  // distinct bits: a term counted twice or missed shows in the sum
    }
    // Keys that are not terms.
    engine_.store.setInt(keys::cars_destroyed_r, 1 << 20);
    engine_.store.setInt(keys::alltotality, 1 << 21);
    engine_.store.setInt(keys::totalityAds, 1 << 22);
    engine_.store.setInt(keys::adsWatched, 1 << 23);
    GameData::totalityFromAds = 1 << 24;
    GameData::totalAdsWatched = 1 << 25;
    TotalityMirrors m;
    m.read();
    EXPECT_EQ(m.tpol, 1 << 7);
    EXPECT_EQ(m.trocket, 1 << 13);
    EXPECT_EQ(m.sum(), expected + (1 << 24) + (1 << 25));
}

TEST_F(TotalityTest, SaturatesInsteadOfOverflowing) {
    engine_.store.setInt(keys::stats_all_scores, std::numeric_limits<int32_t>::max());
    engine_.store.setInt(keys::highscore, 5);
    TotalityMirrors m;
    m.read();
    EXPECT_EQ(m.sum(), std::numeric_limits<int32_t>::max());
    engine_.store.setInt(keys::highscore, std::numeric_limits<int32_t>::min());
    engine_.store.setInt(keys::stats_all_scores, -5);
    m.read();
    EXPECT_EQ(m.sum(), std::numeric_limits<int32_t>::min());
}

// The mirrors are read every frame and keep the last answer while the store stays the same: a later write,
// the next engine's store (with other values, in the same place) and a save folder's values loaded by
// open() each show at once.
TEST(TotalityMirrorsTest, EveryChangeOfTheStoreShowsInTheNextRead) {
    GameData::reset();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("velmora-totality-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    TotalityMirrors m;
    std::optional<Engine> e;
    e.emplace();
    e->store.setInt(keys::highscore, 40);
    m.read();
    EXPECT_EQ(m.sum(), 40);
    m.read();
    EXPECT_EQ(m.sum(), 40);
    e->store.setInt(keys::highscore, 40);  // the same value: the same answer
    m.read();
    EXPECT_EQ(m.hscore, 40);
    e->store.setInt(keys::stats_x3_get, 2);  // a key never written before
    m.read();
    EXPECT_EQ(m.sum(), 42);
    e->store.setInt(keys::highscore, 7);
    m.read();
    EXPECT_EQ(m.sum(), 9);
    std::string error;
    ASSERT_TRUE(e->store.open(dir, error)) << error;  // an empty folder: the keys written stay
    e->store.setInt(keys::cars_unlocked, 3);
    m.read();
    EXPECT_EQ(m.sum(), 12);

    // The next engine's store: what the first one saved is not in it until it opens the folder.
    e.reset();
    e.emplace();
    e->store.setInt(keys::stats_games_played, 100);
    m.read();
    EXPECT_EQ(m.sum(), 100);
    ASSERT_TRUE(e->store.open(dir, error)) << error;
    m.read();
    EXPECT_EQ(m.sum(), 100 + 12);
    // A store that has come to the same revision by writes to keys that are no terms is still another.
    const uint64_t revision = e->store.revision();
    e.reset();
    e.emplace();
    for (int32_t v = 1; e->store.revision() < revision; ++v) e->store.setInt(keys::alltotality, v);
    m.read();
    EXPECT_EQ(m.sum(), 0);
    e.reset();
    std::filesystem::remove_all(dir);
    GameData::reset();
}
}  // namespace
}  // namespace vel
