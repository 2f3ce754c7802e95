// The menu's run screen: a run opened from a link or a paste (its date, its score, VERIFIED or NOT
// VERIFIED, RACE THIS GHOST) above the board of its day (the verified runs opened or pasted, ranked, the
// player's own best among them, each raceable), with PASTE A RUN. Opened by itself once for the run a link
// opened, and from the menu's BOARD button for today's board.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/component.h"
#include "engine/entity.h"
#include "engine/reflect.h"
#include "services/scene/ui.h"
#include "state/daily_board.h"

namespace vel {

class RunPanel : public Behaviour {
    VEL_COMPONENT(RunPanel)
  public:
    static constexpr size_t kRows = 8;
    Handle<Entity> RunScreen;      // the whole panel
    Handle<Entity> OpenedRunCard;  // the opened run's lines and its button
    Handle<Text> RunDateText;
    Handle<Text> RunScoreText;
    Handle<Text> RunVerdictText;
    Handle<Text> RunReasonText;
    Handle<Entity> RaceGhostButton;
    Handle<Text> BoardTitleText;
    Handle<Text> BoardEmptyText;
    std::array<Handle<Text>, kRows> BoardRowText;
    std::array<Handle<Entity>, kRows> BoardRaceButton;
    Handle<Entity> MainMenuPanel;
    Handle<Entity> activeCarImage;

    void Start() override;

    // Public actions (the buttons).
    void OpenBoard();      // today's board, without an opened run
    void RaceThisGhost();  // the opened run's date, with its ghost
    void RaceRow(size_t row);
    void PasteRun();
    void Close();

    void describe(Describer& d) override;

  private:
    void Show(bool withOpenedRun, DayStamp day);
    // What each row races: a code of the board, or the player's own best (the day's road with its ghost).
    struct Row {
        std::string code;
        bool own = false;
    };
    std::array<Row, kRows> rows_{};
    DayStamp boardDay_ = 0;
};

// A board's row as the screen shows it: "1.  312", "2.  280  YOU".
std::string boardRowLabel(size_t rank, int32_t score, bool own);

}  // namespace vel
