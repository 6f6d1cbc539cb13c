#pragma once
// The reads of the result views over the `details` table. Window-free, so
// that the reports and the benchmarks use the same queries.
//
// A folder key is a complete folder path ending in "/", compared byte for
// byte: "A/" and "a/" are different folders, and no character of a key
// (quotes, "[ ? * # % _") has a meaning of its own.

#include "display/chart_model.h"
#include "store/database.h"
#include "store/folder_totals.h"
#include "store/scan_database.h"  // prefixUpperBound
#include "store/size_measure.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrion {

// One row of the files-and-folders list: an entry directly inside a folder.
struct FolderEntry {
    std::int64_t idx = 0;        // order of recording
    std::string path;            // drive + fullPath: the entry's complete path (the row key)
    std::string fileName;        // as stored; a folder's ends in "/"
    std::optional<std::int64_t> size;  // of the reader's measure
    std::string owner;           // empty when none was recorded
    std::optional<std::int64_t> dateModified, dateAccessed;  // Unix seconds
    bool isFolder = false;
};

// Reads the entries of one folder in the order they were recorded, from a
// given point on, each with its size of the given measure; keeps its
// prepared statement for repeated refreshes. The database must outlive the
// reader.
class FolderEntryReader {
public:
    explicit FolderEntryReader(Database& db, SizeMeasure measure);
    // Every entry whose parentFolder is folderKey and whose idx is greater
    // than afterIdx (0 = from the start), handed to visit one at a time by
    // idx, in one FolderEntry that each next entry overwrites (so that long
    // folders are read without keeping a copy of every row). Returns how
    // many were visited. Raises DatabaseError.
    std::int64_t visit(const std::string& folderKey, std::int64_t afterIdx,
                       const std::function<void(const FolderEntry&)>& visitor);

private:
    Statement statement_;
};


// Totals of size, disk usage and file count over every file (isFolder = 0) whose
// complete path begins with folderKey, at any depth, grouped by extension or
// owner without regard to letter case (JPG and jpg are one group). A null
// value forms its own group with empty text. Taken from the folder's stored
// totals when it has any; else, with many rows below it (a folder still
// being walked), from the stored totals of the folders finished below it and
// the rows of the rest; else from its rows. Raises DatabaseError.
std::vector<GroupTotal> readGroupTotals(Database& db, const std::string& folderKey, TotalsGroup group);
// The same answer always worked out from the rows below the folder (the
// reference that the stored totals equal).
std::vector<GroupTotal> readGroupTotalsOfRows(Database& db, const std::string& folderKey, TotalsGroup group);

// The chart's items of a folder: one for the sum of its own files (label
// "|Files|", fullPath = folderKey; absent when it has no files) and one per
// subfolder row with a size (label = the folder's own name, fullPath its
// complete path), sorted ascending by size; sizes of the given measure.
// Always at least one element: a lone element with empty fullPath stands
// for no entry. Raises DatabaseError.
std::vector<ChartItem> readChartItems(Database& db, const std::string& folderKey,
                                      SizeMeasure measure);

// The complete paths (without their closing "/") of at most limit of the
// folders recorded directly below folderKey, in the tree's name order
// (folderNameLess, platform/child_folder_lister.h), as a listing of the
// folder on disk gives them: a loaded scan's folders that this disk lacks.
std::vector<std::string> readRecordedSubfolders(Database& db, const std::string& folderKey, std::size_t limit);

}  // namespace quarrion
