// The statistics screen: lifetime counts, the ad counters, the rocket accuracy and the Totality, plus
// the small cloud that explains Totality points. Also home of the menu's Totality sum.
#pragma once

#include "engine/component.h"
#include "engine/entity.h"
#include "services/scene/ui.h"
#include "state/totality.h"

namespace vel {

class StatsUIManager : public Behaviour {
    VEL_COMPONENT(StatsUIManager)
  public:
    // The scene's statistics screen (created empty when the scene has none).
    static StatsUIManager& Instance();

    // The explanation cloud's dismiss button: shown, the explanation is open.
    Handle<Entity> dismissCloudButton;
    Handle<Text> gamesPlayed;
    Handle<Text> highScore;
    Handle<Text> totalScore;
    Handle<Text> carsUnlocked;
    Handle<Text> carCrashes;
    Handle<Text> ttlPolice;
    Handle<Text> ttlAmblnc;
    Handle<Text> ttlrFired;
    Handle<Text> ttlcDestroyed;
    Handle<Text> ttlX2;
    Handle<Text> ttlX3;
    Handle<Text> ttlX5;
    Handle<Text> ttlshield;
    Handle<Text> ttlrocket;
    Handle<Text> TTAdsWatchedText;
    Handle<Text> TotalityFromAdsText;
    Handle<Text> RAccuracyText;
    Handle<Text> totalityText;

    // Fills every label from the store and the ad counters.
    void InitStats();
    // The Totality sum into GameData::allTotality, totalityText and "alltotality".
    void computeTotality();
    // Opens / closes the explanation cloud.
    void AboutTotalityPoints();
    void DismissAboutCloud();

    void describe(Describer& d) override;

  private:
    static inline Handle<StatsUIManager> _instance;
    TotalityMirrors mirrors_;   // gplayed … trocket
    double rCarsDestroyed = 0;  // "cars_destroyed_r"
    double rAccuracy = 0;       // rockets that destroyed a car per rocket fired
};

}  // namespace vel
