#pragma once
// The default text of a stored date and time in the reports that hand dates
// on unformatted (the XML report's elements, the Excel report's dates that a
// sheet cannot hold as dates).

#include <cstdint>
#include <optional>
#include <string>

namespace quarrion {

// A stored time as the short date, a blank and the long time of local time
// ("mm/dd/yyyy hh:nn:ss AMPM"); just the date ("mm/dd/yyyy") when the time
// is exactly midnight; empty for none or a time local time cannot show.
std::string defaultDateText(const std::optional<std::int64_t>& unixSeconds);

}  // namespace quarrion
