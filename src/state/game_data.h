// The game state shared by every scene, in statics (nothing creates a GameData). Process-wide, and reset
// to the start values by every new engine: one engine's run never reaches the next.
#pragma once

#include <cstdint>

#include "engine/math.h"

namespace vel {

class GameData {
  public:
    GameData() = delete;

    static bool firstTimeBoot;
    // Run score: "ingamescore" + "shieldscore" + "rocketscore".
    static int32_t score;
    // Score shown on the HUD; climbs one step at a time towards `score`.
    static int32_t displayScore;
    static int32_t highScore;
    // Seconds between two steps of `displayScore`.
    static float displayScoreSpeed;
    // The player car has not crashed.
    static bool isPlayerAlive;
    static bool score_bounce_anim;
    // Totality points in memory, and the two ad counters that are terms of the sum.
    static int32_t allTotality;
    static int32_t totalityFromAds;
    static int32_t totalAdsWatched;

    // Set once before first use (constant initialisation), in this order.
    static constexpr int32_t defaultScoreIncrease = 2;  // points of the trigger-leave bonus
    static constexpr Color32 transWhite{255, 255, 255, 190};
    static constexpr Color32 colorGold{245, 196, 0, 255};
    static constexpr Color32 shadowOrange{255, 147, 0, 128};
    static constexpr Color32 shadowGreen{31, 255, 0, 128};

    // Resets the statics to their start values (what a new engine starts from).
    static void reset();
};

}  // namespace vel
