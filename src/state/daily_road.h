// The daily road: a run whose traffic and pickups come from generators seeded by a UTC date, so that
// everybody who drives the road of a day meets the same cars and pickups at the same moments. Anything
// else random in the game draws from the engine's own generator, as in every other run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/random.h"

namespace vel {

// The rules that make a day's road: raised whenever a build drives a day differently (its generators,
// the traffic's or the pickups' rules, the tick), so that a run's proof tells whether this build can
// replay it.
inline constexpr uint32_t kDailyRoadVersion = 1;

// A calendar date as the integer YYYYMMDD (20261226); 0 is no date.
using DayStamp = int32_t;

// "YYYY-MM-DD" of a real calendar date (years 1970 to 9999) as a stamp; 0 for anything else.
DayStamp parseDayStamp(std::string_view text);
// The stamp as "YYYY-MM-DD".
std::string formatDayStamp(DayStamp day);
// Days since 1970-01-01 of a valid stamp.
int32_t dayNumber(DayStamp day);
// The UTC date of `unixSeconds`.
DayStamp dayStampOfUnixTime(int64_t unixSeconds);
// Today's date in UTC by the system clock.
DayStamp todayUtc();
// True when `day` is a real calendar date (years 1970 to 9999).
bool isDayStamp(DayStamp day);
// The seed of one purpose's generator on a day: a 64-bit FNV-1a hash of "YYYY-MM-DD/purpose". Pure
// integer arithmetic over the text, so every build and every platform derives the same seed.
uint64_t daySeed(DayStamp day, std::string_view purpose);

class DailyMode {
  public:
    DailyMode() = delete;

    // The runs from now on are daily runs (until `setActive(false)`, which also ends a race), on `date()`.
    static void setActive(bool on);
    // The daily runs from now on race a ghost on `day`'s road (until `setActive(false)`): they take that
    // date instead of `date()`.
    static void race(DayStamp day) {
        active_ = true;
        raceDay_ = day;
    }
    static DayStamp raceDay() { return raceDay_; }
    static bool active() { return active_; }
    // The date a daily run starts on: the pinned one when set, else today's (UTC).
    static DayStamp date();
    // Fixes the date of the daily runs (the command line's --daily, scripts); 0 follows the clock again.
    static void pinDate(DayStamp day) { pinned_ = day; }
    static DayStamp pinnedDate() { return pinned_; }
    // Today's date as the daily road sees it: the system clock's (UTC), or the one fixed by
    // `pinToday` (scripts); 0 follows the clock again.
    static DayStamp today();
    static void pinToday(DayStamp day) { today_ = day; }

    // A run of the scene "game" begins: a daily one takes its date now and seeds its generators, so a
    // run that goes on over midnight keeps the road it started on.
    static void beginRun();
    // The date of the daily run going on (0 when the run is not a daily one).
    static DayStamp runDate() { return runDate_; }

    // Where the run's traffic and pickups are drawn from: the day's own generators in a daily run, the
    // engine's generator otherwise.
    static Random& trafficDraws();
    static Random& pickupDraws();

    // Back to no daily run and no pinned date (what a new engine starts from).
    static void reset();

  private:
    static inline bool active_ = false;
    static inline DayStamp pinned_ = 0;
    static inline DayStamp runDate_ = 0;
    static inline DayStamp today_ = 0;
    static inline DayStamp raceDay_ = 0;
    static inline Random traffic_{0}, pickups_{0};
};

// The day's best scores, kept for the last 30 days in 30 slots of the store (a day's slot is its day
// number modulo 30, so a day 30 days later takes it over): "daily_day_NN" holds the slot's date as
// YYYYMMDD and "daily_best_NN" its best score, NN from 00 to 29.
inline constexpr int kDailyBestDays = 30;
std::string dailyDayKey(DayStamp day);
std::string dailyBestKey(DayStamp day);
// The best score of `day`; -1 when none is kept (never driven, or older than the window).
int32_t dailyBest(DayStamp day);
// Keeps `score` as the best of `day` when it beats the one kept (or none is); true when it did. A slot
// holding a real day no later than tomorrow (`DailyMode::today()`) is that day's: an older day does not
// take it, nor does a day later than tomorrow (a clock set ahead, a date pinned far ahead). A slot holding
// anything else (no date, or one later than tomorrow) is stale and gives way to any day.
bool offerDailyBest(DayStamp day, int32_t score);

}  // namespace vel
