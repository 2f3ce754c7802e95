// A day's board: the verified runs the player opened or pasted, each kept as its code, ranked by score
// for its date, beside the save. A board needs no account and no network; it is as fair as the codes.
// Also the run opened at the start (a link's code, verified before the session opened) and the ghost a
// race drives.
//
// File format (little-endian), `daily_board.dat` in the save folder:
//   8 bytes  "VBOARD1\n"
//   4 bytes  number of entries N (at most kBoardDays × kBoardPerDay)
//   N ×      4 bytes the day (YYYYMMDD), 4 bytes the score (signed), 4 bytes the run's ticks,
//            2 bytes the code's length L (at most kMaxBoardCode), L bytes the code (base64url)
//   4 bytes  CRC-32 of every byte before it
// The entries are kept newest day first, each day's best first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/daily_road.h"
#include "state/ghost_track.h"

namespace vel {

inline constexpr std::string_view kBoardFileName = "daily_board.dat";
inline constexpr std::string_view kBoardMagic = "VBOARD1\n";
// Runs kept for a day, and days kept (counted back from the newest day on the board).
inline constexpr size_t kBoardPerDay = 50;
inline constexpr int32_t kBoardDays = 30;
// The longest code a board keeps (a long tilt-steered run's; a longer code is verified but not kept).
inline constexpr size_t kMaxBoardCode = 32 * 1024;
inline constexpr size_t kMaxBoardFileBytes =
    8 + 4 + size_t{kBoardDays} * kBoardPerDay * (4 + 4 + 4 + 2 + kMaxBoardCode) + 4;

struct BoardEntry {
    DayStamp day = 0;
    int32_t score = 0;
    uint32_t ticks = 0;
    std::string code;
    bool operator==(const BoardEntry&) const = default;
};

struct DailyBoard {
    std::vector<BoardEntry> entries;  // newest day first, each day's best first

    enum class Join { kJoined, kAlreadyThere, kOutranked, kTooOld, kUnfit };
    // Puts a verified run at its rank: kAlreadyThere for a code the board holds, kOutranked when its day
    // holds kBoardPerDay better runs, kTooOld for a day kBoardDays older than the newest, kUnfit for a code
    // no board keeps (empty, too long, not base64url, no real date). A newer day pushes out the days that
    // fall out of the window.
    Join join(const BoardEntry& entry);
    // The runs of `day`, best first.
    std::vector<BoardEntry> day(DayStamp day) const;
};

// The file's bytes, and back: false with `what` saying what is wrong (one line, no control character)
// when the bytes are not a whole, intact board whose every entry a board could hold.
std::string encodeBoard(const DailyBoard& board);
bool decodeBoard(std::string_view bytes, DailyBoard& board, std::string& what);

// The board of the save folder (in memory when the store has no folder). A damaged file is one line in
// the log and an empty board (the next run that joins writes a sound one).
DailyBoard loadBoard();
// Writes the board beside the save (atomically); false with one line in `error` when it cannot.
bool saveBoard(const DailyBoard& board, std::string& error);
// Joins a verified run to the save folder's board and writes it when it changed; the line for the log
// or the player when it could not be written is in `error`.
DailyBoard::Join joinBoard(const BoardEntry& entry, std::string& error);

// The run opened at the start: a link's code replayed before the session opened.
struct OpenedRun {
    bool present = false;
    bool verified = false;
    DayStamp day = 0;   // 0 when the code names none
    int32_t score = 0;  // only meaningful when verified
    uint32_t ticks = 0;
    bool shown = false;  // the menu has shown it once
    std::string line;    // what the replay found, one line
    std::string code;    // the code as text
    GhostTrack ghost;    // the replay's own track (verified runs)
};
OpenedRun& openedRun();
// Why a run is not verified, as the screen says it (the game's texts are in capitals): `line` in capitals,
// control characters as blanks, at most 120 characters.
std::string notVerifiedText(const std::string& line);

// The ghost a race drives instead of the day's best: set by RACE THIS GHOST, for that date's road.
void setRaceGhost(const GhostTrack& ghost);
void clearRaceGhost();
// The race's ghost for `day`; nullptr when no race is on for that day.
const GhostTrack* raceGhost(DayStamp day);

}  // namespace vel
