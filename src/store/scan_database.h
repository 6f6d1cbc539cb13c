#pragma once
// The scan database: the file recreated from the template at every start, the
// `details` append cursor, the value rule for statements and the per-folder
// queries of the scan.
//
// Row identity is (drive, fullPath), compared exactly (byte for byte); a
// folder's complete path ends in "/" and is its children's parentFolder.
// Roots ("/", "//server/share/") never get a row of their own.

#include "platform/file_system.h"
#include "store/database.h"
#include "store/prefix_range.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quarrion {

// Field positions of the `details` append cursor. `folder` is computed by
// the table from `parentFolder` and is never written.
enum DetailsField : int {
    kFieldFullPath,
    kFieldDrive,
    kFieldFileName,
    kFieldExtension,
    kFieldDescription,
    kFieldSize,
    kFieldDateAccessed,
    kFieldDateModified,
    kFieldOwner,
    kFieldDateInserted,
    kFieldParentFolder,
    kFieldIsFolder,
    kFieldScanCompleteTime,
    kFieldAllocatedSize,
    kFieldOwnSize,
    kFieldDevice,
    kFieldInode,
    kFieldLinks,
    kFieldEntryKind,
    kDetailsFieldCount
};

// A text value to bind: a missing or empty text gives null, any other the
// text unchanged.
Value textOrNull(const std::optional<std::string>& value);


// The files SQLite keeps beside a database file: its name followed by these.
inline constexpr const char* kDatabaseCompanions[] = {"-wal", "-shm", "-journal"};

// True when the folder (its path, with or without the trailing "/") has a
// row in db's `details`, or any row lies below it.
bool holdsRowsAtOrBelow(Database& db, const std::string& folderPath);

// Adds size and allocatedSize (either may be negative) to the rows of the
// folder folderKey and of every folder above it that has one, so that each
// stays the sum of the rows it holds when rows below change.
void addToFolderRowsAtAndAbove(Database& db, const std::string& folderKey, std::int64_t size,
                               std::int64_t allocatedSize);

class ScanDatabase {
public:
    ScanDatabase() = default;

    // Life cycle at start-up: delete the file at databasePath and the
    // companions of the run before (kDatabaseCompanions), copy the
    // template there (a new file, readable by the user alone: it will hold
    // the names of every file scanned), open it, open the `details` cursor,
    // delete every row of `details`. Raises AppError on failure; a template
    // that cannot be read raises before anything is deleted. oneThread: only
    // the calling thread will use the writing connection (see Database::open).
    void recreate(const std::string& templatePath, const std::string& databasePath, bool oneThread = false);

    // Opens an existing scan database file in place (no template copy). It
    // and its companions must be regular files or absent
    // (platform/own_file.h): a link or a FIFO raises AppError naming it.
    void openExisting(const std::string& databasePath, bool oneThread = false);

    // Closes both connections; the write-ahead log is first copied into the
    // file whole and emptied (when no reader is inside it).
    void close();
    bool isOpen() const { return db_.isOpen(); }

    // The connection that writes: the scan's, and every change's.
    Database& db() { return db_; }
    Appender& details() { return *details_; }
    // The same fields (DetailsField) through a RowBatch: one row per insert
    // unless set otherwise. The scan recorder's rows go through it.
    RowBatch& detailRows() { return *detailRows_; }
    // A row with a path of pathBytes (after the drive) goes into `details`
    // through this connection: the index builds choose how they sort from
    // the paths counted since the file was opened, or since the indexes
    // were last dropped from an empty table.
    void countStoredPath(std::size_t pathBytes) {
        const auto bytes = static_cast<std::int64_t>(pathBytes);
        storedPathBytes_ += bytes;
        if (bytes > longestStoredPath_) longestStoredPath_ = bytes;
    }
    // A second, read-only connection to the same file for the views, opened
    // on first use. It sees what the writer has committed, and reading through
    // it never waits on a running walk (the file is in WAL mode). Use it from
    // one thread.
    Database& views();

    // Sets scanCompleteTime of the folder's row to now (no row: nothing).
    void markFolderComplete(const std::string& folderPath);
    // The folder's completion mark; nothing when it has no row or no mark.
    std::optional<std::int64_t> folderCompletion(const std::string& folderPath);
    // Sets size and allocatedSize on the folder's row (no row: nothing).
    void setFolderSize(const std::string& folderPath, std::int64_t size, std::int64_t allocatedSize);
    // Sums of size and of allocatedSize over the rows whose parentFolder is
    // folderPath; 0 when none.
    struct ChildSums {
        std::int64_t size = 0;
        std::int64_t allocatedSize = 0;
    };
    ChildSums sumChildSizes(const std::string& folderPath);
    // A row kept from an earlier walk: its idx, whether it is a folder row
    // with a completion mark, and its sizes (null as 0; not read by keptRow).
    struct KeptRow {
        std::int64_t idx = 0;
        bool complete = false;
        ChildSums sizes;
    };
    // The row of the path (complete; a folder's ends in "/"), if any.
    std::optional<KeptRow> keptRow(const std::string& path);
    // What a kept file row groups by in the folder totals (empty for null).
    struct KeptFileGroups {
        std::string_view extension, owner;
    };
    // Calls kept with the name (the path after folderKey) and the row of each
    // row whose parentFolder is folderKey, and for a file's row its groups
    // (null for a folder's row). Found through the folder-children index,
    // with or without the path index.
    void forEachKeptChild(const std::string& folderKey,
                          const std::function<void(std::string_view name, const KeptRow& row,
                                                   const KeptFileGroups* file)>& kept);
    // markFolderComplete and setFolderSize for the row of this idx.
    void markRowComplete(std::int64_t idx);
    void setRowSizes(std::int64_t idx, std::int64_t size, std::int64_t allocatedSize);

    // The size and allocatedSize of the folder's row; 0 for none (null as 0).
    ChildSums folderRowSizes(const std::string& folderPath);
    // The indexes of `details`: row identity (unique), children of a folder
    // and subfolders of a folder. A scan into an empty table leaves the first
    // out while it writes (no two of its rows can share a path) and, when
    // nothing reads the rows before it ends, the other two as well; each is
    // then built in one pass,
    // packed, instead of kept up row by row. ensureRowIndexes builds whichever
    // is missing (also when an earlier build failed); it raises when rows
    // collide. With untilTickMs, a build still running when the steady clock
    // (tickCountMs) passes it is given up, and false returned: the indexes
    // not built are left for the next call (a cancelled walk ends at once).
    bool detailsIsEmpty();
    // True when no row lies outside the folder (its path, with or without the
    // trailing "/") but its own: a walk of it that keeps earlier rows holds
    // the whole table, and no folder row above it is to be changed.
    bool holdsEveryRow(const std::string& folderPath);
    void dropRowIndexes(bool childIndexToo);
    // Deletes every row whose path an earlier row (by idx) has already, so
    // that the path index can be built: a second row for a path is refused
    // and the first kept, as with the index there.
    void removeLaterDuplicatePaths();
    bool ensureRowIndexes(std::optional<std::int64_t> untilTickMs = std::nullopt);

    // True when the folder has a row, or any row lies below it.
    bool holdsRowsAtOrBelow(const std::string& folderPath) { return quarrion::holdsRowsAtOrBelow(db_, folderPath); }
    // Deletes the folder's own row and every row below it, so that the next
    // walk of it reads the whole subtree afresh. The stored totals of the
    // folder and of every folder below it go; those of the folders above it
    // lose the files below it, and their rows lose the folder's size.
    void forgetFolder(const std::string& folderPath);

private:
    void openDetailsCursor();
    Database db_;
    Database views_;
    std::unique_ptr<Appender> details_;
    std::unique_ptr<RowBatch> detailRows_;
    std::int64_t storedPathBytes_ = 0;    // see countStoredPath
    std::int64_t longestStoredPath_ = 0;
    std::unique_ptr<Statement> markComplete_, readCompletion_, sumChildren_, setSize_, keptChildren_, markRow_,
        setRowSizes_;
};

}  // namespace quarrion
