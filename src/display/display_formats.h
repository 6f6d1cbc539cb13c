#pragma once
// Display formats of sizes, counts and dates shared by the result lists, the
// chart and the reports. Window-free: the reports use them without Qt.
//
// Numbers follow the user's locale for the thousands separator and the
// decimal point; under the C or POSIX locale (which groups nothing) the
// separator is "," and the decimal point ".". Dates are local time.

#include "store/size_measure.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarrion {

// The two characters (each possibly several bytes) that numbers are written with.
struct NumberFormat {
    std::string decimalPoint = ".";
    std::string thousandsSeparator = ",";
};

// The number format of the named locale ("" = the user's, from LC_ALL,
// LC_NUMERIC and LANG). A locale that groups nothing gets "," (or "." when
// its decimal point is ","); an unknown locale gives the C format.
NumberFormat numberFormatOfLocale(const std::string& localeName);

// The format every display function uses unless given one: the user's
// locale, read once on first use. setCurrentNumberFormat replaces it (tests
// pin it this way).
const NumberFormat& currentNumberFormat();
void setCurrentNumberFormat(const NumberFormat& format);

// value rounded (half away from zero) to `decimals` places, with grouped
// thousands: formatGrouped(1234.5, 1) = "1,234.5".
std::string formatGrouped(double value, int decimals, const NumberFormat& format = currentNumberFormat());

// The size text of a byte count, all divisors 1024: below 1024 "#,##0 bytes";
// then one decimal with " Kb", " Mb" or " Gb", the unit chosen on the
// unrounded value (1,048,575 gives "1,024.0 Kb").
std::string formatSize(double bytes, const NumberFormat& format = currentNumberFormat());

// A change of size: formatSize of its magnitude after "+" for growth and "-"
// for shrinking; no change gives "0 bytes".
std::string formatSizeChange(std::int64_t bytes, const NumberFormat& format = currentNumberFormat());

// The change of an entry between two scans, a missing size counting as 0:
// formatSizeChange, then " (new)" when it had no size before or
// " (removed)" when it has none now.
std::string formatEntryChange(const std::optional<std::int64_t>& before, const std::optional<std::int64_t>& now);

// The heading of a size measure in lists and reports: "Size" or "Disk Usage".
std::string sizeMeasureHeading(SizeMeasure measure);

// The default name of a scan database file: the file-name stamp of the
// local time (DatePattern::FileNameStamp) + ".db".
std::string defaultScanDatabaseName(std::int64_t unixSeconds);
// The date cell format handed to spreadsheet programs ("mm" = minutes after "hh").
inline constexpr std::string_view kSpreadsheetDateFormat = "mm/dd/yy hh:mm AM/PM";

// Chart value-axis label of a megabyte value: "#,##0.###Mb", trailing
// decimal zeros (and a bare decimal point) dropped: 1234.5 gives "1,234.5Mb".
std::string formatAxisMegabytes(double megabytes, const NumberFormat& format = currentNumberFormat());

// The size part of a chart tip for a megabyte value: the value is first
// rounded to three decimals; then at least 1024 gives "0.00Gb", at least 1
// "0.0Mb", and below 1 the kilobytes as "0.0Kb" (0.5 gives "512.0Kb").
std::string formatTipSize(double megabytes, const NumberFormat& format = currentNumberFormat());

// A size as `du -h` shows it: bytes below 1024 as they are ("0", "512"),
// larger sizes in K, M, G, T, P or E (powers of 1024) rounded up, with one
// decimal below 10 ("1.1K" for 1025 bytes, "4.0K", "10K", "1.0M" for
// 1048575). Negative sizes show as 0.
std::string formatHumanSize(std::int64_t bytes);

// Text bytes as valid UTF-8: every byte that is not part of a valid UTF-8
// sequence becomes U+FFFD. For display only; keys stay byte-exact.
std::string lossyUtf8(std::string_view bytes);

// UTF-8 text longer than head + tail + ... characters (code points) shortened
// to its first `head`, "..." and its last `tail` characters; shorter text
// (up to head + tail) is returned unchanged. Input must be valid UTF-8.
std::string shortenMiddle(std::string_view utf8, std::size_t head, std::size_t tail);

}  // namespace quarrion
