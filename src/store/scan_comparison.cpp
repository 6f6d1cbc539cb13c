#include "store/scan_comparison.h"

#include "platform/path_parts.h"
#include "store/scan_database.h"
#include "store/scan_file_check.h"

#include <algorithm>
#include <memory>

namespace quarrion {
namespace {

// The longest folder key (ending in "/") that starts both texts.
std::string commonFolderKey(const std::string& a, const std::string& b) {
    const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    const std::string common(a.begin(), mismatch.first);
    const std::size_t slash = common.rfind('/');
    return slash == std::string::npos ? std::string() : common.substr(0, slash + 1);
}

// The folders of one scan at or below a folder, in the byte order of
// fullPath, with their sizes. The scan's whole folder is read in the table's
// order and sorted (one pass over the file, far quicker than following the
// index row by row); a folder below it through the unique index's range.
class FolderStream {
public:
    FolderStream(Database& db, const std::string& table, const std::string& drive, const std::string& rest,
                 bool wholeScan)
        : rows_(db.prepare("SELECT fullPath, size FROM " + table + (wholeScan ? " NOT INDEXED" : "") +
                           " WHERE isFolder = 1 AND drive = ?1" +
                           (rest.empty() ? "" : " AND fullPath >= ?2 AND fullPath < ?3") + " ORDER BY fullPath")) {
        rows_.bind(1, drive);
        if (!rest.empty()) {
            rows_.bind(2, rest);
            rows_.bind(3, prefixUpperBound(rest));
        }
        next();
    }
    bool atEnd() const { return atEnd_; }
    const std::string& fullPath() const { return fullPath_; }
    std::int64_t size() const { return size_; }
    void next() {
        atEnd_ = !rows_.step();
        if (atEnd_) return;
        fullPath_ = rows_.columnText(0);
        size_ = rows_.columnInt(1);
    }

private:
    Statement rows_;
    bool atEnd_ = false;
    std::string fullPath_;
    std::int64_t size_ = 0;
};

// True when folderKey is the folder the main scan holds.
bool isWholeScan(Database& db, const std::string& folderKey) {
    try {
        return folderKey == scannedFolder(db, "main");
    } catch (const ComparisonError&) {
        return false;
    }
}

// The sizes of the rows directly in folderKey, in one scan's table.
std::int64_t sizeDirectlyIn(Database& db, const std::string& table, const std::string& folderKey) {
    return valueInt(db.scalar("SELECT coalesce(sizesum(size), 0) FROM " + table + " WHERE parentFolder = ?", {folderKey}));
}

// The merged changes wait in a temporary table for the engine to sort them
// by change: its sorter spills to a file, so memory stays flat.
class ChangeTable {
public:
    explicit ChangeTable(Database& db) : db_(db) {
        db_.execute("DROP TABLE IF EXISTS temp.folderChanges");
        db_.execute("CREATE TEMP TABLE folderChanges (path TEXT, before INTEGER, after INTEGER, change INTEGER)");
        insert_ = std::make_unique<Statement>(db_.prepare("INSERT INTO temp.folderChanges VALUES (?, ?, ?, ?)"));
    }
    ~ChangeTable() {
        insert_.reset();
        db_.executeIgnoringFailure("DROP TABLE IF EXISTS temp.folderChanges");
    }
    void add(const FolderChange& change) {
        insert_->reset();
        insert_->bind(1, change.path);
        if (change.before) insert_->bindInt(2, *change.before); else insert_->bindNull(2);
        if (change.after) insert_->bindInt(3, *change.after); else insert_->bindNull(3);
        insert_->bindInt(4, change.change());
        insert_->run();
    }
    void forEachByGrowth(const std::function<void(const FolderChange&)>& sink) {
        Statement rows = db_.prepare("SELECT path, before, after FROM temp.folderChanges ORDER BY change DESC, path");
        FolderChange change;
        while (rows.step()) {
            change.path = rows.columnText(0);
            change.before = rows.columnIsNull(1) ? std::nullopt : std::optional(rows.columnInt(1));
            change.after = rows.columnIsNull(2) ? std::nullopt : std::optional(rows.columnInt(2));
            sink(change);
        }
    }

private:
    Database& db_;
    std::unique_ptr<Statement> insert_;
};

}  // namespace

std::string scannedFolder(Database& db, const std::string& schema) {
    const std::string table = schema + ".details";
    // Both ends of the unique index (drive, fullPath): a text between two
    // others shares every prefix they share. One min or max per statement,
    // so that the engine reads it off the index's end.
    const Value firstDrive = db.scalar("SELECT min(drive) FROM " + table);
    if (isNull(firstDrive)) throw ComparisonError("it holds no scan");
    const std::string drive = valueText(firstDrive);
    const std::string lastDrive = valueText(db.scalar("SELECT max(drive) FROM " + table));
    if (lastDrive != drive)
        throw ComparisonError("it holds scans of several drives (" + drive + " and " + lastDrive + ")");
    const std::string first = valueText(db.scalar("SELECT min(fullPath) FROM " + table + " WHERE drive = ?", {drive}));
    const std::string last = valueText(db.scalar("SELECT max(fullPath) FROM " + table + " WHERE drive = ?", {drive}));
    const std::string folder = commonFolderKey(drive + first, drive + last);
    // Every path starts with its drive, which ends in "/".
    return folder.size() < drive.size() ? drive : folder;
}

void forEachFolderChange(Database& db, const std::string& oldSchema, const std::string& folderKey,
                         const std::function<void(const FolderChange&)>& sink) {
    const PathView folder(folderKey);
    const std::string drive(folder.drive());
    const std::string rest(folder.pathAfterDrive());
    const std::string oldTable = oldSchema + ".details";
    ChangeTable changes(db);
    {
        Transaction adding(db);
        // A drive root has no row: its sizes are those of the rows in it.
        if (rest.empty())
            changes.add({drive, sizeDirectlyIn(db, oldTable, drive), sizeDirectlyIn(db, "main.details", drive)});
        const bool wholeScan = isWholeScan(db, folderKey);
        FolderStream before(db, oldTable, drive, rest, wholeScan), after(db, "main.details", drive, rest, wholeScan);
        // Both streams go in the byte order of their paths, as std::string
        // compares (unsigned bytes, as the engine's binary collation).
        while (!before.atEnd() || !after.atEnd()) {
            const int order = before.atEnd() ? 1 : after.atEnd() ? -1 : before.fullPath().compare(after.fullPath());
            FolderChange change;
            change.path = drive + (order <= 0 ? before.fullPath() : after.fullPath());
            if (order <= 0) {
                change.before = before.size();
                before.next();
            }
            if (order >= 0) {
                change.after = after.size();
                after.next();
            }
            changes.add(change);
        }
        adding.commit();
    }
    changes.forEachByGrowth(sink);
}

const std::vector<std::string> kComparisonColumns = {"drive", "fullPath", "size", "isFolder", "parentFolder"};

SavedScan::SavedScan(const std::string& path, const std::string& currentFolder) : path_(path) {
    if (auto problem = openScanDatabaseForReading(db_, path, kComparisonColumns)) throw ComparisonError(*problem);
    folder_ = scannedFolder(db_);
    if (folder_ != currentFolder) throw ComparisonError("it is a scan of " + folder_ + ", not of " + currentFolder);
}

void SavedScan::setSizeMeasure(SizeMeasure shown) {
    if (shown == SizeMeasure::DiskUsage && !records_) records_ = diskUsageRecords(db_);
    const SizeMeasure measure = shownSizeMeasure(shown == SizeMeasure::DiskUsage, records_.value_or(DiskUsageRecords::NoRows));
    if (measure == measure_) return;
    measure_ = measure;
    cacheValid_ = false;
}

const std::vector<ScanEntry>& SavedScan::entriesIn(const std::string& folderKey) {
    if (!cacheValid_ || folderKey != cachedFolder_) {
        cacheValid_ = false;
        cached_ = entriesDirectlyIn(db_, folderKey, measure_);
        cachedFolder_ = folderKey;
        cacheValid_ = true;
    }
    return cached_;
}

const ScanEntry* SavedScan::entryIn(const std::string& folderKey, const std::string& path) {
    const std::vector<ScanEntry>& entries = entriesIn(folderKey);
    const auto at = std::lower_bound(entries.begin(), entries.end(), path,
                                     [](const ScanEntry& entry, const std::string& p) { return entry.path < p; });
    return at != entries.end() && at->path == path ? &*at : nullptr;
}

std::vector<ScanEntry> entriesDirectlyIn(Database& db, const std::string& folderKey, SizeMeasure measure) {
    Statement rows = db.prepare(std::string("SELECT drive || fullPath, ") + sizeColumn(measure) +
                                ", isFolder FROM details WHERE parentFolder = ? ORDER BY drive, fullPath");
    rows.bind(1, folderKey);
    std::vector<ScanEntry> entries;
    while (rows.step()) entries.push_back({rows.columnText(0), rows.columnInt(1), rows.columnInt(2) == 1});
    return entries;
}

}  // namespace quarrion
