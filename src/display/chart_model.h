#pragma once
// The window-free rules of the size chart: which points a rebuild shows and
// in which colours, the pager's range and the window of the bar axis, the
// title, and the hover tip's text.

#include "store/size_measure.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarrion {

struct RgbColor {
    int red = 0, green = 0, blue = 0;
    // The 32-bit colour value: red + 256 * green + 65536 * blue.
    std::uint32_t value() const {
        return static_cast<std::uint32_t>(red) | static_cast<std::uint32_t>(green) << 8 |
               static_cast<std::uint32_t>(blue) << 16;
    }
    bool operator==(const RgbColor&) const = default;
};

inline constexpr RgbColor kBarColor{175, 197, 228};

// The pie palette: the colour of a pie's slice (0 to 9); any other slice
// gives the bar colour.
RgbColor sliceColor(int slice);

enum class ChartMode { Bar, Pie };

// One item of the size chart as read: a subfolder, or the folder's own files.
struct ChartItem {
    std::string fullPath;  // the folder the point stands for (bytes, ends in "/"); empty = no entry
    double size = 0;       // bytes: the sort key
    std::string label;     // the folder's own name (bytes), or "|Files|"
};

// Label of the point that stands for a folder's own files.
inline constexpr const char* kFilesLabel = "|Files|";

// One point on the chart, in the order added: position 0 is the first.
struct ChartPoint {
    double megabytes = 0;   // size / 1048576
    std::string label;      // bytes, as stored
    std::string fullPath;   // the folder the point stands for
    RgbColor color;
    bool rest = false;      // the pie's "Other": every item the ten largest leave out
};

// The label and colour of the pie's point for the rest of a folder.
inline constexpr const char* kOtherLabel = "Other";
inline constexpr RgbColor kOtherColor{160, 160, 160};

// Largest number of slices a pie shows.
inline constexpr int kPieSlices = 10;
// Units of the bar axis that one page of the chart shows.
inline constexpr int kBarAxisWindow = 15;

// The points of a rebuild from items sorted ascending by size: in bar mode
// every item, smallest first, in the bar colour; in pie mode the 10 largest,
// smallest of them first, coloured 1 to 10, then, when there are more, one
// point "Other" (kOtherColor, no fullPath) holding the sum of the rest, so
// that the slices' shares are of the whole folder. No points when the items
// hold no entry (a lone element with empty fullPath).
std::vector<ChartPoint> chartPoints(const std::vector<ChartItem>& items, ChartMode mode);

// The pager (the chart's scroll bar): minimum 1, maximum = points + 1, and a
// page step of maximum / 4 rounded to even, at least 1.
struct ChartPagerRange {
    std::int64_t minimum = 1;
    std::int64_t maximum = 1;
    std::int64_t pageStep = 1;
};
ChartPagerRange chartPagerRange(std::int64_t pointCount);

// The bar axis window for a pager position: with M = maximum - position it
// runs from M - 15 to M.
struct AxisWindow {
    std::int64_t minimum = 0, maximum = 0;
};
AxisWindow barAxisWindow(const ChartPagerRange& range, std::int64_t position);

// The chart title of a folder key (UTF-8 text): keys longer than 50
// characters become their first 25 characters, "..." and their last 25.
// Of the disk-usage measure " (disk usage)" follows, so the chart and its
// picture say what the bars measure.
std::string chartTitle(const std::string& keyText, SizeMeasure measure);

// Numbers of files and of subfolders directly inside a folder, read from the
// file system now (symbolic links count as files, never followed).
struct FolderCounts {
    std::int64_t files = 0, folders = 0;
};
// Nothing when the folder cannot be listed (absent, unreadable).
std::optional<FolderCounts> countFolderEntries(const std::string& folderPath);

// What the tip tells of a point's folder, read from the file system now
// (folderExists, countFolderEntries): slow on a huge folder, hung on a
// network mount that does not answer, so the window reads it on a thread.
struct TipFolderFacts {
    bool onDisk = false;                 // the folder exists
    std::optional<FolderCounts> counts;  // nothing when it cannot be listed
};
TipFolderFacts readTipFolderFacts(const std::string& folderPath);

// The size part of a point's tip: formatTipSize of `megabytes`, with
// " on disk" after it for the disk-usage measure.
std::string chartTipSize(double megabytes, SizeMeasure measure);
// The tip from its size part and its folder's facts: when the folder is on
// disk, ", 1 file" / ", N files" and ", 1 folder" / ", N folders" follow; a
// folder there that cannot be listed gives "(Access Denied)" alone; a folder
// not there (or no facts: no point, or the files point) the size part alone.
std::string chartTipText(const std::string& sizePart, const TipFolderFacts* facts);
// The tip for a point of `megabytes` whose folder is folderPath (empty: none,
// or the files point), its facts read now.
std::string chartTipText(double megabytes, const std::string& folderPath,
                         SizeMeasure measure);

}  // namespace quarrion
