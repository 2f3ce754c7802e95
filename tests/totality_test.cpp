// The Totality sum: which keys count, in which order, and what happens at the int32 limit.
#include "state/totality.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/engine.h"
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

}  // namespace
}  // namespace vel
