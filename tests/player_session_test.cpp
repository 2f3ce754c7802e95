// The session the desktop player opens, from its options, without a window: the options every mode
// shares (settings, seed, save folder) reach it, with the player's own defaults where none are given.
#include <gtest/gtest.h>

#include "app/player.h"

namespace vel {
namespace {

TEST(PlayerSession, SharedOptionsReachTheSession) {
    struct Case {
        const char* what;
        bool scripted;
        const char* dataDir;
        std::optional<uint64_t> seed;
        const char* userFolder;
        bool ok;
        const char* wantDir;
        uint64_t wantSeed;
    };
    const Case cases[] = {
        {"a person, nothing given", false, "", std::nullopt, "/home/u/velmora", true, "/home/u/velmora", 99},
        {"a person, folder and seed given", false, "/tmp/d", 5, "/home/u/velmora", true, "/tmp/d", 5},
        {"a person with no user folder", false, "", std::nullopt, "", false, "", 99},
        {"a script, nothing given", true, "", std::nullopt, "/home/u/velmora", true, "", kDefaultSeed},
        {"a script, folder and seed given", true, "/tmp/d", 5, "/home/u/velmora", true, "/tmp/d", 5},
    };
    for (const Case& c : cases) {
        PlayerOptions o;
        if (c.scripted) o.script = "visible.scn";
        o.dataDir = c.dataDir;
        o.seed = c.seed;
        o.quietLog = true;
        o.settings = {{"social.link", "https://example.com/a"}, {"ads.gameId", "7"}};
        SessionOptions s;
        EXPECT_EQ(playerSession(o, c.userFolder, 99, s), c.ok) << c.what;
        if (!c.ok) continue;
        EXPECT_EQ(s.dataDir, c.wantDir) << c.what;
        EXPECT_EQ(s.seed, c.wantSeed) << c.what;
        EXPECT_EQ(s.settings, o.settings) << c.what;
        EXPECT_TRUE(s.quietLog) << c.what;
    }
}

}  // namespace
}  // namespace vel
