#include "store/scan_comparison.h"

#include "scan/path_parts.h"
#include "store/scan_database.h"

#include <algorithm>

namespace quarrion {
namespace {

// The longest folder key (ending in "/") that starts both texts.
std::string commonFolderKey(const std::string& a, const std::string& b) {
    const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    const std::string common(a.begin(), mismatch.first);
    const std::size_t slash = common.rfind('/');
    return slash == std::string::npos ? std::string() : common.substr(0, slash + 1);
}

// The condition "at or below the folder" on drive and fullPath, with the
// drive bound as ?1 and the folder's rest as ?2 and its upper bound as ?3.
std::string atOrBelowCondition(const std::string& rest) {
    return rest.empty() ? "drive = ?1" : "drive = ?1 AND fullPath >= ?2 AND fullPath < ?3";
}

void bindFolderRange(Statement& statement, const std::string& drive, const std::string& rest) {
    statement.bind(1, drive);
    if (rest.empty()) return;
    statement.bind(2, rest);
    statement.bind(3, prefixUpperBound(rest));
}

// The sizes of the rows directly in folderKey, in one scan's table.
std::int64_t sizeDirectlyIn(Database& db, const std::string& table, const std::string& folderKey) {
    return valueInt(db.scalar("SELECT total(size) FROM " + table + " WHERE parentFolder = ?", {folderKey}));
}

// True when a comes before b in the order of forEachFolderChange.
bool growsMore(const FolderChange& a, const FolderChange& b) {
    if (a.change() != b.change()) return a.change() > b.change();
    return a.path < b.path;
}

}  // namespace

std::string scannedFolder(Database& db, const std::string& schema) {
    const std::string table = schema + ".details";
    // Both ends of the unique index (drive, fullPath): a text between two
    // others shares every prefix they share.
    Statement drives = db.prepare("SELECT min(drive), max(drive) FROM " + table);
    drives.step();
    if (drives.columnIsNull(0)) throw ComparisonError("it holds no scan");
    const std::string drive = drives.columnText(0);
    if (drives.columnText(1) != drive)
        throw ComparisonError("it holds scans of several drives (" + drive + " and " + drives.columnText(1) + ")");
    Statement ends = db.prepare("SELECT min(fullPath), max(fullPath) FROM " + table + " WHERE drive = ?");
    ends.bind(1, drive);
    ends.step();
    const std::string folder = commonFolderKey(drive + ends.columnText(0), drive + ends.columnText(1));
    // Every path starts with its drive, which ends in "/".
    return folder.size() < drive.size() ? drive : folder;
}

void forEachFolderChange(Database& db, const std::string& oldSchema, const std::string& folderKey,
                         const std::function<void(const FolderChange&)>& sink) {
    const clsFile folder(folderKey);
    const std::string drive(folder.drive());
    const std::string rest(folder.fullPathNoDrive());
    const std::string below = atOrBelowCondition(rest);
    // One pass over each scan's folders, grouped by path: a path's sizes
    // meet in one group whichever scans hold it.
    Statement changes = db.prepare(
        "SELECT drive || fullPath, max(inOld), max(before), max(inNew), max(after) FROM ("
        " SELECT drive, fullPath, 1 AS inOld, size AS before, 0 AS inNew, NULL AS after FROM " +
        oldSchema + ".details WHERE isFolder = 1 AND " + below +
        " UNION ALL"
        " SELECT drive, fullPath, 0, NULL, 1, size FROM main.details WHERE isFolder = 1 AND " + below +
        ") GROUP BY drive, fullPath"
        " ORDER BY ifnull(max(after), 0) - ifnull(max(before), 0) DESC, drive, fullPath");
    bindFolderRange(changes, drive, rest);

    // A drive root has no row: its sizes are those of the rows in it.
    std::optional<FolderChange> root;
    if (rest.empty())
        root = FolderChange{drive, sizeDirectlyIn(db, oldSchema + ".details", drive),
                            sizeDirectlyIn(db, "main.details", drive)};
    FolderChange change;
    while (changes.step()) {
        change.path = changes.columnText(0);
        change.before = changes.columnInt(1) ? std::optional(changes.columnInt(2)) : std::nullopt;
        change.after = changes.columnInt(3) ? std::optional(changes.columnInt(4)) : std::nullopt;
        if (root && growsMore(*root, change)) {
            sink(*root);
            root.reset();
        }
        sink(change);
    }
    if (root) sink(*root);
}

std::vector<ScanEntry> entriesDirectlyIn(Database& db, const std::string& folderKey) {
    Statement rows =
        db.prepare("SELECT drive || fullPath, size, isFolder FROM details WHERE parentFolder = ? ORDER BY drive, fullPath");
    rows.bind(1, folderKey);
    std::vector<ScanEntry> entries;
    while (rows.step()) entries.push_back({rows.columnText(0), rows.columnInt(1), rows.columnInt(2) == 1});
    return entries;
}

}  // namespace quarrion
