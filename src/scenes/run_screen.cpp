// The menu's run screen (frontend/run_panel.h): the run a link or a paste opened, and the day's board;
// the main panel's BOARD button opens it on today's board.
#include <string>

#include "engine/entity.h"
#include "frontend/menu_ui_manager.h"
#include "frontend/run_panel.h"
#include "frontend/safe_area_panel.h"
#include "scenes/common.h"
#include "scenes/ui_kit.h"
#include "services/scene/render.h"

namespace vel {

// Builds the screen under root and hands the new entities to a RunPanel through its fields. The
// menu's own panel must be built first: its MainMenuPanel and activeCarImage are read here, and
// MainMenuPanelSafeArea is looked up by name at the end. menu must not be null.
void buildRunScreen(Scene& s, Entity* root, MenuUIManager* menu) {
    using namespace ui;
    constexpr Color kBackdrop{0.03f, 0.04f, 0.08f, 0.96f};
    constexpr Color kCard{0.09f, 0.11f, 0.19f, 0.97f};
    constexpr Color kDaily{0.72f, 0.18f, 0.62f, 1};
    constexpr Color kCaption{0.70f, 0.76f, 0.90f, 1};

    // On an active entity of its own, so that it starts (and shows an opened run) while the screen is hidden.
    RunPanel* run = s.createEntity("RunPanelManager")->addComponent<RunPanel>();
    // Read once, at build time: assigning either menu field later does not reach the RunPanel.
    run->MainMenuPanel = menu->MainMenuPanel;
    run->activeCarImage = menu->activeCarImage;

    Entity* screen = panel(s, "RunScreen", root, kBackdrop, 0, "");
    run->RunScreen = screen;
    menu->RunScreen = screen;
    Entity* safe = panel(s, "RunScreenSafeArea", screen);
    safe->addComponent<SafeAreaPanel>();
    Button* back =
        button(s, "RunScreenBackButton", safe, "BACK", kTopLeft, {130, -110}, {210, 110}, kButton, 40);
    // Actions are bound by name, so the compiler does not tie this string to RunPanel; renaming
    // the action there means changing it here too.
    onClick(back, run, "Close");

    Image* card = image(s, "OpenedRunCard", safe, "panel", kTop, {0, -440}, {940, 560}, kCard);
    // The labels and the race button below are children of the card, so their offsets count from
    // its centre and moving the card moves them all.
    Entity* c = &card->entity();
    run->OpenedRunCard = c;
    text(s, "OpenedRunTitle", c, "A SHARED DAILY RUN", 44, kCenter, {0, 225}, {880, 64}, kCaption);
    run->RunDateText = text(s, "RunDateText", c, "", 48, kCenter, {0, 155}, {880, 64});
    run->RunScoreText = text(s, "RunScoreText", c, "", 110, kCenter, {0, 60}, {880, 130});
    run->RunVerdictText = text(s, "RunVerdictText", c, "", 56, kCenter, {0, -40}, {880, 76});
    run->RunReasonText = text(s, "RunReasonText", c, "", 26, kCenter, {0, -100}, {900, 44}, kCaption);
    Button* race =
        button(s, "RaceGhostButton", c, "RACE THIS GHOST", kCenter, {0, -190}, {620, 100}, kDaily, 44);
    onClick(race, run, "RaceThisGhost");
    run->RaceGhostButton = &race->entity();

    run->BoardTitleText = text(s, "BoardTitleText", safe, "BOARD", 52, kTop, {0, -800}, {900, 76});
    // Shares the height of row 0 (-890) and overlaps it, so this text and a filled first row would
    // draw over each other.
    run->BoardEmptyText = text(s, "BoardEmptyText", safe, "NO VERIFIED RUNS FOR THIS DAY YET", 36, kTop,
                               {0, -890}, {900, 64}, kCaption);
    // onClick passes a name and no argument, so each row needs an action of its own. If kRows
    // grows past eight, the extra entries become null pointers, which must not reach onClick's
    // std::string parameter; add names along with rows.
    static const char* const kRaceRow[RunPanel::kRows] = {"RaceRow0", "RaceRow1", "RaceRow2", "RaceRow3",
                                                          "RaceRow4", "RaceRow5", "RaceRow6", "RaceRow7"};
    for (size_t i = 0; i < RunPanel::kRows; ++i) {
        // Rows step down 95 units and are 80 high, leaving a gap of 15: row 0 is at -890, row 7 at
        // -890 - 665 = -1555.
        const float y = -890.0f - 95.0f * static_cast<float>(i);
        const std::string n = std::to_string(i);
        run->BoardRowText[i] = text(s, "BoardRowText" + n, safe, "", 48, kTop, {-130, y}, {560, 80},
                                    Color::white(), TextAlign::Left);
        Button* b = button(s, "BoardRaceButton" + n, safe, "RACE", kTop, {300, y}, {240, 80}, kDaily, 36);
        onClick(b, run, kRaceRow[i]);
        run->BoardRaceButton[i] = &b->entity();
    }
    Button* paste =
        button(s, "PasteRunButton", safe, "PASTE A RUN", kBottom, {0, 150}, {620, 110}, kButton, 44);
    onClick(paste, run, "PasteRun");
    screen->setActive(false);

    // The main panel's way to the board of the day.
    if (Entity* mainSafe = s.find("MainMenuPanelSafeArea")) {
        // This button hangs under the main panel, not under the hidden screen, so it stays
        // reachable while the screen is off. Without that safe area the button is left out and the
        // rest of the screen still works.
        Button* board =
            button(s, "DailyBoardButton", mainSafe, "BOARD", kBottom, {0, 70}, {240, 90}, kDaily, 36);
        onClick(board, run, "OpenBoard");
    }
}

}  // namespace vel
