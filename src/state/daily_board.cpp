/*
 * Keeps a ranked list of daily runs and stores it as a checksummed little-endian file beside the
 * save. Joining loads the file, inserts the run in rank order, trims the list by day window and
 * per-day limit, and hands the encoded board back to the store only when the run stayed. Decoding
 * rebuilds the list through that same join, so a file passes only if joining its runs in turn
 * gives the same order. The ghost to race and the opened run are kept apart from the board, in
 * function-local statics shared by all callers.
 */
#include "state/daily_board.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "runtime/engine.h"
#include "services/device/settings.h"
#include "services/store/store.h"
#include "state/little_endian.h"

namespace vel {

namespace {

bool isCodeText(std::string_view code) {
    if (code.empty() || code.size() > kMaxBoardCode) return false;
    return std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
}

// The stamp has to survive a round trip through its text form. Zero is refused first because it
// means "no day" here: join() starts its trimming pass from it and the race ghost uses it for
// "none".
bool isRealDay(DayStamp day) {
    return day != 0 && parseDayStamp(formatDayStamp(day)) == day;
}

// Newest day first, each day's best first; among equal scores the shorter run (it scored sooner), then the
// code, so that one set of runs has one order.
bool ranksBefore(const BoardEntry& a, const BoardEntry& b) {
    if (a.day != b.day) return a.day > b.day;
    if (a.score != b.score) return a.score > b.score;
    if (a.ticks != b.ticks) return a.ticks < b.ticks;
    return a.code < b.code;
}

DayStamp& raceGhostDay() {
    static DayStamp d = 0;
    return d;
}
GhostTrack& raceGhostTrack() {
    static GhostTrack g;
    return g;
}

}  // namespace

DailyBoard::Join DailyBoard::join(const BoardEntry& entry) {
    if (!isCodeText(entry.code) || !isRealDay(entry.day)) return Join::kUnfit;
    for (const BoardEntry& e : entries)
        if (e.code == entry.code) return Join::kAlreadyThere;
    const int32_t newest = entries.empty() ? entry.day : std::max(entries.front().day, entry.day);
    // dayNumber() turns stamps into a running count, so the difference is in days. A run exactly
    // kBoardDays older than the newest is refused; one a day later still fits.
    if (dayNumber(newest) - dayNumber(entry.day) >= kBoardDays) return Join::kTooOld;
    entries.insert(std::upper_bound(entries.begin(), entries.end(), entry, ranksBefore), entry);
    // The window follows the newest day; each day keeps its best kBoardPerDay.
    size_t kept = 0, ofDay = 0;
    DayStamp current = 0;
    bool joined = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const BoardEntry& e = entries[i];
        if (e.day != current) {
            current = e.day;
            ofDay = 0;
        }
        // If a day kept two runs and held 90 and 80, a new 85 sorts between them and pushes out
        // the 80, while a new 70 lands third, is dropped here and gives kOutranked.
        const bool keep = dayNumber(newest) - dayNumber(e.day) < kBoardDays && ofDay < kBoardPerDay;
        ++ofDay;
        if (!keep) continue;
        if (e.code == entry.code) joined = true;
        if (kept != i) entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.resize(kept);
    return joined ? Join::kJoined : Join::kOutranked;
}

std::vector<BoardEntry> DailyBoard::day(DayStamp d) const {
    std::vector<BoardEntry> out;
    for (const BoardEntry& e : entries)
        if (e.day == d) out.push_back(e);
    return out;
}

std::string encodeBoard(const DailyBoard& board) {
    std::string out;
    out += kBoardMagic;
    putLittle(out, static_cast<uint32_t>(board.entries.size()), 4);
    for (const BoardEntry& e : board.entries) {
        putLittle(out, static_cast<uint32_t>(e.day), 4);
        putLittle(out, static_cast<uint32_t>(e.score), 4);
        putLittle(out, e.ticks, 4);
        putLittle(out, static_cast<uint32_t>(e.code.size()), 2);
        out += e.code;
    }
    // The checksum is computed before its own four bytes are appended, so it covers the magic, the
    // count and the runs.
    putLittle(out, crc32(out), 4);
    return out;
}

bool decodeBoard(std::string_view bytes, DailyBoard& board, std::string& what) {
    board = {};
    // The 8 bytes are the count and the checksum, the size of an empty board. This also keeps the
    // subtraction for `end` from wrapping.
    if (bytes.size() < kBoardMagic.size() + 8 || bytes.substr(0, kBoardMagic.size()) != kBoardMagic) {
        what = "not a board file";
        return false;
    }
    if (bytes.size() > kMaxBoardFileBytes) {
        what = "larger than a board can be";
        return false;
    }
    const size_t end = bytes.size() - 4;
    if (crc32(bytes.substr(0, end)) != getLittle(bytes, end, 4)) {
        what = "its checksum does not match";
        return false;
    }
    size_t at = kBoardMagic.size();
    const uint32_t n = getLittle(bytes, at, 4);
    at += 4;
    if (n > size_t{kBoardDays} * kBoardPerDay) {
        what = "more runs than a board holds";
        return false;
    }
    DailyBoard read;
    for (uint32_t i = 0; i < n; ++i) {
        // A run's fixed part is 4 + 4 + 4 + 2 bytes, so a 10-character code makes it 24. `at`
        // never passes `end`, which keeps these unsigned differences valid.
        if (end - at < 14) {
            what = "cut short";
            return false;
        }
        BoardEntry e;
        e.day = static_cast<DayStamp>(getLittle(bytes, at, 4));
        e.score = static_cast<int32_t>(getLittle(bytes, at + 4, 4));
        e.ticks = getLittle(bytes, at + 8, 4);
        const size_t len = getLittle(bytes, at + 12, 2);
        at += 14;
        if (end - at < len) {
            what = "cut short";
            return false;
        }
        e.code.assign(bytes.substr(at, len));
        at += len;
        // Each run must be one a board could have taken, in the board's own order.
        if (read.join(e) != DailyBoard::Join::kJoined || !(read.entries.back() == e)) {
            what = "run " + std::to_string(i + 1) + " is not one a board keeps in that place";
            return false;
        }
    }
    if (at != end) {
        what = "bytes after its last run";
        return false;
    }
    // The caller's board is filled only here; after any failure it stays empty.
    board = std::move(read);
    return true;
}

DailyBoard loadBoard() {
    Store& store = engine().store;
    std::string bytes, what;
    const Store::FileRead r = store.readFile(kBoardFileName, kMaxBoardFileBytes, bytes, what);
    if (r == Store::FileRead::kMissing) return {};
    DailyBoard b;
    // A failed read skips the decoding, so `what` still holds what the read left there.
    if (r == Store::FileRead::kFailed || !decodeBoard(bytes, b, what)) {
        engine().log.line("velmora: the board file " + quotedPath(store.filePath(kBoardFileName)) +
                          " is not usable (" + what + "); the board starts empty");
        return {};
    }
    return b;
}

bool saveBoard(const DailyBoard& board, std::string& error) {
    // Written beside the save by the save's own writer and rules, with the next write; a write that fails
    // is the save's failure (its notice, its exit code).
    engine().store.putFile(kBoardFileName, encodeBoard(board));
    error.clear();
    return true;
}

// Only a run that joined causes a write; for the other results `error` is left as it was.
DailyBoard::Join joinBoard(const BoardEntry& entry, std::string& error) {
    DailyBoard b = loadBoard();
    const DailyBoard::Join j = b.join(entry);
    if (j == DailyBoard::Join::kJoined && !saveBoard(b, error)) error += "; the run is not kept on the board";
    return j;
}

OpenedRun& openedRun() {
    static OpenedRun r;
    return r;
}

// Gives upper-case ASCII of at most 120 characters; dropped bytes do not count towards the limit.
// "Bad\tcode" becomes "BAD CODE".
std::string notVerifiedText(const std::string& line) {
    std::string out;
    for (char c : line) {
        if (out.size() >= 120) break;
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) continue;  // the reasons are plain words; a code's bytes never reach the screen
        out += u < 0x20 || u == 0x7f ? ' ' : static_cast<char>(std::toupper(u));
    }
    return out;
}

void setRaceGhost(const GhostTrack& ghost) {
    raceGhostTrack() = ghost;
    raceGhostDay() = ghost.day;
}

void clearRaceGhost() {
    raceGhostTrack() = {};
    raceGhostDay() = 0;
}

// The pointer is to the shared track, so the next setRaceGhost() or clearRaceGhost() changes what
// it shows.
const GhostTrack* raceGhost(DayStamp day) {
    if (day == 0 || raceGhostDay() != day || DailyMode::raceDay() != day) return nullptr;
    return &raceGhostTrack();
}

}  // namespace vel
