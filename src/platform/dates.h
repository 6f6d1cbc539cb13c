#pragma once
// Local-time texts of Unix times in named patterns, the local calendar
// fields of a time, and the one date text read back (ISO 8601).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarrion {

// The date texts the program shows and writes. In the patterns d = day,
// m = month, y = year, h = hour, n = minute, s = second, AMPM = 12-hour
// clock with "AM" or "PM".
enum class DatePattern {
    ListDateTime,    // "mm/dd/yyyy hh:nn:ss AMPM": list cells, the error log
    ListDate,        // "mm/dd/yyyy"
    StoredDateTime,  // ListDateTime, or ListDate at exactly midnight: dates reports hand on as text
    ReportDateTime,  // "mm/dd/yy hh:nn AMPM": report headings
    FileNameStamp,   // "mm-dd-yyyy-hh-nn-ss": default names of written files
    Iso8601,         // "yyyy-mm-ddThh:nn:ss+hh:nn" with the offset from UTC: JSON, command-line output
    SortableDateTime,  // "yyyy-mm-dd hh:nn:ss": history tables
};

// The local time of Unix seconds as text in the pattern, e.g. "03/07/2006
// 01:05:09 PM" or "2027-01-03T09:12:05-05:00". Empty when the time cannot
// be converted to local calendar fields.
std::string formatDate(std::int64_t unixSeconds, DatePattern pattern);

// formatDate of a time that may be missing; empty for none.
std::string formatDate(const std::optional<std::int64_t>& unixSeconds, DatePattern pattern);

// Local calendar fields (month and day from 1, 24-hour clock).
struct LocalDateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The local calendar fields of Unix seconds; nothing when local time cannot
// show them.
std::optional<LocalDateTime> localDateTime(std::int64_t unixSeconds);

// The Unix time of local "yyyy-mm-dd", "yyyy-mm-ddThh:nn" or
// "yyyy-mm-ddThh:nn:ss" (a space in place of the "T" too). A bare date
// gives the end of that day (its last second), so that "at or before the
// date" takes the whole day in. Nothing for any other text or an impossible
// date.
std::optional<std::int64_t> parseIsoLocalDateTime(std::string_view text);

}  // namespace quarrion
