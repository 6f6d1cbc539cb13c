/*
 * Turns sizes, counts and raw bytes into display text. The numeric formatters share roundParts,
 * which rounds once and splits the result into sign, whole part and decimals; formatGrouped and
 * plainFixed join these with or without thousands separators, and the unit-choosing functions
 * build on those two. The default number format is one process-wide value, filled on first use
 * unless setCurrentNumberFormat has run before. formatHumanSize works in integers alone and
 * ignores the locale, and the two UTF-8 helpers work on bytes.
 */
#include "display/display_formats.h"

#include "platform/dates.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

namespace quarrion {

NumberFormat numberFormatOfLocale(const std::string& localeName) {
    NumberFormat format;
    // Just the numeric category is loaded into a separate locale object, so the locale of the
    // process stays as it is. When the name can't be loaded, the defaults of NumberFormat are
    // returned.
    locale_t locale = newlocale(LC_NUMERIC_MASK, localeName.c_str(), static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return format;
    const char* point = nl_langinfo_l(RADIXCHAR, locale);
    const char* separator = nl_langinfo_l(THOUSEP, locale);
    if (point != nullptr && *point != '\0') format.decimalPoint = point;
    if (separator != nullptr && *separator != '\0')
        format.thousandsSeparator = separator;
    else
        format.thousandsSeparator = format.decimalPoint == "," ? "." : ",";
    // point and separator refer to data of the locale object, so they have to be copied into the
    // format's strings before it is freed.
    freelocale(locale);
    return format;
}

namespace {

std::once_flag userFormatRead;
NumberFormat activeFormat;

// Digits of n with the separator between groups of three.
std::string groupDigits(std::uint64_t n, const std::string& separator) {
    std::string digits = std::to_string(n);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 * separator.size());
    // The first group takes the digits left over from groups of three, or a full three when none
    // are left over: "1234567" has lead 1 and becomes "1", "234", "567", while "123456" has lead 3
    // and gets no separator in front.
    const std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(digits, 0, lead);
    for (std::size_t i = lead; i < digits.size(); i += 3) {
        out += separator;
        out.append(digits, i, 3);
    }
    return out;
}

// value rounded half away from zero to `decimals` places, split into its
// sign, whole part and decimal digits (always `decimals` of them).
struct RoundedParts {
    bool negative = false;
    std::uint64_t whole = 0;
    std::string fraction;
};

// Works on the magnitude as a count of the smallest shown unit, so a carry reaches the whole part
// by itself: 9.96 at one decimal is scaled to 99.6, rounds to 100 and splits into 10 and "0".
RoundedParts roundParts(double value, int decimals) {
    RoundedParts parts;
    parts.negative = value < 0;
    const double scale = std::pow(10.0, decimals);
    const double scaled = std::round(std::fabs(value) * scale);
    const std::uint64_t units = static_cast<std::uint64_t>(scaled);
    const std::uint64_t divisor = static_cast<std::uint64_t>(scale);
    parts.whole = units / divisor;
    if (decimals > 0) {
        std::string digits = std::to_string(units % divisor);
        // The remainder loses its leading zeros as a number and gets them back here: 2.05 at two
        // decimals gives 205 units, remainder 5, fraction "05".
        parts.fraction = std::string(static_cast<std::size_t>(decimals) - digits.size(), '0') + digits;
    }
    // A small negative value that rounds to nothing drops its sign, so -0.04 at one decimal shows
    // as "0.0" and not "-0.0".
    if (units == 0) parts.negative = false;
    return parts;
}

std::string plainFixed(double value, int decimals, const NumberFormat& format) {
    const RoundedParts parts = roundParts(value, decimals);
    std::string out = parts.negative ? "-" : "";
    out += std::to_string(parts.whole);
    if (decimals > 0) out += format.decimalPoint + parts.fraction;
    return out;
}

}  // namespace

const NumberFormat& currentNumberFormat() {
    std::call_once(userFormatRead, [] { activeFormat = numberFormatOfLocale(""); });
    return activeFormat;
}

void setCurrentNumberFormat(const NumberFormat& format) {
    // Uses up the once flag with an empty call. Without it, a first currentNumberFormat()
    // afterwards would read the user's locale and overwrite the format set here.
    std::call_once(userFormatRead, [] {});
    activeFormat = format;
}

std::string formatGrouped(double value, int decimals, const NumberFormat& format) {
    const RoundedParts parts = roundParts(value, decimals);
    std::string out = parts.negative ? "-" : "";
    out += groupDigits(parts.whole, format.thousandsSeparator);
    if (decimals > 0) out += format.decimalPoint + parts.fraction;
    return out;
}

std::string formatSize(double bytes, const NumberFormat& format) {
    constexpr double kb = 1024.0, mb = kb * 1024.0, gb = mb * 1024.0;
    if (bytes < kb) {
        const std::string whole = formatGrouped(bytes, 0, format);
        // The singular is decided on the rounded text, not on the value, so 0.6 also reads "1
        // byte".
        return whole + (whole == "1" ? " byte" : " bytes");
    }
    if (bytes < mb) return formatGrouped(bytes / kb, 1, format) + " Kb";
    if (bytes < gb) return formatGrouped(bytes / mb, 1, format) + " Mb";
    return formatGrouped(bytes / gb, 1, format) + " Gb";
}

std::string formatSizeChange(std::int64_t bytes, const NumberFormat& format) {
    // The conversion to double comes before abs because the lowest 64-bit value has no positive
    // counterpart as an integer.
    const std::string magnitude = formatSize(std::abs(static_cast<double>(bytes)), format);
    return bytes > 0 ? "+" + magnitude : bytes < 0 ? "-" + magnitude : magnitude;
}

std::string formatEntryChange(const std::optional<std::int64_t>& before, const std::optional<std::int64_t>& now) {
    const std::string change = formatSizeChange(now.value_or(0) - before.value_or(0));
    // The missing earlier size is tested first, so an entry with neither size reads "0 bytes
    // (new)".
    if (!before) return change + " (new)";
    if (!now) return change + " (removed)";
    return change;
}

std::string sizeMeasureHeading(SizeMeasure measure) {
    return measure == SizeMeasure::DiskUsage ? "Disk Usage" : "Size";
}

std::string defaultScanDatabaseName(std::int64_t unixSeconds) {
    return formatDate(unixSeconds, DatePattern::FileNameStamp) + ".db";
}

std::string formatAxisMegabytes(double megabytes, const NumberFormat& format) {
    std::string text = formatGrouped(megabytes, 3, format);
    const std::size_t point = text.rfind(format.decimalPoint);
    if (point != std::string::npos) {
        std::size_t end = text.size();
        while (end > point + format.decimalPoint.size() && text[end - 1] == '0') --end;
        if (end == point + format.decimalPoint.size()) end = point;
        text.resize(end);
    }
    return text + "Mb";
}

std::string formatTipSize(double megabytes, const NumberFormat& format) {
    // Rounding before the unit is chosen keeps a value just under a limit from showing as a full
    // 1024 of the smaller unit: 1023.9996 becomes 1024 and shows as "1.00Gb", not "1024.0Mb".
    const double v = std::round(megabytes * 1000.0) / 1000.0;
    if (v >= 1024.0) return plainFixed(v / 1024.0, 2, format) + "Gb";
    if (v >= 1.0) return plainFixed(v, 1, format) + "Mb";
    return plainFixed(v * 1024.0, 1, format) + "Kb";
}

std::string formatHumanSize(std::int64_t bytes) {
    if (bytes < 1024) return std::to_string(std::max<std::int64_t>(bytes, 0));
    static const char units[] = "KMGTPE";
    // 128 bits are needed because the size times ten can exceed 64 bits for the largest sizes.
    const unsigned __int128 size = static_cast<unsigned __int128>(bytes);
    unsigned __int128 unit = 1;
    for (const char letter : std::string_view(units)) {
        unit *= 1024;
        // Adding unit - 1 before dividing rounds up. 1536 bytes give 15 tenths and "1.5K"; 10241
        // bytes give 101 tenths, too many for the decimal form, and go on to the whole number
        // "11K".
        const unsigned __int128 tenths = (size * 10 + unit - 1) / unit;
        if (tenths < 100)
            return std::to_string(static_cast<int>(tenths / 10)) + "." + std::to_string(static_cast<int>(tenths % 10)) +
                   letter;
        const unsigned __int128 whole = (size + unit - 1) / unit;
        // A size that rounds up to 1024 of this unit moves on to the next: 1,047,553 bytes are
        // 1024 K after rounding and so show as "1.0M".
        if (whole < 1024) return std::to_string(static_cast<int>(whole)) + letter;
    }
    return "8.0E";  // not reached: a 64-bit size is below 8 EiB
}

std::string lossyUtf8(std::string_view bytes) {
    static const std::string replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        unsigned minimum = 0;
        unsigned code = 0;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2, minimum = 0x80, code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3, minimum = 0x800, code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4, minimum = 0x10000, code = c & 0x07;
        }
        // Length is still 0 for a byte that can't start a sequence (0x80 to 0xC1, 0xF5 and above),
        // and a sequence cut off by the end of the text fails here before its bytes are read.
        bool valid = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            code = (code << 6) | (next & 0x3F);
        }
        // Rejects what the byte pattern alone lets through: overlong forms, surrogates and codes
        // past the Unicode range. ED A0 80 decodes to D800 and is refused.
        if (valid && (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
        if (valid) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out += replacement;
            // Just one byte is skipped after a failure, so valid text right behind it survives: C3
            // 41 gives U+FFFD and then "A".
            ++i;
        }
    }
    return out;
}

std::string shortenMiddle(std::string_view utf8, std::size_t head, std::size_t tail) {
    // Byte offsets of each code point's start.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < utf8.size(); ++i)
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) starts.push_back(i);
    // Cutting at recorded starts never splits a character. With head and tail 25, a text of 51
    // characters loses just the one in the middle.
    if (starts.size() <= head + tail) return std::string(utf8);
    std::string out(utf8.substr(0, starts[head]));
    out += "...";
    out.append(utf8.substr(starts[starts.size() - tail]));
    return out;
}

}  // namespace quarrion
