#pragma once
// Local-time text of file and clock times.

#include <cstdint>
#include <string>

namespace quarrion {

// Seconds since the Unix epoch, now.
std::int64_t currentUnixTime() noexcept;

// "mm/dd/yyyy hh:nn:ss AMPM" in local time (12-hour clock, "AM" or "PM"),
// e.g. "03/07/2006 01:05:09 PM". Empty text when the time cannot be
// converted to local calendar fields.
std::string formatLocalDateTime(std::int64_t unixSeconds);

// Milliseconds of a monotonic clock; only differences mean anything.
std::int64_t tickCountMs() noexcept;

}  // namespace quarrion
