/*
 * Reads the wall clock and a monotonic clock, and turns epoch seconds into 12-hour local text.
 */
#include "platform/local_time.h"

#include <cstdio>
#include <ctime>

namespace quarrion {

std::int64_t currentUnixTime() noexcept {
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::string formatLocalDateTime(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return {};
    // The remainder turns 13 into 1, but midnight and noon both into 0, which a 12-hour clock
    // shows as 12.
    int hour12 = local.tm_hour % 12;
    if (hour12 == 0) hour12 = 12;
    char text[40];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d %s", local.tm_mon + 1,
                  local.tm_mday, local.tm_year + 1900, hour12, local.tm_min, local.tm_sec,
                  local.tm_hour < 12 ? "AM" : "PM");
    return text;
}

std::int64_t tickCountMs() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanoseconds are cut, not rounded, to whole milliseconds: 2 s and 1999999 ns give 2001.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace quarrion
