#include "store/scan_folder_figures.h"

#include "platform/path_parts.h"
#include "store/prefix_range.h"

#include <algorithm>
#include <unordered_map>

namespace quarrion {

ScanFolderFigures readScanFolderFigures(Database& db, const std::string& folderKey) {
    ScanFolderFigures result;
    result.diskUsage = true;
    const std::string end = prefixUpperBound(folderKey);
    std::vector<FolderFigures>& folders = result.folders;
    std::unordered_map<std::string, std::size_t> index;

    // The folder itself: its own row, or for a root the sums of its entries.
    const PathView key(folderKey);
    RowCursor own = db.query("SELECT size, allocatedSize FROM details WHERE drive = ? AND fullPath = ? AND isFolder = 1",
                             {std::string(key.drive()), std::string(key.pathAfterDrive())});
    if (own.eof())
        own = db.query("SELECT sizesum(size), sizesum(allocatedSize), count(allocatedSize) = count(*) "
                       "FROM details WHERE parentFolder = ?",
                       {folderKey});
    folders.push_back({folderKey, valueInt(own.field(0)), valueInt(own.field(1)), 0});
    if (isNull(own.field(1)) || (own.fieldCount() > 2 && valueInt(own.field(2)) == 0)) result.diskUsage = false;
    index.emplace(folderKey, 0);

    // Every folder below, from the index of folder rows.
    std::unordered_map<std::string, std::int64_t> subfolders;  // per parent
    Statement rows = db.prepare(
        "SELECT drive || fullPath, size, allocatedSize, parentFolder FROM details "
        "WHERE isFolder = 1 AND parentFolder >= ? AND parentFolder < ?");
    rows.bindView(1, folderKey);
    rows.bindView(2, end);
    while (rows.step()) {
        if (rows.columnIsNull(2)) result.diskUsage = false;
        index.emplace(rows.columnText(0), folders.size());
        folders.push_back({rows.columnText(0), rows.columnInt(1), rows.columnInt(2), 0});
        ++subfolders[rows.columnText(3)];
    }

    // Files directly in each folder: its rows less its folders.
    Statement counts = db.prepare(
        "SELECT parentFolder, count(*) FROM details WHERE parentFolder >= ? AND parentFolder < ? GROUP BY parentFolder");
    counts.bindView(1, folderKey);
    counts.bindView(2, end);
    while (counts.step()) {
        const std::string parent = counts.columnText(0);
        const std::int64_t rowsIn = counts.columnInt(1);
        result.entries += rowsIn;
        const auto it = index.find(parent);
        if (it != index.end()) folders[it->second].files += rowsIn - subfolders[parent];
    }

    // Each folder's files go into its parent's, deepest paths first: in
    // descending byte order a folder comes before the folder holding it.
    std::vector<std::size_t> order(folders.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return folders[a].path > folders[b].path; });
    for (const std::size_t i : order) {
        if (folders[i].path == folderKey) continue;
        const auto parent = index.find(std::string(PathView(folders[i].path).parentFolder()));
        if (parent != index.end()) folders[parent->second].files += folders[i].files;
    }
    return result;
}

}  // namespace quarrion
