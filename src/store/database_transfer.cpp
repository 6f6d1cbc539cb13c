#include "store/database_transfer.h"

#include "platform/file_system.h"
#include "platform/output_file.h"
#include "store/folder_totals.h"
#include "store/link_holders.h"
#include "store/scan_file_check.h"
#include "store/unrecorded_folders.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace quarrion {
namespace {

// The columns copied by a load, in the order of the template. `folder` is
// left out: it is computed from parentFolder.
const std::vector<std::string> kDetailsColumns = {
    "idx",          "drive", "fullPath",     "fileName", "extension",   "description", "size",
    "dateAccessed", "dateModified", "owner", "dateInserted", "parentFolder", "isFolder", "scanCompleteTime"};
// Columns added since the first files were written: copied when the file
// has them, left null when it has not.
const std::vector<std::string> kLaterDetailsColumns = {"allocatedSize", "ownSize", "device", "inode", "links",
                                                       "entryKind"};
const std::vector<std::string> kTotalsColumns = {"folder",    "groupKey",           "shown",
                                                 "totalSize", "totalAllocatedSize", "fileCount"};
const std::vector<std::string> kLinkHoldersColumns = {"drive", "fullPath", "device", "inode"};
const std::vector<std::string> kNodesColumns = {"nodeIndex", "nodeKey",  "expanded", "selected",
                                                "parentIndex", "nodeText", "nodeTag", "parentKey"};

std::string joined(const std::vector<std::string>& columns) {
    std::string text;
    for (const std::string& column : columns) text += (text.empty() ? "" : ", ") + column;
    return text;
}

[[noreturn]] void copyFailed(sqlite3* copy, int rc, const std::string& target) {
    const std::string message = copy ? sqlite3_errmsg(copy) : sqlite3_errstr(rc);
    throw DatabaseError(kErrDatabase, rc, "cannot write " + target + ": " + message);
}

// Backs the main database of source up into the empty file at path.
void backUpInto(sqlite3* source, const std::string& path, const std::string& target) {
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &copy, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(copy, "PRAGMA journal_mode=MEMORY", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = copy ? sqlite3_errmsg(copy) : sqlite3_errstr(rc);
        sqlite3_close(copy);
        throw DatabaseError(kErrDatabase, rc, "cannot write " + target + ": " + message);
    }
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
    if (!backup) {
        const int code = sqlite3_extended_errcode(copy);
        const std::string message = sqlite3_errmsg(copy);
        sqlite3_close(copy);
        throw DatabaseError(kErrDatabase, code, "cannot write " + target + ": " + message);
    }
    rc = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE || finished != SQLITE_OK) {
        const int code = rc != SQLITE_DONE ? rc : finished;
        const std::string message = sqlite3_errmsg(copy);
        sqlite3_close(copy);
        throw DatabaseError(kErrDatabase, code, "cannot write " + target + ": " + message);
    }
    // The copy takes the source's write-ahead-log mark with its pages; a file
    // to hand on is one file with a plain journal.
    rc = sqlite3_exec(copy, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(copy);
        sqlite3_close(copy);
        throw DatabaseError(kErrDatabase, rc, "cannot write " + target + ": " + message);
    }
    rc = sqlite3_close(copy);
    if (rc != SQLITE_OK) copyFailed(nullptr, rc, target);
}

// Detaches `src` when it goes, whatever happened in between.
class AttachedFile {
public:
    AttachedFile(Database& db, const std::string& path) : db_(db) {
        db_.execute("ATTACH DATABASE ? AS src", {path});
    }
    ~AttachedFile() { sqlite3_exec(db_.handle(), "DETACH DATABASE src", nullptr, nullptr, nullptr); }
    AttachedFile(const AttachedFile&) = delete;
    AttachedFile& operator=(const AttachedFile&) = delete;

private:
    Database& db_;
};

// The reason, in words, why the engine refused to read or copy the file.
std::string refusalReason(const DatabaseError& error) {
    switch (error.engineCode() & 0xff) {
        case SQLITE_NOTADB: return "it is not a scan database";
        case SQLITE_CORRUPT: return "it is damaged or cut short";
        case SQLITE_CONSTRAINT: return std::string("its rows do not fit the scan tables (") + error.what() + ")";
        default: return error.what();
    }
}

bool sameFile(const struct stat& a, const std::string& path) {
    struct stat b {};
    return !path.empty() && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The refusal of a file that cannot be a scan database, before SQLite sees it.
void checkFileBeforeAttaching(Database& db, const std::string& path) {
    if (auto problem = scanDatabaseFileProblem(path)) throw DatabaseLoadError(*problem);
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && sameFile(info, db.path()))
        throw DatabaseLoadError("it is the scan database in use");
}

void checkIntact(Database& db) {
    const Value verdict = db.scalar("PRAGMA src.quick_check(1)");
    if (valueText(verdict) != "ok") throw DatabaseLoadError("it is damaged or cut short");
}

void checkColumns(Database& db, const std::string& table, const std::vector<std::string>& columns) {
    if (auto problem = missingTableColumns(db, "src", table, columns)) throw DatabaseLoadError(*problem);
}

// The stored folder totals travel with the rows; a file without them, or
// with totals that lack the disk-usage sums (one written before either
// existed), gets them worked out from its rows.
void replaceStoredTotals(Database& db, const LoadProgress& progress) {
    if (!StoredTotals(db).available()) return;
    const bool carried = !missingTableColumns(db, "src", "extensionTotals", kTotalsColumns) &&
                         !missingTableColumns(db, "src", "ownerTotals", kTotalsColumns);
    if (!carried) {
        buildStoredTotals(db, progress);
        return;
    }
    clearStoredTotals(db);
    for (const char* table : {"extensionTotals", "ownerTotals"})
        db.execute(std::string("INSERT INTO main.") + table + " (" + joined(kTotalsColumns) + ") SELECT " +
                   joined(kTotalsColumns) + " FROM src." + table);
}

// Where the loaded rows may lie below folders without rows travels with
// them; a file without the table says nothing of it, so any folder may.
void replaceUnrecordedChains(Database& db) {
    const std::vector<std::string>& columns = unrecordedFoldersColumns();
    if (missingTableColumns(db, "main", kUnrecordedFoldersTable, columns)) return;
    if (missingTableColumns(db, "src", kUnrecordedFoldersTable, columns)) {
        markEveryFolderPossiblyUnrecorded(db);
        return;
    }
    db.execute("DELETE FROM main.unrecordedFolders");
    db.execute("INSERT INTO main.unrecordedFolders (" + joined(columns) + ") SELECT " + joined(columns) +
               " FROM src.unrecordedFolders");
}

void replaceRows(Database& db, const LoadProgress& progress) {
    std::vector<std::string> detailsColumns = kDetailsColumns;
    for (const std::string& column : kLaterDetailsColumns)
        if (!missingTableColumns(db, "src", "details", {column})) detailsColumns.push_back(column);
    Transaction transaction(db);
    db.execute("DELETE FROM main.details");
    db.execute("DELETE FROM main.nodes");
    ensureLinkHoldersTable(db);
    db.execute("DELETE FROM main.linkHolders");
    db.execute("INSERT INTO main.details (" + joined(detailsColumns) + ") SELECT " + joined(detailsColumns) +
               " FROM src.details");
    db.execute("INSERT INTO main.nodes (" + joined(kNodesColumns) + ") SELECT " + joined(kNodesColumns) +
               " FROM src.nodes");
    // Files written before the table have no holders: a later walk of their
    // rows counts as if it met every linked file for the first time.
    if (!missingTableColumns(db, "src", "linkHolders", kLinkHoldersColumns))
        db.execute("INSERT INTO main.linkHolders (" + joined(kLinkHoldersColumns) + ") SELECT " +
                   joined(kLinkHoldersColumns) + " FROM src.linkHolders");
    replaceStoredTotals(db, progress);
    replaceUnrecordedChains(db);
    transaction.commit();
}

}  // namespace

void copyDatabaseTo(Database& db, const std::string& target) {
    if (!db.isOpen()) throw DatabaseError(kErrDatabase, 0, "database is not open");
    if (folderExists(target)) throw systemError(EISDIR, "cannot write " + target);
    struct stat existing {};
    if (stat(target.c_str(), &existing) == 0 && sameFile(existing, db.path()))
        throw AppError(kErrGeneric, "cannot write " + target + ": it is the scan database in use");
    OutputOptions options;
    options.mode = kPrivateFileMode;
    options.dashIsStandardOutput = false;
    options.waitForReader = false;
    OutputFile copy(target, options);
    backUpInto(db.handle(), copy.fillPath(), target);
    if (copy.kind() == OutputKind::Replaced) {
        const int fd = ::open(copy.fillPath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        const int failed = fd < 0 || fsync(fd) != 0 ? errno : 0;
        if (fd >= 0) ::close(fd);
        if (failed) throw systemError(failed, "cannot write " + target);
    }
    copy.commit();
}

void loadScanDatabaseFile(Database& db, const std::string& path, const LoadProgress& progress) {
    if (!db.isOpen()) throw DatabaseLoadError("the scan database is not open");
    if (db.inTransaction()) throw DatabaseLoadError("a scan is writing to the scan database");
    checkFileBeforeAttaching(db, path);
    try {
        AttachedFile attached(db, path);
        checkIntact(db);
        checkColumns(db, "details", kDetailsColumns);
        checkColumns(db, "nodes", kNodesColumns);
        replaceRows(db, progress);
    } catch (const DatabaseError& error) {
        throw DatabaseLoadError(refusalReason(error));
    }
}

}  // namespace quarrion
