// The process-wide game state shared by every scene. Only the statics are used; nothing creates one.
#pragma once

#include <cstdint>

#include "platform/math.h"

namespace vel {

class GameData {
  public:
    GameData() = delete;

    static inline bool firstTimeBoot = false;
    // Run score: "ingamescore" + "shieldscore" + "rocketscore".
    static inline int32_t score = 0;
    // Score shown on the HUD; climbs one step at a time towards `score`.
    static inline int32_t displayScore = 0;
    static inline int32_t highScore = 0;
    // Seconds between two steps of `displayScore`.
    static inline float displayScoreSpeed = 0;
    // The player car has not crashed.
    static inline bool isPlayerAlive = false;
    static inline bool score_bounce_anim = false;
    // Totality points in memory, and the two ad counters that are terms of the sum.
    static inline int32_t allTotality = 0;
    static inline int32_t totalityFromAds = 0;
    static inline int32_t totalAdsWatched = 0;

    // Set once before first use (constant initialisation), in this order.
    static constexpr int32_t defaultScoreIncrease = 2;  // points of the trigger-leave bonus
    static constexpr Color32 transWhite{255, 255, 255, 190};
    static constexpr Color32 colorGold{245, 196, 0, 255};
    static constexpr Color32 shadowOrange{255, 147, 0, 128};
    static constexpr Color32 shadowGreen{31, 255, 0, 128};

    // Resets the statics to their start values (a fresh process, for tests).
    static void resetForTests();
};

}  // namespace vel
