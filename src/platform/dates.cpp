/*
 * Converts between Unix seconds and local calendar time. Formatting and localDateTime both break
 * the time down through localFields and give an empty result when that fails.
 * parseIsoLocalDateTime goes the other way: it scans the text, checks the ranges and lets mktime
 * apply the local time zone, then compares the day to catch dates the calendar does not have.
 */
#include "platform/dates.h"

#include <cstdio>
#include <ctime>

namespace quarrion {
namespace {

bool localFields(std::int64_t unixSeconds, std::tm& local) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    return localtime_r(&t, &local) != nullptr;
}

// Hour 0 gives 12 and 13 gives 1; with amPm, midnight reads 12 AM and noon 12 PM.
int hour12(const std::tm& local) {
    const int h = local.tm_hour % 12;
    return h == 0 ? 12 : h;
}

const char* amPm(const std::tm& local) { return local.tm_hour < 12 ? "AM" : "PM"; }

}  // namespace

std::string formatDate(std::int64_t unixSeconds, DatePattern pattern) {
    std::tm t{};
    if (!localFields(unixSeconds, t)) return {};
    const int year = t.tm_year + 1900, month = t.tm_mon + 1;
    // Settled before the switch, so StoredDateTime itself never reaches it. A time of 00:00:00
    // prints as "03/07/2006", one second later as "03/07/2006 12:00:01 AM".
    if (pattern == DatePattern::StoredDateTime)
        pattern = t.tm_hour == 0 && t.tm_min == 0 && t.tm_sec == 0 ? DatePattern::ListDate : DatePattern::ListDateTime;
    char text[96];
    switch (pattern) {
    case DatePattern::ListDateTime:
    case DatePattern::StoredDateTime:
        std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d %s", month, t.tm_mday, year, hour12(t),
                      t.tm_min, t.tm_sec, amPm(t));
        break;
    case DatePattern::ListDate:
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", month, t.tm_mday, year);
        break;
    case DatePattern::ReportDateTime:
        std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d %s", month, t.tm_mday, year % 100, hour12(t),
                      t.tm_min, amPm(t));
        break;
    case DatePattern::FileNameStamp:
        std::snprintf(text, sizeof text, "%02d-%02d-%04d-%02d-%02d-%02d", month, t.tm_mday, year, t.tm_hour, t.tm_min,
                      t.tm_sec);
        break;
    case DatePattern::Iso8601: {
        // The sign is printed apart from the digits, because an offset of -30 minutes would lose
        // it in the division by 60. An offset of -18000 seconds gives -300 minutes, printed as
        // -05:00.
        const long offset = t.tm_gmtoff / 60;
        const long minutes = offset < 0 ? -offset : offset;
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", year, month, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec, offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
        break;
    }
    case DatePattern::SortableDateTime:
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, t.tm_mday, t.tm_hour, t.tm_min,
                      t.tm_sec);
        break;
    }
    return text;
}

std::string formatDate(const std::optional<std::int64_t>& unixSeconds, DatePattern pattern) {
    return unixSeconds ? formatDate(*unixSeconds, pattern) : std::string();
}

std::optional<LocalDateTime> localDateTime(std::int64_t unixSeconds) {
    std::tm t{};
    if (!localFields(unixSeconds, t)) return std::nullopt;
    return LocalDateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

std::optional<std::int64_t> parseIsoLocalDateTime(std::string_view text) {
    const std::string value(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
    char separator = 0;
    bool dateOnly = false;
    // The longest form is tried first, and each retry resets what a failed scan may have filled
    // in. %n is not counted in sscanf's result; comparing used with the size refuses trailing
    // text. "2024-01-05T10:30" fails here with 6 fields, then matches the next form with used at
    // 16.
    if (std::sscanf(value.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &year, &month, &day, &separator, &hour, &minute,
                    &second, &used) == 7 && used == static_cast<int>(value.size())) {
    } else if (second = 0, used = 0;
               std::sscanf(value.c_str(), "%4d-%2d-%2d%c%2d:%2d%n", &year, &month, &day, &separator, &hour, &minute,
                           &used) == 6 && used == static_cast<int>(value.size())) {
    } else if (hour = minute = 0, separator = 'T', used = 0;
               std::sscanf(value.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &used) == 3 &&
               used == static_cast<int>(value.size())) {
        dateOnly = true;
    } else {
        return std::nullopt;
    }
    // %2d also accepts a sign, as in "-5", hence the tests for negative values.
    if ((separator != 'T' && separator != ' ') || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
        minute > 59 || second > 59 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    // A bare date aims at the next midnight and later steps back one second, which stays right on
    // days of 23 or 25 hours. 2024-02-29 becomes February 30, which mktime turns into March 1.
    local.tm_mday = dateOnly ? day + 1 : day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Leaves it to mktime to find out whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    // mktime moves an impossible day (April 31) on: refuse it.
    if (!dateOnly && local.tm_mday != day) return std::nullopt;
    if (dateOnly) {
        // The day was moved on by one above, so the check needs the broken-down time of the last
        // second. For April 31 mktime gives May 2, the second before it falls on May 1, and 1 is
        // not 31.
        std::tm check{};
        const std::time_t dayStart = t - 1;
        localtime_r(&dayStart, &check);
        if (check.tm_mday != day) return std::nullopt;
        return static_cast<std::int64_t>(t) - 1;
    }
    return static_cast<std::int64_t>(t);
}

}  // namespace quarrion
