// The main menu's DAILY ROAD: starts a run on the road of the day (an ordinary run in every other way,
// counted as PLAY counts it) and shows the day's best on its label.
#pragma once

#include <cstdint>

#include "engine/component.h"
#include "engine/reflect.h"
#include "services/scene/ui.h"
#include "state/daily_road.h"

namespace vel {

class DailyRoadButton : public Behaviour {
    VEL_COMPONENT(DailyRoadButton)
  public:
    // The button's label: "DAILY ROAD", or "DAILY ROAD · BEST 147" once the day has a best.
    Handle<Text> DailyRoadButtonText;

    void Start() override;
    void Update() override;

    // Public action (the button): what PLAY does, on the road of the day.
    void DailyRoad();

    void describe(Describer& d) override;

  private:
    void ShowBest();
    DayStamp shownDay_ = 0;
    int32_t shownBest_ = -2;
};

// The label of the menu's button for a day whose best is `best` (-1: none yet).
std::string dailyRoadLabel(int32_t best);

}  // namespace vel
