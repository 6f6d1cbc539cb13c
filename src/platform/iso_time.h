#pragma once
// Times as ISO 8601 text in local time, both ways.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarrion {

// "yyyy-mm-ddThh:nn:ss+hh:nn" in local time with its offset from UTC, e.g.
// "2027-01-03T09:12:05-05:00". Empty when the time has no local calendar date.
std::string isoLocalDateTime(std::int64_t unixSeconds);

// The Unix time of local "yyyy-mm-dd", "yyyy-mm-ddThh:nn" or
// "yyyy-mm-ddThh:nn:ss" (a space in place of the "T" too). A bare date
// gives the end of that day (its last second), so that "at or before the
// date" takes the whole day in. Nothing for any other text or an impossible
// date.
std::optional<std::int64_t> parseIsoLocalDateTime(std::string_view text);

}  // namespace quarrion
