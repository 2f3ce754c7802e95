/*
 * Shows an opened run's card and a day's board, and starts races from them. Start and OpenBoard
 * both go through Show, which records in rows_ and boardDay_ what stands behind each visible row.
 * RaceRow later acts on those records instead of loading the board again, so the row pressed is
 * the row that was displayed. Races call the menu's Play first and set the daily mode after it,
 * because Play turns that mode off.
 */
#include "frontend/run_panel.h"

#include <algorithm>
#include <vector>

#include "engine/engine.h"
#include "frontend/menu_ui_manager.h"
#include "state/daily_road.h"
#include "state/game_data.h"

namespace vel {

namespace {

constexpr Color kVerified{0.45f, 0.95f, 0.50f, 1};
constexpr Color kNotVerified{1.0f, 0.40f, 0.35f, 1};

}  // namespace

// `rank` counts from 1: rank 2 with a score of 140 gives "2.  140", and "  YOU" follows when the
// row is the player's own.
std::string boardRowLabel(size_t rank, int32_t score, bool own) {
    std::string s = std::to_string(rank) + ".  " + std::to_string(score);
    if (own) s += "  YOU";
    return s;
}

// `opened` is a reference to shared state, so setting `shown` through it keeps a later Start from
// showing the same run again. A day of 0 means the run carries no date, and today's board is shown
// beside it instead.
void RunPanel::Start() {
    OpenedRun& opened = openedRun();
    if (!opened.present || opened.shown) return;
    opened.shown = true;
    Show(true, opened.day != 0 ? opened.day : DailyMode::date());
}

void RunPanel::OpenBoard() {
    Show(false, DailyMode::date());
}

// The widget handles are optional, each tested before use, so a scene may leave some out. When no
// run is shown, the card is hidden and its texts keep their old content.
void RunPanel::Show(bool withOpenedRun, DayStamp day) {
    boardDay_ = day;
    const OpenedRun& opened = openedRun();
    if (OpenedRunCard) OpenedRunCard->setActive(withOpenedRun);
    if (withOpenedRun) {
        if (RunDateText) RunDateText->text = opened.day != 0 ? formatDayStamp(opened.day) : "NO DATE";
        // A run that is not verified shows no score: a code's claim is not a score.
        if (RunScoreText) {
            RunScoreText->entity().setActive(opened.verified);
            RunScoreText->text = std::to_string(opened.score);
        }
        if (RunVerdictText) {
            RunVerdictText->text = opened.verified ? "VERIFIED" : "NOT VERIFIED";
            RunVerdictText->color = opened.verified ? kVerified : kNotVerified;
        }
        if (RunReasonText) RunReasonText->text = opened.verified ? "" : notVerifiedText(opened.line);
        if (RaceGhostButton) RaceGhostButton->setActive(opened.verified);
    }

    // The day's board, with the player's own best at its rank.
    const std::vector<BoardEntry> entries = loadBoard().day(day);
    const int32_t own = dailyBest(day);
    // Keeps each score with its row, so that inserting the player's own best shifts both together.
    struct Shown {
        int32_t score;
        Row row;
    };
    std::vector<Shown> shown;
    for (const BoardEntry& e : entries) shown.push_back({e.score, {e.code, false}});
    // A negative best means the player has none for this day. The entries are taken to run from
    // high to low, and the own best goes before the first lower score, thus after equal ones: on
    // 200, 150, 90 an own 150 lands third. With no lower score it goes last.
    if (own >= 0) {
        const auto at =
            std::find_if(shown.begin(), shown.end(), [own](const Shown& s) { return s.score < own; });
        shown.insert(at, {own, {"", true}});
    }
    if (BoardTitleText) BoardTitleText->text = "BOARD " + formatDayStamp(day);
    if (BoardEmptyText) BoardEmptyText->entity().setActive(shown.empty());
    for (size_t i = 0; i < kRows; ++i) {
        const bool has = i < shown.size();
        // Rows past the end are overwritten too, so no code from an earlier, longer board stays
        // behind a hidden button.
        rows_[i] = has ? shown[i].row : Row{};
        if (Text* t = BoardRowText[i].get()) {
            t->entity().setActive(has);
            if (has) {
                t->text = boardRowLabel(i + 1, shown[i].score, shown[i].row.own);
                t->color = shown[i].row.own ? Color(GameData::colorGold) : Color::white();
            }
        }
        if (Entity* b = BoardRaceButton[i].get()) b->setActive(has);
    }
    if (MainMenuPanel) MainMenuPanel->setActive(false);
    if (activeCarImage) activeCarImage->setActive(false);
    if (RunScreen) RunScreen->setActive(true);
}

// The button is hidden for a run that is not verified, but the action is also registered by name,
// so the flag is tested here again.
void RunPanel::RaceThisGhost() {
    const OpenedRun& opened = openedRun();
    if (!opened.verified) return;
    MenuUIManager::Instance().Play();
    // Play left the daily mode; the race turns it on for the run's own date, with the run's own ghost.
    DailyMode::race(opened.day);
    setRaceGhost(opened.ghost);
}

// The player's own row starts a race at once, on the day the board was shown for, which need not
// be today. Another row hands its code to openRun, and an empty row does nothing.
void RunPanel::RaceRow(size_t row) {
    if (row >= kRows) return;
    const Row& r = rows_[row];
    if (r.own) {
        MenuUIManager::Instance().Play();
        DailyMode::race(boardDay_);  // no race ghost: the day's own best drives beside the player
        clearRaceGhost();
        return;
    }
    if (!r.code.empty()) engine().app.openRun(r.code);
}

void RunPanel::PasteRun() {
    if (!engine().app.pasteRun())
        engine().log.line("velmora: there is no clipboard to paste a run's code from");
}

// Reverses the last three steps of Show; the opened run stays marked as shown.
void RunPanel::Close() {
    if (RunScreen) RunScreen->setActive(false);
    if (MainMenuPanel) MainMenuPanel->setActive(true);
    if (activeCarImage) activeCarImage->setActive(true);
}

void RunPanel::describe(Describer& d) {
    d.field("RunScreen", RunScreen);
    d.field("OpenedRunCard", OpenedRunCard);
    d.field("RunDateText", RunDateText);
    d.field("RunScoreText", RunScoreText);
    d.field("RunVerdictText", RunVerdictText);
    d.field("RunReasonText", RunReasonText);
    d.field("RaceGhostButton", RaceGhostButton);
    d.field("BoardTitleText", BoardTitleText);
    d.field("BoardEmptyText", BoardEmptyText);
    d.field("MainMenuPanel", MainMenuPanel);
    d.field("activeCarImage", activeCarImage);
    d.action("OpenBoard", [this] { OpenBoard(); });
    d.action("RaceThisGhost", [this] { RaceThisGhost(); });
    d.action("PasteRun", [this] { PasteRun(); });
    d.action("Close", [this] { Close(); });
    // The list must keep pace with kRows: a larger kRows would leave null names at the end, and a
    // smaller one would not compile.
    static const char* const kRaceRow[kRows] = {"RaceRow0", "RaceRow1", "RaceRow2", "RaceRow3",
                                                "RaceRow4", "RaceRow5", "RaceRow6", "RaceRow7"};
    for (size_t i = 0; i < kRows; ++i) d.action(kRaceRow[i], [this, i] { RaceRow(i); });
}

}  // namespace vel
