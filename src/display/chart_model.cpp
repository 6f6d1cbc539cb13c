/*
 * Turns sized folder items into what the size chart draws: points, scroll range, axis window,
 * title and tip text. Points and ranges are computed purely from the arguments. Tips are built in
 * two stages: readTipFolderFacts touches the file system, then the chartTipText overload taking
 * facts only joins strings, so the slow reading can run apart from the wording. The overload
 * taking a path runs both stages in one call.
 */
#include "display/chart_model.h"

#include "display/display_formats.h"
#include "platform/directory_reader.h"
#include "platform/file_system.h"

#include <fcntl.h>

namespace quarrion {

RgbColor sliceColor(int slice) {
    static constexpr RgbColor palette[kPieSlices] = {
        {194, 213, 237}, {193, 251, 210}, {230, 196, 176}, {89, 140, 225},  {231, 88, 120},
        {106, 217, 142}, {244, 236, 125}, {187, 191, 190}, {203, 141, 211}, {247, 186, 62}};
    // The range test must come before the lookup, since an index outside 0 to 9 would read past
    // the palette.
    if (slice < 0 || slice >= kPieSlices) return kBarColor;
    return palette[slice];
}

std::vector<ChartPoint> chartPoints(const std::vector<ChartItem>& items, ChartMode mode) {
    std::vector<ChartPoint> points;
    // The empty test comes first because back() needs an element.
    if (items.empty() || items.back().fullPath.empty()) return points;
    std::size_t first = 0;
    // With 13 items in pie mode first is 3: items 3 to 12 become slices 0 to 9, and items 0 to 2
    // are summed into the rest point.
    if (mode == ChartMode::Pie && items.size() > kPieSlices) first = items.size() - kPieSlices;
    points.reserve(items.size() - first);
    for (std::size_t i = first; i < items.size(); ++i) {
        const RgbColor color =
            mode == ChartMode::Bar ? kBarColor : sliceColor(static_cast<int>(i - first));
        points.push_back({items[i].size / 1048576.0, items[i].label, items[i].fullPath, color});
    }
    if (first > 0) {
        double rest = 0;
        for (std::size_t i = 0; i < first; ++i) rest += items[i].size;
        points.push_back({rest / 1048576.0, kOtherLabel, std::string(), kOtherColor, true});
    }
    return points;
}

ChartPagerRange chartPagerRange(std::int64_t pointCount) {
    ChartPagerRange range;
    range.maximum = pointCount + 1;
    // maximum / 4 rounded to the nearest integer, ties to even.
    const std::int64_t quarter = range.maximum / 4;
    const std::int64_t rest = range.maximum % 4;
    std::int64_t rounded = quarter;
    // A maximum of 10 gives quarter 2 and rest 2, a tie that stays at the even 2; a maximum of 14
    // gives quarter 3 and rest 2, a tie that goes up to 4.
    if (rest == 3 || (rest == 2 && quarter % 2 == 1)) rounded = quarter + 1;
    range.pageStep = rounded > 0 ? rounded : 1;
    return range;
}

AxisWindow barAxisWindow(const ChartPagerRange& range, std::int64_t position) {
    // The window moves down as the position grows: with maximum 21, position 1 shows 5 to 20 and
    // position 6 shows 0 to 15.
    const std::int64_t m = range.maximum - position;
    return {m - kBarAxisWindow, m};
}

std::string chartTitle(const std::string& keyText, SizeMeasure measure) {
    std::string title = shortenMiddle(keyText, 25, 25);
    if (measure == SizeMeasure::DiskUsage) title += " (disk usage)";
    return title;
}

std::optional<FolderCounts> countFolderEntries(const std::string& folderPath) {
    DirectoryStream stream;
    // An unlistable folder must stay distinct from an empty one, which returns counts of zero; the
    // tip words the two differently.
    if (stream.open(AT_FDCWD, folderPath.c_str(), /*followLink=*/true) != 0) return std::nullopt;
    FolderCounts counts;
    DirectoryEntry entry;
    while (stream.next(entry)) ++(stream.isFolder(entry) ? counts.folders : counts.files);
    return counts;
}

TipFolderFacts readTipFolderFacts(const std::string& folderPath) {
    TipFolderFacts facts;
    facts.onDisk = folderExists(folderPath);
    if (facts.onDisk) facts.counts = countFolderEntries(folderPath);
    return facts;
}

std::string chartTipSize(double megabytes, SizeMeasure measure) {
    std::string tip = formatTipSize(megabytes);
    if (measure == SizeMeasure::DiskUsage) tip += " on disk";
    return tip;
}

std::string chartTipText(const std::string& sizePart, const TipFolderFacts* facts) {
    if (!facts || !facts->onDisk) return sizePart;
    if (!facts->counts) return "(Access Denied)";
    const FolderCounts& counts = *facts->counts;
    std::string tip = sizePart;
    tip += counts.files == 1 ? ", 1 file" : ", " + std::to_string(counts.files) + " files";
    tip += counts.folders == 1 ? ", 1 folder" : ", " + std::to_string(counts.folders) + " folders";
    return tip;
}

std::string chartTipText(double megabytes, const std::string& folderPath, SizeMeasure measure) {
    const std::string sizePart = chartTipSize(megabytes, measure);
    if (folderPath.empty()) return sizePart;
    const TipFolderFacts facts = readTipFolderFacts(folderPath);
    return chartTipText(sizePart, &facts);
}

}  // namespace quarrion
