// Display formats, the chart's point rules and its sort by size.

#include "display/chart_model.h"
#include "display/display_formats.h"
#include "display/quick_sort.h"
#include "platform/dates.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

namespace quarrion {
namespace {

const NumberFormat kC = numberFormatOfLocale("C");
// Built by hand, so the German cases do not depend on which locales the system has installed.
const NumberFormat kGerman{",", "."};

// Unix seconds of a local (America/New_York, set by CTest) wall-clock time.
std::int64_t localTime(int year, int month, int day, int hour, int minute, int second) {
    // std::tm counts years from 1900 and months from 0. With tm_isdst at -1, mktime works out
    // itself whether summer time applies on that date.
    std::tm t{};
    t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
    t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second, t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t));
}

// The expected texts come from du itself, which rounds up: 1025 bytes show as 1.1K and 10241 as
// 11K. Many of the sizes therefore sit just below, at or above a point where the text changes.
TEST(FormatHumanSize, ShowsEverySizeAsDuDashHShowsAFileOfThatSize) {
    test::TempDir folder;
    // Sparse files, up to what any Linux file system holds.
    const std::int64_t sizes[] = {0,           1,           512,          1023,          1024,   1025,
                                  10239,       10240,       10241,        1048575,       1048576, 1572864,
                                  1073741823,  1073741825,  10737418240,  10737418241,   8796093022207};
    for (const std::int64_t size : sizes) {
        const std::string file = folder / ("f" + std::to_string(size));
        test::writeFile(file, "");
        // Truncate lengthens the file without writing data, so even 8 TB needs hardly any disk; du
        // must then be asked for the apparent size, as its default counts allocated blocks.
        ASSERT_EQ(truncate(file.c_str(), size), 0) << size;
        const auto du = test::runProcess({"/usr/bin/du", "-h", "--apparent-size", file});
        ASSERT_EQ(du.status, 0) << du.err;
        EXPECT_EQ(formatHumanSize(size), du.out.substr(0, du.out.find('\t'))) << size;
        std::remove(file.c_str());
    }
    EXPECT_EQ(formatHumanSize(std::int64_t{1} << 50), "1.0P");
    // One byte over 2^60 rounds up to 1.1, while INT64_MAX, one byte short of 2^63, rounds up to
    // exactly 8.0.
    EXPECT_EQ(formatHumanSize((std::int64_t{1} << 60) + 1), "1.1E");
    EXPECT_EQ(formatHumanSize(INT64_MAX), "8.0E");
    EXPECT_EQ(formatHumanSize(-5), "0");
}

TEST(NumberFormat, TheCLocaleGroupsWithCommaAndUsesAPoint) {
    // The C locale itself defines no thousands separator, so the comma is a default filled in by
    // numberFormatOfLocale.
    EXPECT_EQ(kC.thousandsSeparator, ",");
    EXPECT_EQ(kC.decimalPoint, ".");
    EXPECT_EQ(numberFormatOfLocale("POSIX").thousandsSeparator, ",");
    EXPECT_EQ(numberFormatOfLocale("no_SUCH.locale").decimalPoint, ".");
}

TEST(FormatSize, ByteCountsBecomeTheirSizeTexts) {
    struct Case {
        double bytes;
        const char* text;
    };
    // The unit is picked from the unrounded count: 1048575 is below 1 Mb, so it stays in Kb
    // although 1023.999 then rounds to 1,024.0. Gb is the largest unit, so 5 * 1024 Gb shows as
    // 5,120.0. Below 1 Kb the rounded count decides between byte and bytes, as 1.4 shows.
    const Case cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {1.4, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1,000 bytes"},
        {1023, "1,023 bytes"},
        {1024, "1.0 Kb"},
        {1536, "1.5 Kb"},
        {1048575, "1,024.0 Kb"},
        {1048576, "1.0 Mb"},
        {1073741824, "1.0 Gb"},
        {5.0 * 1099511627776.0, "5,120.0 Gb"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatSize(c.bytes, kC), c.text) << c.bytes;
}

TEST(FormatSize, FollowsTheLocalesSeparatorAndDecimalPoint) {
    EXPECT_EQ(formatSize(1048575, kGerman), "1.024,0 Kb");
    EXPECT_EQ(formatSize(1000, kGerman), "1.000 bytes");
    // 1234567.25 is an exact tie at one decimal and goes up to .3; printf's rounding to even would
    // give .2.
    EXPECT_EQ(formatGrouped(1234567.25, 1, kC), "1,234,567.3");
}

TEST(FormatSize, UsesThePinnedCurrentFormatByDefault) {
    setCurrentNumberFormat(kGerman);
    EXPECT_EQ(formatSize(1536), "1,5 Kb");
    // The current format is shared state that outlasts this test, so kC is put back before other
    // tests format with the default.
    setCurrentNumberFormat(kC);
    EXPECT_EQ(formatSize(1536), "1.5 Kb");
}

TEST(DateFormats, LocalTimesInEachPattern) {
    const std::int64_t lastSecond2005 = localTime(2005, 12, 31, 23, 59, 59);
    const std::int64_t midnight2006 = localTime(2006, 1, 1, 0, 0, 0);
    EXPECT_EQ(formatDate(lastSecond2005, DatePattern::ListDateTime), "12/31/2005 11:59:59 PM");
    EXPECT_EQ(formatDate(midnight2006, DatePattern::ListDateTime), "01/01/2006 12:00:00 AM");
    EXPECT_EQ(formatDate(midnight2006, DatePattern::ListDate), "01/01/2006");
    EXPECT_EQ(formatDate(localTime(2006, 3, 7, 13, 5, 9), DatePattern::ReportDateTime), "03/07/06 01:05 PM");
    EXPECT_EQ(formatDate(localTime(2006, 3, 7, 13, 5, 9), DatePattern::FileNameStamp), "03-07-2006-13-05-09");
    EXPECT_EQ(defaultScanDatabaseName(localTime(2006, 3, 7, 13, 5, 9)), "03-07-2006-13-05-09.db");
    EXPECT_EQ(kSpreadsheetDateFormat, "mm/dd/yy hh:mm AM/PM");
}

TEST(ChartTexts, AxisLabelsShowUpToThreeDecimals) {
    EXPECT_EQ(formatAxisMegabytes(0, kC), "0Mb");
    EXPECT_EQ(formatAxisMegabytes(1234.5, kC), "1,234.5Mb");
    EXPECT_EQ(formatAxisMegabytes(0.1256, kC), "0.126Mb");
}

TEST(ChartTexts, TipSizesPickTheirUnitAfterRoundingToThreeDecimals) {
    EXPECT_EQ(formatTipSize(0.5, kC), "512.0Kb");
    EXPECT_EQ(formatTipSize(1.0, kC), "1.0Mb");
    // Rounding comes first: 1023.9996 becomes 1024.000 and moves up to Gb, just as 0.9996 becomes
    // 1.000 and shows as 1.0Mb instead of 1023.6Kb. Gb has two decimals, the smaller units one.
    EXPECT_EQ(formatTipSize(1023.9996, kC), "1.00Gb");
    EXPECT_EQ(formatTipSize(1536.0, kC), "1.50Gb");
    EXPECT_EQ(formatTipSize(0.9996, kC), "1.0Mb");
}

TEST(ChartTexts, TitleKeepsBothEndsOfALongKey) {
    const std::string key = "/" + std::string(57, 'a') + "z/";
    ASSERT_EQ(key.size(), 60u);
    const std::string title = chartTitle(key, SizeMeasure::Apparent);
    EXPECT_EQ(title.size(), 53u);
    EXPECT_EQ(title, key.substr(0, 25) + "..." + key.substr(35));
    EXPECT_EQ(chartTitle(std::string(50, 'b'), SizeMeasure::Apparent), std::string(50, 'b'));
}

TEST(ChartTexts, TitleCutsCharactersNotBytes) {
    std::string key;
    // These 30 letters take two bytes each, so a cut after 25 bytes would split the thirteenth;
    // the cut after 25 characters falls at byte 50.
    for (int i = 0; i < 30; ++i) key += "\xC3\xA9";  // é
    for (int i = 0; i < 30; ++i) key += "x";
    const std::string title = chartTitle(key, SizeMeasure::Apparent);
    EXPECT_EQ(title.substr(0, 50), key.substr(0, 50));  // 25 two-byte characters
    EXPECT_EQ(title.substr(50), "..." + std::string(25, 'x'));
}

TEST(ChartTexts, InvalidUtf8IsReplacedForDisplayOnly) {
    EXPECT_EQ(lossyUtf8("caf\xE9/"), "caf\xEF\xBF\xBD/");
    EXPECT_EQ(lossyUtf8("ok \xC3\xA9"), "ok \xC3\xA9");
    // 0xC0 cannot begin valid UTF-8 and 0xAF is then a stray continuation byte, so each gets its
    // own replacement character.
    EXPECT_EQ(lossyUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong "/"
}

TEST(QuickSort, SortsBySizeInEitherDirection) {
    auto sizes = [](const std::vector<ChartItem>& items) {
        std::vector<double> out;
        for (const ChartItem& i : items) out.push_back(i.size);
        return out;
    };
    std::vector<ChartItem> items{{"a", 5, "a"}, {"b", 1, "b"}, {"c", 5, "c"}, {"d", 3, "d"}};
    // Both bounds are inclusive: 0 and 3 cover the four items.
    sortChartItemsBySize(items, 0, 3, true);
    EXPECT_EQ(sizes(items), (std::vector<double>{1, 3, 5, 5}));
    EXPECT_EQ(items[0].label, "b");  // whole records move
    sortChartItemsBySize(items, 0, 3, false);
    EXPECT_EQ(sizes(items), (std::vector<double>{5, 5, 3, 1}));

    std::vector<ChartItem> one{{"x", 7, "x"}};
    sortChartItemsBySize(one, 0, 0, true);
    EXPECT_EQ(one[0].size, 7);

    std::vector<ChartItem> many;
    // 7919 leaves 919 modulo 1000, which shares no factor with 1000, so each size from 0 to 999
    // comes up 20 times in scattered order.
    for (int i = 0; i < 20000; ++i) many.push_back({"", static_cast<double>((i * 7919) % 1000), ""});
    sortChartItemsBySize(many, 0, 19999, true);
    EXPECT_TRUE(std::is_sorted(many.begin(), many.end(),
                               [](const ChartItem& a, const ChartItem& b) { return a.size < b.size; }));
}

TEST(QuickSort, PivotHalvesRoundToEven) {
    // Ties go to the even neighbour: 1.5 and 2.5 both give 2, while 3.5 gives 4.
    EXPECT_EQ(halfRoundedToEven(0 + 3), 2);
    EXPECT_EQ(halfRoundedToEven(1 + 4), 2);
    EXPECT_EQ(halfRoundedToEven(2 + 5), 4);
    EXPECT_EQ(halfRoundedToEven(6), 3);
}

TEST(ChartPager, PageStepIsAQuarterOfTheMaximumRoundedToEven) {
    // The step is (points + 1) / 4 with ties to even: 6 / 4 = 1.5 gives 2, 10 / 4 = 2.5 gives 2
    // and 14 / 4 = 3.5 gives 4. It is held at 1 or more, since 0.5 and 0.25 would round to 0.
    const std::pair<std::int64_t, std::int64_t> cases[] = {{1, 1}, {5, 2}, {9, 2}, {13, 4}, {0, 1}};
    for (auto [points, step] : cases) {
        const ChartPagerRange range = chartPagerRange(points);
        EXPECT_EQ(range.minimum, 1);
        EXPECT_EQ(range.maximum, points + 1);
        EXPECT_EQ(range.pageStep, step) << points;
    }
}

TEST(ChartPager, FortyPointsOpenOnTheWindowFrom25To40) {
    const ChartPagerRange range = chartPagerRange(40);
    // The window is 15 wide and runs against the pager: position 1 ends it at 41 - 1 = 40,
    // position 41 at 0.
    EXPECT_EQ(barAxisWindow(range, range.minimum).minimum, 25);
    EXPECT_EQ(barAxisWindow(range, range.minimum).maximum, 40);
    EXPECT_EQ(barAxisWindow(range, range.maximum).minimum, -15);
    EXPECT_EQ(barAxisWindow(range, range.maximum).maximum, 0);
}

std::vector<ChartItem> ascendingItems(int count) {
    std::vector<ChartItem> items;
    for (int i = 1; i <= count; ++i)
        items.push_back({"/d/f" + std::to_string(i) + "/", i * 1048576.0, "f" + std::to_string(i)});
    return items;
}

TEST(ChartPoints, BarsShowEveryItemSmallestFirstInTheBarColour) {
    const auto points = chartPoints(ascendingItems(3), ChartMode::Bar);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].label, "f1");
    EXPECT_EQ(points[2].megabytes, 3.0);
    for (const ChartPoint& p : points) EXPECT_EQ(p.color, (RgbColor{175, 197, 228}));
}

TEST(ChartPoints, APieOfFourteenFoldersShowsTheTenLargestInThePaletteAndTheRestAsOther) {
    // Items 5 to 14 keep their ascending order in slots 0 to 9; the four smallest are summed to 10
    // megabytes in a last point that has no path.
    const auto points = chartPoints(ascendingItems(14), ChartMode::Pie);
    ASSERT_EQ(points.size(), 11u);
    EXPECT_EQ(points.front().label, "f5");
    EXPECT_EQ(points[9].label, "f14");
    EXPECT_EQ(points.back().label, "Other");
    EXPECT_EQ(points.back().megabytes, 1.0 + 2.0 + 3.0 + 4.0);
    EXPECT_TRUE(points.back().rest);
    EXPECT_TRUE(points.back().fullPath.empty());
    EXPECT_EQ(points.back().color, kOtherColor);
    const RgbColor palette[] = {{194, 213, 237}, {193, 251, 210}, {230, 196, 176}, {89, 140, 225},
                                {231, 88, 120},  {106, 217, 142}, {244, 236, 125}, {187, 191, 190},
                                {203, 141, 211}, {247, 186, 62}};
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(points[n].color, palette[n]);
        EXPECT_EQ(sliceColor(n), palette[n]);
    }
    EXPECT_EQ(sliceColor(0).value(), 194u + 213u * 256 + 237u * 65536);
    // Indexes outside 0 to 9 give the bar colour instead of reading past the palette.
    EXPECT_EQ(sliceColor(-1), kBarColor);
    EXPECT_EQ(sliceColor(10), kBarColor);
}

TEST(ChartPoints, APieOfTenOrFewerHasNoOther) {
    for (int count : {1, 9, 10}) {
        const auto points = chartPoints(ascendingItems(count), ChartMode::Pie);
        ASSERT_EQ(points.size(), static_cast<std::size_t>(count));
        for (const ChartPoint& p : points) EXPECT_FALSE(p.rest) << count;
    }
    for (const ChartPoint& p : chartPoints(ascendingItems(14), ChartMode::Bar)) EXPECT_FALSE(p.rest);
}

TEST(ChartPoints, NoEntryGivesNoPoints) {
    // readChartItems describes an empty folder by one element with an empty path; chartPoints has
    // to drop it, or the chart would show a nameless point.
    EXPECT_TRUE(chartPoints({ChartItem{}}, ChartMode::Bar).empty());
    EXPECT_TRUE(chartPoints({ChartItem{}}, ChartMode::Pie).empty());
}

TEST(ChartTip, AddsTheFoldersLiveCountsOrSaysAccessDenied) {
    setCurrentNumberFormat(kC);
    test::TempDir dir;
    test::writeFile(dir / "one/a.txt", "x");
    test::makeDir(dir / "one/s1");
    test::makeDir(dir / "one/s2");
    test::writeFile(dir / "two/a", "x");
    test::writeFile(dir / "two/b", "x");
    test::makeDir(dir / "two/only");
    EXPECT_EQ(chartTipText(0.5, dir / "one/", SizeMeasure::Apparent), "512.0Kb, 1 file, 2 folders");
    EXPECT_EQ(chartTipText(1.0, dir / "two/", SizeMeasure::Apparent), "1.0Mb, 2 files, 1 folder");
    // Without a folder to list, be the path empty or missing on disk, the tip keeps to the size.
    EXPECT_EQ(chartTipText(1.0, "", SizeMeasure::Apparent), "1.0Mb");
    EXPECT_EQ(chartTipText(1.0, dir / "missing/", SizeMeasure::Apparent), "1.0Mb");
}

TEST(ChartTip, AnUnreadableFolderGivesAccessDeniedAlone) {
    if (geteuid() == 0) GTEST_SKIP() << "root can list any folder";
    test::TempDir dir;
    test::makeDir(dir / "closed");
    chmod((dir / "closed").c_str(), 0);
    EXPECT_EQ(chartTipText(1.0, dir / "closed/", SizeMeasure::Apparent), "(Access Denied)");
    chmod((dir / "closed").c_str(), 0700);
}

}  // namespace
}  // namespace quarrion
