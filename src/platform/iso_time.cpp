/*
 * Turns Unix times into local ISO 8601 text and back, leaning on the C library's time zone rules
 * in both directions. Formatting takes the offset in force at that moment; parsing tries three
 * layouts from longest to shortest, checks the ranges, and lets mktime pick the offset. The offset
 * that formatting writes is not accepted by parsing.
 */
#include "platform/iso_time.h"

#include <cstdio>
#include <ctime>

namespace quarrion {

std::string isoLocalDateTime(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return {};
    const long offset = local.tm_gmtoff / 60;
    // The sign is printed on its own, so hours and minutes are split from the absolute value: an
    // offset of -330 minutes gives 330 / 60 = 5 and 330 % 60 = 30, hence "-05:30".
    const long minutes = offset < 0 ? -offset : offset;
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                  minutes / 60, minutes % 60);
    return text;
}

std::optional<std::int64_t> parseIsoLocalDateTime(std::string_view text) {
    const std::string value(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
    char separator = 0;
    bool dateOnly = false;
    // %n stores how many characters were consumed and does not count as a conversion; comparing it
    // with the length refuses trailing text. The later attempts first reset the fields that a
    // partial match may have filled, and the bare date sets separator to 'T' to pass the shared
    // check below.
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
    if ((separator != 'T' && separator != ' ') || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
        minute > 59 || second > 59 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    // A bare date aims at midnight of the next day, from which one second is taken off below;
    // mktime carries January 32 over to February 1.
    local.tm_mday = dateOnly ? day + 1 : day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value makes mktime work out whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    // mktime moves an impossible day (April 31) on: refuse it.
    if (!dateOnly && local.tm_mday != day) return std::nullopt;
    if (dateOnly) {
        std::tm check{};
        // Stepping back a second must land on the day that was asked for: April 31 becomes May 2
        // at midnight, then May 1 at 23:59:59, and 1 differs from 31.
        const std::time_t dayStart = t - 1;
        localtime_r(&dayStart, &check);
        if (check.tm_mday != day) return std::nullopt;
        return static_cast<std::int64_t>(t) - 1;
    }
    return static_cast<std::int64_t>(t);
}

}  // namespace quarrion
