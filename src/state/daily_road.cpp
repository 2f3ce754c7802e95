/*
 * Converts between dates, YYYYMMDD stamps and day counts, and builds the daily road on them: a
 * run's date, its two seeded generators and the stored best score of a day. beginRun settles the
 * date, and the draw functions look only at that, so it has to come before a run's first draw.
 * Best scores share 30 reused slots, where the stored date tells whose score a slot holds.
 */
#include "state/daily_road.h"

#include <cstdio>
#include <ctime>

#include "engine/engine.h"
#include "state/prefs.h"

namespace vel {

namespace {

const bool kFreshStartRegistered = (registerFreshStart(&DailyMode::reset), true);

bool isLeap(int32_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int32_t daysInMonth(int32_t y, int32_t m) {
    static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (the civil-calendar count by eras of 400 years).
int32_t daysFromCivil(int32_t y, int32_t m, int32_t d) {
    // Years are counted from March, so a leap day comes last in its year. 1970-01-01 becomes year
    // 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2 ? 1 : 0;
    const int32_t era = (y >= 0 ? y : y - 399) / 400;
    const int32_t yoe = y - era * 400;
    const int32_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

DayStamp civilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The leap days come out before the division by 365, else they would add up to a year too
    // many. Day 59 has doe 135139, so yoe 370, doy 0: 1970-03-01.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return static_cast<DayStamp>(y * 10000 + m * 100 + d);
}

std::string slotKey(const char* prefix, DayStamp day) {
    const int slot = dayNumber(day) % kDailyBestDays;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%02d", prefix, slot);
    return buf;
}

}  // namespace

DayStamp parseDayStamp(std::string_view t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return 0;
    auto digits = [&](size_t from, size_t n, int32_t& out) {
        out = 0;
        for (size_t i = from; i < from + n; ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
            out = out * 10 + (t[i] - '0');
        }
        return true;
    };
    int32_t y = 0, m = 0, d = 0;
    if (!digits(0, 4, y) || !digits(5, 2, m) || !digits(8, 2, d)) return 0;
    // The month is checked before daysInMonth uses it as an array index.
    if (y < 1970 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return 0;
    return y * 10000 + m * 100 + d;
}

std::string formatDayStamp(DayStamp day) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", static_cast<int>(day / 10000),
                  static_cast<int>(day / 100 % 100), static_cast<int>(day % 100));
    return buf;
}

int32_t dayNumber(DayStamp day) {
    return daysFromCivil(day / 10000, day / 100 % 100, day % 100);
}

DayStamp dayStampOfUnixTime(int64_t unixSeconds) {
    int64_t days = unixSeconds / 86400;
    // Division truncates towards zero, so times before 1970 need one day less: -1 second is day
    // -1, 1969-12-31.
    if (unixSeconds % 86400 < 0) --days;
    return civilFromDays(days);
}

DayStamp todayUtc() {
    return dayStampOfUnixTime(static_cast<int64_t>(std::time(nullptr)));
}

bool isDayStamp(DayStamp day) {
    // An impossible date such as 20260230 parses to 0 and fails the comparison; 0 itself would
    // pass it, hence day > 0.
    return day > 0 && parseDayStamp(formatDayStamp(day)) == day;
}

uint64_t daySeed(DayStamp day, std::string_view purpose) {
    const std::string text = formatDayStamp(day) + "/" + std::string(purpose);
    uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

void DailyMode::setActive(bool on) {
    active_ = on;
    if (!on) raceDay_ = 0;
}

DayStamp DailyMode::date() {
    return pinned_ != 0 ? pinned_ : today();
}

DayStamp DailyMode::today() {
    return today_ != 0 ? today_ : todayUtc();
}

// Switching the mode or the pins during a run leaves its draws alone, since they read only
// runDate_. A race's day wins over the pinned date. Seeding here makes a second run of the same
// day start its draws afresh.
void DailyMode::beginRun() {
    if (!active_) {
        runDate_ = 0;
        return;
    }
    runDate_ = raceDay_ != 0 ? raceDay_ : date();
    traffic_.setSeed(daySeed(runDate_, "traffic"));
    pickups_.setSeed(daySeed(runDate_, "pickups"));
}

Random& DailyMode::trafficDraws() {
    return runDate_ != 0 ? traffic_ : engine().random;
}

Random& DailyMode::pickupDraws() {
    return runDate_ != 0 ? pickups_ : engine().random;
}

void DailyMode::reset() {
    active_ = false;
    pinned_ = 0;
    runDate_ = 0;
    today_ = 0;
    raceDay_ = 0;
}

std::string dailyDayKey(DayStamp day) {
    return slotKey("daily_day_", day);
}

std::string dailyBestKey(DayStamp day) {
    return slotKey("daily_best_", day);
}

int32_t dailyBest(DayStamp day) {
    if (day == 0 || prefGet(dailyDayKey(day).c_str()) != day) return -1;
    return prefGet(dailyBestKey(day).c_str());
}

bool offerDailyBest(DayStamp day, int32_t score) {
    if (day == 0) return false;
    const std::string dayKey = dailyDayKey(day), bestKey = dailyBestKey(day);
    const int32_t held = prefGet(dayKey.c_str());
    if (held != day) {
        // A slot holding a real day up to tomorrow keeps it from an older day (which has left the window
        // of that one) and from one later than tomorrow; anything else in it is stale.
        const DayStamp today = DailyMode::today();
        const DayStamp tomorrow =
            isDayStamp(today) ? dayStampOfUnixTime((int64_t{dayNumber(today)} + 1) * 86400) : 0;
        const auto upToTomorrow = [tomorrow](DayStamp d) { return isDayStamp(d) && d <= tomorrow; };
        // With today 2026-03-10, a slot holding 20260208 gives way to 20260310 even for a lower
        // score, while one holding 20260310 refuses 20260208. If today is no real date, tomorrow
        // is 0 and whatever is held counts as stale.
        if (upToTomorrow(held) && (held > day || !upToTomorrow(day))) return false;
    }
    if (held == day && prefGet(bestKey.c_str()) >= score) return false;
    prefSet(bestKey.c_str(), score);
    prefSet(dayKey.c_str(), day);
    return true;
}

}  // namespace vel
