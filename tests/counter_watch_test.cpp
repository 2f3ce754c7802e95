// The check behind --check-counters: it sees the game's writes and flags every one that lowers a saved
// counter, and nothing else.
#include "app/counter_watch.h"

#include <gtest/gtest.h>

#include "runtime/engine.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {
namespace {

TEST(CounterWatch, FlagsOnlyWritesThatLowerACounter) {
    Engine e;
    e.store.setInt(keys::adsWatched, 50);  // a script's write: not the game's, not watched
    e.store.setInt(keys::playeralive, 1);
    CounterWatch watch;
    prefAdd(keys::stats_x2_get, 1);       // up: fine
    prefSet(keys::playeralive, 0);        // a per-run signal may go down
    prefSet(keys::alltotality, -5);       // a computed value, not a counter
    prefSet(keys::highscore, 0);          // unchanged: fine
    prefSet(keys::adsWatched, 1);         // the stale copy written back
    prefAdd(keys::stats_all_scores, -3);  // any counter
    ASSERT_EQ(watch.decreases().size(), 2u);
    EXPECT_EQ(watch.decreases()[0], "adsWatched went back from 50 to 1");
    EXPECT_EQ(watch.decreases()[1], "stats_all_scores went back from 0 to -3");
}

TEST(CounterWatch, TheMirroredCounterCountsOnFromTheSave) {
    Engine e;
    e.store.setInt(keys::adsWatched, 50);
    int32_t stale = 0;
    CounterWatch watch;
    prefAddMirrored(keys::adsWatched, stale, 1);
    EXPECT_EQ(e.store.getInt(keys::adsWatched), 51);
    EXPECT_EQ(stale, 51);
    e.store.setInt(keys::adsWatched, INT32_MAX);
    prefAddMirrored(keys::adsWatched, stale, 1);
    EXPECT_EQ(stale, INT32_MAX);
    EXPECT_TRUE(watch.decreases().empty());
}

TEST(CounterWatch, RemovesItselfWhenItGoes) {
    {
        CounterWatch watch;
        EXPECT_EQ(prefWriteWatch, &watch);
    }
    EXPECT_EQ(prefWriteWatch, nullptr);
}

}  // namespace
}  // namespace vel
