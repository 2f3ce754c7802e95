#include "state/game_data.h"

#include "engine/reflect.h"
#include "runtime/engine.h"

namespace vel {

bool GameData::firstTimeBoot = false;
int32_t GameData::score = 0;
int32_t GameData::displayScore = 0;
int32_t GameData::highScore = 0;
float GameData::displayScoreSpeed = 0;
bool GameData::isPlayerAlive = false;
bool GameData::score_bounce_anim = false;
int32_t GameData::allTotality = 0;
int32_t GameData::totalityFromAds = 0;
int32_t GameData::totalAdsWatched = 0;

namespace {
// Linked in with the statics above, so every program that uses them has every engine reset them.
const bool kFreshStartRegistered = (registerFreshStart(&GameData::reset), true);
}  // namespace

void GameData::reset() {
    firstTimeBoot = false;
    score = displayScore = highScore = 0;
    displayScoreSpeed = 0;
    isPlayerAlive = false;
    score_bounce_anim = false;
    allTotality = totalityFromAds = totalAdsWatched = 0;
}

namespace {
void describeGameData(Describer& d) {
    d.field("firstTimeBoot", GameData::firstTimeBoot);
    d.field("score", GameData::score);
    d.field("displayScore", GameData::displayScore);
    d.field("highScore", GameData::highScore);
    d.field("displayScoreSpeed", GameData::displayScoreSpeed);
    d.field("isPlayerAlive", GameData::isPlayerAlive);
    d.field("score_bounce_anim", GameData::score_bounce_anim);
    d.field("allTotality", GameData::allTotality);
    d.field("totalityFromAds", GameData::totalityFromAds);
    d.field("totalAdsWatched", GameData::totalAdsWatched);
    int32_t inc = GameData::defaultScoreIncrease;  // constants are shown, not settable
    d.field("defaultScoreIncrease", inc);
}
}  // namespace

// Called by the app at start-up so tools can read and set the statics by name.
void registerGameDataStatics() {
    registerStatics("GameData", &describeGameData);
}

}  // namespace vel
