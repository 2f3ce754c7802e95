/*
 * Fills the statistics labels from one reading of the stored counters. InitStats first has
 * computeTotality refresh the mirrors, then copies them into the labels and derives the rocket
 * accuracy. computeTotality also works alone, for a caller that needs just the sum: it updates the
 * shared total, its label and the store together. The explanation cloud is separate and touches
 * none of these numbers.
 */
#include "frontend/stats_ui_manager.h"

#include <cmath>
#include <limits>
#include <string>

#include "frontend/percent_text.h"
#include "state/game_data.h"
#include "state/keys.h"
#include "state/prefs.h"
#include "state/singleton.h"

namespace vel {
namespace {

// The quotient IEEE division gives, written out so that a zero divisor is an explicit case.
double ratio(double num, double den) {
    if (den != 0) return num / den;
    // 0 / 0 gives not-a-number, which percentText shows as "0.00 %"; 5 / 0 gives infinity, which
    // it shows as a dash.
    if (num == 0 || std::isnan(num)) return std::numeric_limits<double>::quiet_NaN();
    return num > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
}

}  // namespace

StatsUIManager& StatsUIManager::Instance() {
    return findOrCreateInstance(_instance, "StatsUIManager");
}

void StatsUIManager::computeTotality() {
    // The mirrors must be read before sum() is taken, or the total would come from the previous
    // reading.
    mirrors_.read();
    rCarsDestroyed = static_cast<double>(prefGet(keys::cars_destroyed_r));
    GameData::allTotality = mirrors_.sum();
    totalityText->text = std::to_string(GameData::allTotality);
    prefSet(keys::alltotality, GameData::allTotality);
}

void StatsUIManager::InitStats() {
    // This has to come first: it fills mirrors_ and rCarsDestroyed, which the lines below only
    // read.
    computeTotality();
    const TotalityMirrors& m = mirrors_;
    gamesPlayed->text = std::to_string(m.gplayed);
    highScore->text = std::to_string(m.hscore);
    totalScore->text = std::to_string(m.tscore);
    carCrashes->text = std::to_string(m.ccrash);
    // The 17 is fixed text and does not follow the number of cars in the game.
    carsUnlocked->text = std::to_string(m.carsunlocked) + "/17";
    ttlPolice->text = std::to_string(m.tpol);
    ttlAmblnc->text = std::to_string(m.tamb);
    ttlrFired->text = std::to_string(m.trfired);
    ttlcDestroyed->text = std::to_string(m.tcdestroyed);
    ttlX2->text = std::to_string(m.tx2);
    ttlX3->text = std::to_string(m.tx3);
    ttlX5->text = std::to_string(m.tx5);
    ttlshield->text = std::to_string(m.tshield);
    ttlrocket->text = std::to_string(m.trocket);
    // The two ad counters come from GameData, not from the mirrors.
    TTAdsWatchedText->text = std::to_string(GameData::totalAdsWatched);
    TotalityFromAdsText->text = std::to_string(GameData::totalityFromAds);
    // 3 cars destroyed with 4 rockets fired gives 0.75, shown as "75.00 %".
    rAccuracy = ratio(rCarsDestroyed, static_cast<double>(m.trfired));
    RAccuracyText->text = percentText(rAccuracy);
    prefSet(keys::alltotality, GameData::allTotality);
}

void StatsUIManager::AboutTotalityPoints() {
    // The button's active state is the only record of whether the cloud is open.
    dismissCloudButton->setActive(true);
}

void StatsUIManager::DismissAboutCloud() {
    dismissCloudButton->setActive(false);
}

void StatsUIManager::describe(Describer& d) {
    d.field("dismissCloudButton", dismissCloudButton);
    d.field("gamesPlayed", gamesPlayed);
    d.field("highScore", highScore);
    d.field("totalScore", totalScore);
    d.field("carsUnlocked", carsUnlocked);
    d.field("carCrashes", carCrashes);
    d.field("ttlPolice", ttlPolice);
    d.field("ttlAmblnc", ttlAmblnc);
    d.field("ttlrFired", ttlrFired);
    d.field("ttlcDestroyed", ttlcDestroyed);
    d.field("ttlX2", ttlX2);
    d.field("ttlX3", ttlX3);
    d.field("ttlX5", ttlX5);
    d.field("ttlshield", ttlshield);
    d.field("ttlrocket", ttlrocket);
    d.field("TTAdsWatchedText", TTAdsWatchedText);
    d.field("TotalityFromAdsText", TotalityFromAdsText);
    d.field("RAccuracyText", RAccuracyText);
    d.field("totalityText", totalityText);
    mirrors_.describe(d);
    d.field("rCarsDestroyed", rCarsDestroyed);
    d.field("rAccuracy", rAccuracy);
    d.action("InitStats", [this] { InitStats(); });
    d.action("computeTotality", [this] { computeTotality(); });
    d.action("AboutTotalityPoints", [this] { AboutTotalityPoints(); });
    d.action("DismissAboutCloud", [this] { DismissAboutCloud(); });
}

}  // namespace vel
