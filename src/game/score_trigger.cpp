/*
 * Turns a traffic car entering the trigger into pass points, a sound and, for police cars and
 * ambulances, one more in their statistics. The running total lives in scoreTemp, and
 * ScoringSystem() writes it to the store at each counted car.
 */
#include "game/score_trigger.h"

#include "engine/entity.h"
#include "game/game_ui_manager.h"
#include "game/tags.h"
#include "services/store/store.h"
#include "state/audio_manager.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {

void ScoreTrigger::OnTriggerEnter2D(Entity& other) {
    if (other.tag == tags::enemycar) {
        ScoringSystem();
        AudioManager::Instance().carScore->play();
    }
    if (other.tag == tags::police) {
        ScoringSystem();
        PoliceIn();
        AudioManager::Instance().carScore->play();
    }
    if (other.tag == tags::ambulance) {
        ScoringSystem();
        AmbulanceIn();
        AudioManager::Instance().carScore->play();
    }
}

// Points for one car: 2 with no multiplier, 2 + 2 = 4 with only 2X, 3 + 2 = 5 with only 3X, and 2
// + 3 + 5 = 10 with both.
void ScoreTrigger::ScoringSystem() {
    const GameUIManager& gui = GameUIManager::Instance();
    if (gui.pickup2XActive) scoreTemp = satAdd(scoreTemp, 2);
    if (gui.pickup3XActive) scoreTemp = satAdd(scoreTemp, 3);
    if (gui.pickup3XActive && gui.pickup2XActive) {
        prefAdd(keys::stats_x5_get, 1);
        scoreTemp = satAdd(scoreTemp, 5);
    } else {
        scoreTemp = satAdd(scoreTemp, 2);
    }
    // Replaces the stored value: trigger-leave bonuses since the last crossing drop out here.
    prefSet(keys::ingamescore, scoreTemp);
}

void ScoreTrigger::PoliceIn() {
    prefAdd(keys::stats_police_in, 1);
}

void ScoreTrigger::AmbulanceIn() {
    prefAdd(keys::stats_ambulance_in, 1);
}

void ScoreTrigger::describe(Describer& d) {
    d.field("scoreTemp", scoreTemp);
    // Running an action changes the real score or statistics, with no car involved.
    d.action("ScoringSystem", [this] { ScoringSystem(); });
    d.action("PoliceIn", [this] { PoliceIn(); });
    d.action("AmbulanceIn", [this] { AmbulanceIn(); });
}

}  // namespace vel
