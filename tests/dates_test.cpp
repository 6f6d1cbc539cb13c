// Date texts in each named pattern, in the tests' time zone (America/New_York).

#include "platform/dates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace quarrion {
namespace {

constexpr std::int64_t kWinterAfternoon = 1166384107;  // 2006-12-17 14:35:07 EST
constexpr std::int64_t kSummerMorning = 1152018303;    // 2006-07-04 09:05:03 EDT
// A 12-hour clock writes both hour 0 and hour 12 as 12, so midnight and noon show whether AM and
// PM are told apart.
constexpr std::int64_t kSummerMidnight = 1151985600;   // 2006-07-04 00:00:00 EDT
constexpr std::int64_t kSummerNoon = 1152028800;       // 2006-07-04 12:00:00 EDT

struct PatternCase {
    std::int64_t unixSeconds;
    DatePattern pattern;
    std::string text;
};

TEST(Dates, EachNamedPatternGivesItsText) {
    // StoredDateTime leaves out the time at exactly midnight and shows it again one second later.
    // The offset in Iso8601 follows the season, -05:00 in December and -04:00 in July.
    const PatternCase cases[] = {
        {kWinterAfternoon, DatePattern::ListDateTime, "12/17/2006 02:35:07 PM"},
        {kSummerMidnight, DatePattern::ListDateTime, "07/04/2006 12:00:00 AM"},
        {kSummerNoon, DatePattern::ListDateTime, "07/04/2006 12:00:00 PM"},
        {kWinterAfternoon, DatePattern::ListDate, "12/17/2006"},
        {kWinterAfternoon, DatePattern::StoredDateTime, "12/17/2006 02:35:07 PM"},
        {kSummerMidnight, DatePattern::StoredDateTime, "07/04/2006"},
        {kSummerMidnight + 1, DatePattern::StoredDateTime, "07/04/2006 12:00:01 AM"},
        {kWinterAfternoon, DatePattern::ReportDateTime, "12/17/06 02:35 PM"},
        {kSummerMorning, DatePattern::ReportDateTime, "07/04/06 09:05 AM"},
        {kWinterAfternoon, DatePattern::FileNameStamp, "12-17-2006-14-35-07"},
        {kSummerMorning, DatePattern::FileNameStamp, "07-04-2006-09-05-03"},
        {kWinterAfternoon, DatePattern::Iso8601, "2006-12-17T14:35:07-05:00"},
        {kSummerMorning, DatePattern::Iso8601, "2006-07-04T09:05:03-04:00"},
        {kWinterAfternoon, DatePattern::SortableDateTime, "2006-12-17 14:35:07"},
        {kSummerMidnight, DatePattern::SortableDateTime, "2006-07-04 00:00:00"},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatDate(c.unixSeconds, c.pattern), c.text);
        EXPECT_EQ(formatDate(std::optional<std::int64_t>(c.unixSeconds), c.pattern), c.text);
    }
}

TEST(Dates, AMissingOrUnshowableTimeGivesEmptyTextInEveryPattern) {
    const DatePattern patterns[] = {DatePattern::ListDateTime,   DatePattern::ListDate,
                                    DatePattern::StoredDateTime, DatePattern::ReportDateTime,
                                    DatePattern::FileNameStamp,  DatePattern::Iso8601,
                                    DatePattern::SortableDateTime};
    for (const DatePattern pattern : patterns) {
        // The largest 64-bit count lies some 292 billion years ahead, beyond the int that holds a
        // year in std::tm, so there are no local fields to write and the text is empty.
        EXPECT_EQ(formatDate(std::numeric_limits<std::int64_t>::max(), pattern), "");
        EXPECT_EQ(formatDate(std::nullopt, pattern), "");
    }
    EXPECT_FALSE(localDateTime(std::numeric_limits<std::int64_t>::max()));
}

TEST(Dates, LocalFieldsFollowTheZonesSummerTime) {
    const std::optional<LocalDateTime> summer = localDateTime(kSummerMorning);
    ASSERT_TRUE(summer);
    EXPECT_EQ(summer->year, 2006);
    EXPECT_EQ(summer->month, 7);
    EXPECT_EQ(summer->day, 4);
    // The instant is 13:05:03 UTC; July's four-hour offset gives 9, where the winter offset of
    // five would give 8.
    EXPECT_EQ(summer->hour, 9);
    EXPECT_EQ(summer->minute, 5);
    EXPECT_EQ(summer->second, 3);
}

TEST(Dates, TheIsoTextReadsBackToItsTime) {
    for (const std::int64_t time : {kWinterAfternoon, kSummerMorning, kSummerMidnight}) {
        const std::string sortable = formatDate(time, DatePattern::SortableDateTime);
        EXPECT_EQ(parseIsoLocalDateTime(sortable), time) << sortable;
        // The first 19 characters end with the seconds, so the offset is cut off and the text is
        // read as local time. The parser thus takes both a T and a space between date and time.
        EXPECT_EQ(parseIsoLocalDateTime(formatDate(time, DatePattern::Iso8601).substr(0, 19)), time);
    }
    // A date without a time stands for the last second of its day: July 3 at 23:59:59, one second
    // before kSummerMidnight.
    EXPECT_EQ(parseIsoLocalDateTime("2006-07-03"), kSummerMidnight - 1);
}

}  // namespace
}  // namespace quarrion
