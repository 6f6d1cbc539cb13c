#include "store/scan_database.h"

#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/own_file.h"
#include "platform/path_parts.h"
#include "platform/temporary_file.h"
#include "store/folder_totals.h"
#include "store/index_build_settings.h"
#include "store/link_holders.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>

namespace quarrion {
namespace {

// Sorting for an index build spills to a temporary file beyond the cache.
constexpr const char* kWritingSettings = "PRAGMA threads=0; PRAGMA cache_size=-32768";

}  // namespace

Value textOrNull(const std::optional<std::string>& value) {
    if (!value || value->empty()) return std::monostate{};
    return *value;
}

void ScanDatabase::recreate(const std::string& templatePath, const std::string& databasePath, bool oneThread) {
    close();
    // Without a readable template the old file stays, so that a caller can
    // still open it.
    const int templateFd = ::open(templatePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (templateFd < 0) throw systemError(errno, "cannot open " + templatePath);
    ::close(templateFd);
    // The log, index and journal of the run before go first: SQLite would
    // replay an old log onto the new copy (whatever ended that run: a kill,
    // a crash, a reader that outlived the writer).
    for (const char* companion : kDatabaseCompanions) removeFileIfPresent(databasePath + companion);
    removeFileIfPresent(databasePath);
    copyFileReplacing(templatePath, databasePath, kPrivateFileMode);
    openExisting(databasePath, oneThread);
    db_.execute("DELETE FROM details");
    clearStoredTotals(db_);
}

void ScanDatabase::openExisting(const std::string& databasePath, bool oneThread) {
    close();
    storedPathBytes_ = 0;
    longestStoredPath_ = 0;
    // The file and the ones SQLite keeps beside it are the program's own:
    // a link or a FIFO at any of those names is refused before SQLite sees it.
    const auto refuseUnlessRegular = [](const std::string& name) {
        if (const int err = ownFileNameProblem(name))
            throw AppError(errorNumberFromErrno(err), "cannot open " + name + ": " + ownFileProblem(err));
    };
    refuseUnlessRegular(databasePath);
    for (const char* companion : kDatabaseCompanions) refuseUnlessRegular(databasePath + companion);
    db_.open(databasePath, oneThread, /*ownFile=*/true);
    // Another program reading the file at this moment (sqlite3, a backup)
    // is waited for a little: leaving the rollback journal needs it alone.
    db_.execute("PRAGMA busy_timeout=2000");
    // A scratch file rebuilt at every start: trade durability for speed. The
    // write-ahead log lets the views read while a walk writes, and still lets
    // a failed load roll back.
    db_.execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF");
    db_.execute("PRAGMA busy_timeout=0");  // from here on the log keeps readers out of the writer's way
    // The views read all along: past 64 MB of log a commit waits up to
    // 100 ms for them so that the log restarts and shrinks.
    const std::int64_t pageSize = valueInt(db_.scalar("PRAGMA page_size"));
    db_.keepWriteAheadLogShort(static_cast<int>((std::int64_t{64} << 20) / pageSize), 100);
    // A log that grew past that is cut back when it restarts.
    db_.execute("PRAGMA journal_size_limit=" + std::to_string(std::int64_t{64} << 20));
    db_.execute(kWritingSettings);
    ensureLinkHoldersTable(db_);
    openDetailsCursor();
}

Database& ScanDatabase::views() {
    if (!views_.isOpen()) {
        views_.openReadOnlyForOneThread(db_.path(), /*ownFile=*/true);
        views_.execute("PRAGMA cache_size=-16384; PRAGMA busy_timeout=100");
    }
    return views_;
}

void ScanDatabase::openDetailsCursor() {
    const std::vector<std::string> fields = {"fullPath", "drive", "fileName", "extension", "description",
                                             "size", "dateAccessed", "dateModified", "owner", "dateInserted",
                                             "parentFolder", "isFolder", "scanCompleteTime", "allocatedSize",
                                             "ownSize", "device", "inode", "links", "entryKind"};
    details_ = db_.openAppender("details", fields);
    detailRows_ = db_.openRowBatch("details", fields);
}

void ScanDatabase::close() {
    markComplete_.reset();
    readCompletion_.reset();
    sumChildren_.reset();
    setSize_.reset();
    keptChildren_.reset();
    markRow_.reset();
    setRowSizes_.reset();
    details_.reset();
    detailRows_.reset();
    views_.close();
    // The whole log goes into the file now, also while a reader elsewhere
    // (a view's reader thread) still has the file open: the writer's close
    // is then not the last, and a reader cannot empty the log itself.
    if (db_.isOpen()) db_.executeIgnoringFailure("PRAGMA wal_checkpoint(TRUNCATE)");
    db_.close();
}

void ScanDatabase::markFolderComplete(const std::string& folderPath) {
    const std::string key = withTrailingSlash(folderPath);
    const PathView path(key);
    if (!markComplete_)
        markComplete_ = std::make_unique<Statement>(
            db_.prepare("UPDATE details SET scanCompleteTime = ? WHERE fullPath = ? AND drive = ?"));
    markComplete_->bindInt(1, currentUnixTime());
    markComplete_->bindView(2, path.pathAfterDrive());
    markComplete_->bindView(3, path.drive());
    markComplete_->run();
    markComplete_->reset();
}

void ScanDatabase::setFolderSize(const std::string& folderPath, std::int64_t size, std::int64_t allocatedSize) {
    const std::string key = withTrailingSlash(folderPath);
    const PathView path(key);
    if (!setSize_)
        setSize_ = std::make_unique<Statement>(
            db_.prepare("UPDATE details SET size = ?, allocatedSize = ? WHERE fullPath = ? AND drive = ?"));
    setSize_->bindInt(1, size);
    setSize_->bindInt(2, allocatedSize);
    setSize_->bindView(3, path.pathAfterDrive());
    setSize_->bindView(4, path.drive());
    setSize_->run();
    setSize_->reset();
}

std::optional<ScanDatabase::KeptRow> ScanDatabase::keptRow(const std::string& path) {
    const PathView parts(path);
    Statement row = db_.prepare("SELECT idx, scanCompleteTime IS NOT NULL FROM details WHERE fullPath = ? AND drive = ?");
    row.bindView(1, parts.pathAfterDrive());
    row.bindView(2, parts.drive());
    if (!row.step()) return std::nullopt;
    return KeptRow{row.columnInt(0), row.columnInt(1) != 0, {}};
}

void ScanDatabase::forEachKeptChild(const std::string& folderKey,
                                    const std::function<void(std::string_view name, const KeptRow& row,
                                                             const KeptFileGroups* file)>& kept) {
    if (!keptChildren_)
        keptChildren_ = std::make_unique<Statement>(
            db_.prepare("SELECT idx, scanCompleteTime IS NOT NULL, substr(CAST(drive || fullPath AS BLOB), ?2), "
                        "coalesce(size, 0), coalesce(allocatedSize, 0), isFolder = 0, extension, owner "
                        "FROM details WHERE parentFolder = ?1"));
    keptChildren_->bindView(1, folderKey);
    keptChildren_->bindInt(2, static_cast<std::int64_t>(folderKey.size()) + 1);
    try {
        while (keptChildren_->step()) {
            const bool isFile = keptChildren_->columnInt(5) != 0;  // as the totals take files
            const KeptFileGroups groups{isFile ? keptChildren_->columnView(6) : std::string_view(),
                                        isFile ? keptChildren_->columnView(7) : std::string_view()};
            kept(keptChildren_->columnView(2),
                 {keptChildren_->columnInt(0), keptChildren_->columnInt(1) != 0,
                  {keptChildren_->columnInt(3), keptChildren_->columnInt(4)}},
                 isFile ? &groups : nullptr);
        }
    } catch (...) {
        keptChildren_->reset();
        throw;
    }
    keptChildren_->reset();
}

void ScanDatabase::markRowComplete(std::int64_t idx) {
    if (!markRow_) markRow_ = std::make_unique<Statement>(db_.prepare("UPDATE details SET scanCompleteTime = ? WHERE idx = ?"));
    markRow_->bindInt(1, currentUnixTime());
    markRow_->bindInt(2, idx);
    markRow_->runAndReset();
}

void ScanDatabase::setRowSizes(std::int64_t idx, std::int64_t size, std::int64_t allocatedSize) {
    if (!setRowSizes_)
        setRowSizes_ =
            std::make_unique<Statement>(db_.prepare("UPDATE details SET size = ?, allocatedSize = ? WHERE idx = ?"));
    setRowSizes_->bindInt(1, size);
    setRowSizes_->bindInt(2, allocatedSize);
    setRowSizes_->bindInt(3, idx);
    setRowSizes_->runAndReset();
}

std::optional<std::int64_t> ScanDatabase::folderCompletion(const std::string& folderPath) {
    const std::string key = withTrailingSlash(folderPath);
    const PathView path(key);
    if (!readCompletion_)
        readCompletion_ = std::make_unique<Statement>(
            db_.prepare("SELECT scanCompleteTime FROM details WHERE fullPath = ? AND drive = ?"));
    readCompletion_->bindView(1, path.pathAfterDrive());
    readCompletion_->bindView(2, path.drive());
    std::optional<std::int64_t> mark;
    if (readCompletion_->step() && !readCompletion_->columnIsNull(0)) mark = readCompletion_->columnInt(0);
    readCompletion_->reset();
    return mark;
}

ScanDatabase::ChildSums ScanDatabase::sumChildSizes(const std::string& folderPath) {
    if (!sumChildren_)
        sumChildren_ = std::make_unique<Statement>(db_.prepare(
            "SELECT coalesce(sizesum(size), 0), coalesce(sizesum(allocatedSize), 0) FROM details WHERE parentFolder = ?"));
    sumChildren_->bindView(1, folderPath);
    ChildSums sums;
    if (sumChildren_->step()) {
        sums.size = sumChildren_->columnInt(0);
        sums.allocatedSize = sumChildren_->columnInt(1);
    }
    sumChildren_->reset();
    return sums;
}

ScanDatabase::ChildSums ScanDatabase::folderRowSizes(const std::string& folderPath) {
    const std::string key = withTrailingSlash(folderPath);
    const PathView path(key);
    Statement row = db_.prepare(
        "SELECT coalesce(size, 0), coalesce(allocatedSize, 0) FROM details WHERE fullPath = ? AND drive = ?");
    row.bindView(1, path.pathAfterDrive());
    row.bindView(2, path.drive());
    ChildSums sizes;
    if (row.step()) {
        sizes.size = row.columnInt(0);
        sizes.allocatedSize = row.columnInt(1);
    }
    return sizes;
}

void addToFolderRowsAtAndAbove(Database& db, const std::string& folderKey, std::int64_t size,
                               std::int64_t allocatedSize) {
    if ((size == 0 && allocatedSize == 0) || folderKey.empty()) return;
    std::vector<std::string> folders = foldersAbove(folderKey);
    folders.insert(folders.begin(), folderKey);
    Statement update = db.prepare("UPDATE details SET size = size + ?, allocatedSize = allocatedSize + ? "
                                  "WHERE drive = ? AND fullPath = ?");
    for (const std::string& folder : folders) {
        const PathView folderPath(folder);
        update.bindInt(1, size);
        update.bindInt(2, allocatedSize);
        update.bindView(3, folderPath.drive());
        update.bindView(4, folderPath.pathAfterDrive());
        update.run();
        update.reset();
    }
}

bool ScanDatabase::detailsIsEmpty() { return isNull(db_.scalar("SELECT 1 FROM details LIMIT 1")); }

bool ScanDatabase::holdsEveryRow(const std::string& folderPath) {
    const std::string key = withTrailingSlash(folderPath);
    // Each range through the folder-children index, so that the answer costs
    // the same for a table of any size: at most the folder's own row below
    // the folder's range, none above it or without a parent.
    const auto rowsUpTo = [&](const std::string& where, const std::vector<Value>& values, int most) {
        return valueInt(db_.scalar("SELECT count(*) FROM (SELECT 1 FROM details WHERE " + where + " LIMIT " +
                                       std::to_string(most) + ")",
                                   values));
    };
    const std::int64_t before = rowsUpTo("parentFolder < ?", {key}, 2);
    if (before > 1 || rowsUpTo("parentFolder >= ?", {prefixUpperBound(key)}, 1) > 0 ||
        rowsUpTo("parentFolder IS NULL", {}, 1) > 0)
        return false;
    const PathView path(key);
    return before == 0 || (!path.pathAfterDrive().empty() && keptRow(key).has_value());
}

void ScanDatabase::removeLaterDuplicatePaths() {
    db_.execute("DELETE FROM details WHERE idx NOT IN (SELECT min(idx) FROM details GROUP BY drive, fullPath)");
}

void ScanDatabase::dropRowIndexes(bool childIndexToo) {
    // A walk into an empty table: the paths counted before are gone.
    if (detailsIsEmpty()) {
        storedPathBytes_ = 0;
        longestStoredPath_ = 0;
    }
    db_.execute("DROP INDEX IF EXISTS details_path");
    if (!childIndexToo) return;
    db_.execute("DROP INDEX IF EXISTS details_parentFolder");
    db_.execute("DROP INDEX IF EXISTS details_subfolders");
}

bool ScanDatabase::ensureRowIndexes(std::optional<std::int64_t> untilTickMs) {
    const bool allThere = valueInt(db_.scalar("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name IN "
                                               "('details_path', 'details_parentFolder', 'details_subfolders')")) == 3;
    if (allThere) return true;
    // A build sorts every row: in runs of a small cache's size, sorted on
    // helper threads while the next run is read, so memory stays below where
    // the walk had it. The keys are paths, counted as this connection stored
    // them; the subfolders' keys hold two paths each, of folder rows alone
    // (taken as half the rows, as in a chain of folders with a file each).
    const std::int64_t pageSize = valueInt(db_.scalar("PRAGMA page_size"));
    const IndexKeySizes paths{storedPathBytes_, longestStoredPath_};
    const IndexKeySizes pathPairs{storedPathBytes_, 2 * longestStoredPath_};
    const auto build = [&](const IndexKeySizes& keys, const char* statement) {
        db_.execute(indexBuildSettings(keys, pageSize).pragmas());
        // The pages the smaller cache let go of (the walk's), and the sort
        // before's memory, go back to the system: the sort takes memory of
        // its own, its helpers from their threads' arenas.
#ifdef __GLIBC__
        ::malloc_trim(0);
#endif
        db_.execute(statement);
    };
    db_.interruptAfter(untilTickMs);
    const auto restoreSettings = [&] {
        db_.interruptAfter(std::nullopt);
        db_.executeIgnoringFailure(kWritingSettings);
    };
    try {
        build(paths, "CREATE UNIQUE INDEX IF NOT EXISTS details_path ON details (drive, fullPath)");
        build(paths, "CREATE INDEX IF NOT EXISTS details_parentFolder ON details (parentFolder)");
        build(pathPairs, "CREATE INDEX IF NOT EXISTS details_subfolders ON details "
                         "(parentFolder, drive, fullPath, size, allocatedSize, isFolder) WHERE isFolder = 1");
    } catch (const DatabaseError& e) {
        restoreSettings();
        if (untilTickMs && Database::wasInterrupted(e)) return false;
        throw;
    } catch (...) {
        restoreSettings();
        throw;
    }
    db_.interruptAfter(std::nullopt);
    db_.execute(kWritingSettings);
    return true;
}

bool holdsRowsAtOrBelow(Database& db, const std::string& folderPath) {
    const std::string key = withTrailingSlash(folderPath);
    const PathView path(key);
    if (!isNull(db.scalar("SELECT 1 FROM details WHERE fullPath = ? AND drive = ?",
                          {std::string(path.pathAfterDrive()), std::string(path.drive())})))
        return true;
    return !isNull(db.scalar("SELECT 1 FROM details WHERE parentFolder >= ? AND parentFolder < ? LIMIT 1",
                             {key, prefixUpperBound(key)}));
}

void ScanDatabase::forgetFolder(const std::string& folderPath) {
    const std::string key = withTrailingSlash(folderPath);
    const PathView path(key);
    Transaction transaction(db_);
    // Every file below the folder leaves the totals of the folders above it;
    // the folder's own totals and those of every folder below it go.
    StoredTotals stored(db_);
    if (stored.available() && !path.pathAfterDrive().empty()) {
        stored.subtractFromFolderAndAbove(std::string(path.parentFolder()), stored.combined(key));
        stored.removeAtAndBelow(key);
    }
    if (!path.pathAfterDrive().empty()) {
        const ChildSums sizes = folderRowSizes(key);
        addToFolderRowsAtAndAbove(db_, std::string(path.parentFolder()), -sizes.size, -sizes.allocatedSize);
    }
    db_.execute("DELETE FROM details WHERE fullPath = ? AND drive = ?",
                {std::string(path.pathAfterDrive()), std::string(path.drive())});
    db_.execute("DELETE FROM details WHERE parentFolder >= ? AND parentFolder < ?", {key, prefixUpperBound(key)});
    dropLinkHoldersWithoutRows(db_);
    transaction.commit();
}

}  // namespace quarrion
