/*
 * Turns an optional Unix time into report text, choosing the date-only form at local midnight.
 */
#include "export/default_date_text.h"

#include "display/display_formats.h"

#include <ctime>

namespace quarrion {

std::string defaultDateText(const std::optional<std::int64_t>& unixSeconds) {
    if (!unixSeconds) return {};
    const std::time_t t = static_cast<std::time_t>(*unixSeconds);
    std::tm local{};
    // localtime_r gives null when the year does not fit its field.
    if (!localtime_r(&t, &local)) return {};
    const bool midnight = local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0;
    return midnight ? formatListDate(*unixSeconds) : formatListDateTime(*unixSeconds);
}

}  // namespace quarrion
