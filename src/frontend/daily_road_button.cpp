#include "frontend/daily_road_button.h"

#include <string>

#include "frontend/menu_ui_manager.h"

namespace vel {

std::string dailyRoadLabel(int32_t best) {
    if (best < 0) return "DAILY ROAD";
    return "DAILY ROAD \xC2\xB7 BEST " + std::to_string(best);
}

void DailyRoadButton::Start() {
    ShowBest();
}

void DailyRoadButton::Update() {
    // The day can turn while the menu is open; the label is rebuilt only when what it shows changed.
    ShowBest();
}

void DailyRoadButton::ShowBest() {
    const DayStamp day = DailyMode::date();
    const int32_t best = dailyBest(day);
    if (day == shownDay_ && best == shownBest_) return;
    shownDay_ = day;
    shownBest_ = best;
    if (Text* t = DailyRoadButtonText.get()) t->text = dailyRoadLabel(best);
}

void DailyRoadButton::DailyRoad() {
    MenuUIManager::Instance().Play();
    // Play clears the daily mode; the scene it asked for is built at the end of the frame, as a daily run.
    DailyMode::setActive(true);
}

void DailyRoadButton::describe(Describer& d) {
    d.field("DailyRoadButtonText", DailyRoadButtonText);
    d.action("DailyRoad", [this] { DailyRoad(); });
}

}  // namespace vel
