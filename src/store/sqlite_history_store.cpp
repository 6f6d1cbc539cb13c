/*
 * Keeps folder history in one SQLite file, opened and brought to the current schema by the
 * constructor. A write puts each folder path into folderPaths once, under a number from the
 * series' pathCount, and its figures into folderStates under that number; the reads join the two
 * tables back into FolderStateRow values. The writing methods rely on a transaction begun by
 * beginWrite and ended by commitWrite or rollbackWrite. Pruning runs deleteRowsUpTo before
 * deleteScansBefore, which drops only paths that no state row names. Failures pass through
 * guarded, which names the file in the error.
 */
#include "store/sqlite_history_store.h"

#include "platform/own_file.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quarrion {
namespace {

// The folder tables: each series' folder paths stored once and numbered,
// and the state rows keyed by small integers.
const char* const kFolderTables = R"sql(
-- Every folder path a series has held, once, numbered from 1 within it.
CREATE TABLE folderPaths (
  seriesId INTEGER NOT NULL,
  path     TEXT NOT NULL,
  pathId   INTEGER NOT NULL,
  PRIMARY KEY (seriesId, path)
) WITHOUT ROWID;
-- A folder's figures from scanId on; null figures: the folder went at scanId.
CREATE TABLE folderStates (
  seriesId      INTEGER NOT NULL,
  pathId        INTEGER NOT NULL,
  scanId        INTEGER NOT NULL,
  size          INTEGER,
  allocatedSize INTEGER,
  files         INTEGER,
  PRIMARY KEY (seriesId, pathId, scanId)
) WITHOUT ROWID;
)sql";

// The rest of the schema.
const char* const kSchema = R"sql(
CREATE TABLE storeVersion (version INTEGER NOT NULL);
CREATE TABLE series (
  seriesId  INTEGER PRIMARY KEY,
  host      TEXT NOT NULL,
  folder    TEXT NOT NULL,                  -- the scanned folder, ending in "/"
  pathCount INTEGER NOT NULL DEFAULT 0,     -- the folder paths numbered so far
  UNIQUE (host, folder)
);
CREATE TABLE scans (
  scanId    INTEGER PRIMARY KEY AUTOINCREMENT,  -- never reused, so it orders the scans
  seriesId  INTEGER NOT NULL REFERENCES series,
  startTime INTEGER NOT NULL,                   -- Unix seconds
  endTime   INTEGER NOT NULL,
  entries   INTEGER NOT NULL,
  diskUsage INTEGER NOT NULL                    -- 1 when allocatedSize was recorded
);
CREATE INDEX scans_series ON scans (seriesId, scanId);
)sql";

// From version 1, whose state rows each held their folder's whole path:
// first the old rows set aside, then (after the folder tables are made) the
// paths numbered in path order within their series and the rows moved over
// keyed by those numbers.
const char* const kUpgradeFromVersion1Start = R"sql(
ALTER TABLE folderStates RENAME TO folderStatesVersion1;
ALTER TABLE series ADD COLUMN pathCount INTEGER NOT NULL DEFAULT 0;
)sql";
// DISTINCT is needed because a version 1 path had a row for each scan that recorded it. Paths /a/,
// /a/b/ and /c/ of one series get 1, 2 and 3 and its pathCount becomes 3, so writeRows numbers the
// next new path 4. The paths must be in place before the join that moves the states, and the old
// table goes only after both.
const char* const kUpgradeFromVersion1End = R"sql(
INSERT INTO folderPaths (seriesId, path, pathId)
  SELECT seriesId, path, row_number() OVER (PARTITION BY seriesId ORDER BY path)
  FROM (SELECT DISTINCT seriesId, path FROM folderStatesVersion1);
INSERT INTO folderStates (seriesId, pathId, scanId, size, allocatedSize, files)
  SELECT old.seriesId, paths.pathId, old.scanId, old.size, old.allocatedSize, old.files
  FROM folderStatesVersion1 old JOIN folderPaths paths ON paths.seriesId = old.seriesId AND paths.path = old.path;
UPDATE series SET pathCount = (SELECT count(*) FROM folderPaths WHERE folderPaths.seriesId = series.seriesId);
DROP TABLE folderStatesVersion1;
UPDATE storeVersion SET version = 2;
)sql";

// The rows of a series' paths in a range, joined to their paths: the paths'
// b-tree walked in path order, each path's rows a range of the other.
const char* const kRowsSelect =
    "SELECT paths.path, states.scanId, states.size, states.allocatedSize, states.files "
    "FROM folderPaths paths CROSS JOIN folderStates states "
    "ON states.seriesId = paths.seriesId AND states.pathId = paths.pathId ";

// The upgrade script writes the literal 2, so raising the constant alone stops the build here
// until the upgrade steps are extended too.
static_assert(kHistoryStoreVersion == 2, "the upgrade above leads to the version this program writes");

constexpr int kBusyWaitMs = 60000;

// Expects the columns in the order of kRowsSelect. A null size alone marks a folder that went,
// which holds because writeRows sets the three figures together or leaves all three null.
FolderStateRow rowFrom(Statement& row) {
    FolderStateRow state{row.columnText(0), row.columnInt(1), std::nullopt};
    if (!row.columnIsNull(2))
        state.figures = FolderFigures{state.path, row.columnInt(2), row.columnInt(3), row.columnInt(4)};
    return state;
}

// Makes the file when missing, private to the user, refusing a link or
// any other file than a regular one in its place (platform/own_file.h).
void createPrivateFile(const std::string& path) {
    // The flags ask for neither truncation nor exclusive creation, so a store that exists already
    // is accepted with its content kept.
    const int fd = openOwnFile(path, O_RDWR | O_CREAT, 0600);
    if (fd < 0) throw HistoryStoreError("cannot open the history store " + path + ": " + ownFileProblem(errno));
    ::close(fd);
}

// The files SQLite keeps beside the store are regular files or absent.
void refuseUnlessRegularCompanions(const std::string& path) {
    // The empty suffix stands for the store file itself, which matters when create is false and
    // createPrivateFile has not looked at it.
    for (const char* companion : {"", "-wal", "-shm", "-journal"})
        if (const int err = ownFileNameProblem(path + companion))
            throw HistoryStoreError("cannot open the history store " + path + companion + ": " + ownFileProblem(err));
}

}  // namespace

// The HistoryStoreError handler comes first so that a message already fit for the user is not
// wrapped in a second "the history store ... failed". Other standard exceptions are wrapped,
// including those a readRows sink throws. The definition has to stay above its uses, since its
// return type is deduced from the body.
template <typename Work>
auto SqliteHistoryStore::guarded(Work&& work) {
    try {
        return work();
    } catch (const HistoryStoreError&) {
        throw;
    } catch (const std::exception& e) {
        throw HistoryStoreError("the history store " + path_ + " failed: " + e.what());
    }
}

SqliteHistoryStore::SqliteHistoryStore(const std::string& path, bool create) : path_(path) {
    if (create) {
        createPrivateFile(path);
    } else if (::access(path.c_str(), F_OK) != 0) {
        // access also fails when a folder on the way cannot be searched; the errno text tells that
        // from a file that is missing.
        throw HistoryStoreError("no history store at " + path + ": " + std::strerror(errno));
    }
    refuseUnlessRegularCompanions(path);
    guarded([&] {
        db_.open(path, /*oneThread=*/false, /*ownFile=*/true);
        // Set before the first statement, so that even the version check below waits for a lock
        // instead of failing at once.
        sqlite3_busy_timeout(db_.handle(), kBusyWaitMs);
        // A recording's rows stay in memory up to 64 MB before the engine
        // writes them to the file mid-transaction, which would lock readers
        // out until the commit: a scan's recording of a million entries
        // leaves the store readable while it runs.
        db_.execute("PRAGMA cache_spill=16384");
        // A store of this program's version is used as it is, read without
        // a write lock, so that opening it never waits for a recording.
        if (!isNull(db_.scalar("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'storeVersion'")) &&
            valueInt(db_.scalar("SELECT max(version) FROM storeVersion")) == kHistoryStoreVersion)
            return;
        // The look above held no lock, so another process may have created or upgraded the schema
        // since. The state is therefore read again under the write lock; if it is version 2 by
        // now, no branch below changes anything and the commit just ends the transaction.
        db_.execute("BEGIN IMMEDIATE");
        try {
            const bool hasSchema = !isNull(
                db_.scalar("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'storeVersion'"));
            if (!hasSchema) {
                // A new or empty file has no entry in sqlite_master. One entry without
                // storeVersion means the file belongs to something else, and no table is added to
                // it.
                if (!isNull(db_.scalar("SELECT 1 FROM sqlite_master LIMIT 1")))
                    throw HistoryStoreError("cannot use " + path + " as the history store: it holds other tables");
                db_.execute(kSchema);
                db_.execute(kFolderTables);
                db_.execute("INSERT INTO storeVersion (version) VALUES (?)", {std::int64_t{kHistoryStoreVersion}});
            } else {
                const std::int64_t version = valueInt(db_.scalar("SELECT max(version) FROM storeVersion"));
                if (version > kHistoryStoreVersion)
                    throw HistoryStoreError("the history store " + path + " has schema version " +
                                            std::to_string(version) + ", newer than this program's " +
                                            std::to_string(kHistoryStoreVersion) + ": update Quarrion to use it");
                if (version < 1)
                    throw HistoryStoreError("the history store " + path + " has no schema version: it is not one");
                if (version == 1) {
                    // The order is fixed: the old folderStates must be renamed before
                    // kFolderTables creates a table of that name, and the last script reads the
                    // renamed one.
                    db_.execute(kUpgradeFromVersion1Start);
                    db_.execute(kFolderTables);
                    db_.execute(kUpgradeFromVersion1End);
                }
            }
            db_.execute("COMMIT");
        } catch (...) {
            // SQLite undoes table creation and renaming too, so a failed upgrade leaves the old
            // schema whole. A failure of the rollback is ignored to let the first error reach the
            // caller.
            db_.executeIgnoringFailure("ROLLBACK");
            throw;
        }
    });
}

// Taking the write lock at the start, not at the first write, keeps other recorders from changing
// pathCount between the moment writeRows reads it and stores it back.
void SqliteHistoryStore::beginWrite() {
    guarded([&] { db_.execute("BEGIN IMMEDIATE"); });
}

// A commit that fails because the file is busy leaves the transaction open, to be ended by
// rollbackWrite.
void SqliteHistoryStore::commitWrite() {
    guarded([&] { db_.execute("COMMIT"); });
}

// Nothing may escape, since an exception leaving a noexcept function ends the program.
void SqliteHistoryStore::rollbackWrite() noexcept {
    try {
        db_.executeIgnoringFailure("ROLLBACK");
    } catch (...) {
    }
}

std::int64_t SqliteHistoryStore::lockSeries(const std::string& host, const std::string& folder) {
    // The immediate transaction already keeps every other writer out.
    return guarded([&] {
        // UNIQUE (host, folder) makes this a no-op for a known series. The id is then selected
        // rather than taken from the last insert, because an ignored insert does not set it.
        db_.execute("INSERT OR IGNORE INTO series (host, folder) VALUES (?, ?)", {host, folder});
        return valueInt(db_.scalar("SELECT seriesId FROM series WHERE host = ? AND folder = ?", {host, folder}));
    });
}

// Host and folder are not stored with the scan; scansOf takes them from the series row. The
// returned id is larger than that of any earlier scan, which the scanId comparisons elsewhere
// depend on.
std::int64_t SqliteHistoryStore::insertScan(std::int64_t seriesId, const ScanSummary& scan) {
    return guarded([&] {
        db_.execute("INSERT INTO scans (seriesId, startTime, endTime, entries, diskUsage) VALUES (?, ?, ?, ?, ?)",
                    {seriesId, scan.startTime, scan.endTime, scan.entries, std::int64_t{scan.diskUsage ? 1 : 0}});
        return static_cast<std::int64_t>(sqlite3_last_insert_rowid(db_.handle()));
    });
}

// startTime stays as insertScan wrote it. An unknown scanId updates no row and raises nothing.
void SqliteHistoryStore::finishScan(std::int64_t scanId, const ScanSummary& scan) {
    guarded([&] {
        db_.execute("UPDATE scans SET endTime = ?, entries = ?, diskUsage = ? WHERE scanId = ?",
                    {scan.endTime, scan.entries, std::int64_t{scan.diskUsage ? 1 : 0}, scanId});
        return 0;
    });
}

// Must run inside the write transaction: pathCount is read once, advanced in memory and stored
// after the loop. The schema does not forbid two paths with one number, so a stale count would mix
// the histories of two folders.
void SqliteHistoryStore::writeRows(std::int64_t seriesId, const std::vector<FolderStateRow>& rows) {
    guarded([&] {
        std::int64_t pathCount = valueInt(db_.scalar("SELECT pathCount FROM series WHERE seriesId = ?", {seriesId}));
        // Each path is added under the next number unless the series has
        // it already; only then is its number looked up.
        Statement addPath = db_.prepare("INSERT OR IGNORE INTO folderPaths (seriesId, path, pathId) VALUES (?, ?, ?)");
        Statement findPath = db_.prepare("SELECT pathId FROM folderPaths WHERE seriesId = ? AND path = ?");
        // REPLACE means that a second row for the same folder and scan overwrites the first.
        Statement insert = db_.prepare(
            "INSERT OR REPLACE INTO folderStates (seriesId, pathId, scanId, size, allocatedSize, files) "
            "VALUES (?, ?, ?, ?, ?, ?)");
        for (const FolderStateRow& row : rows) {
            std::int64_t pathId = 0;
            addPath.bindInt(1, seriesId);
            addPath.bindView(2, row.path);
            addPath.bindInt(3, pathCount + 1);
            addPath.runAndReset();
            // An ignored insert counts 0 changes. With pathCount 5, a new path takes 6 and the
            // count follows; a known path keeps its old number and 6 stays free for the next new
            // one. This must be read before another statement writes.
            if (sqlite3_changes(db_.handle()) == 1) {
                pathId = ++pathCount;
            } else {
                findPath.bindInt(1, seriesId);
                findPath.bindView(2, row.path);
                if (!findPath.step()) throw HistoryStoreError("the history store " + path_ + " lost a folder path");
                pathId = findPath.columnInt(0);
                // SQLite refuses new bindings on a statement that has been stepped and not reset.
                findPath.reset();
            }
            insert.bindInt(1, seriesId);
            insert.bindInt(2, pathId);
            insert.bindInt(3, row.scanId);
            if (row.figures) {
                insert.bindInt(4, row.figures->size);
                insert.bindInt(5, row.figures->allocatedSize);
                insert.bindInt(6, row.figures->files);
            } else {
                for (int i = 4; i <= 6; ++i) insert.bindNull(i);
            }
            insert.runAndReset();
        }
        // An exception in the loop skips this and leaves the count behind the paths already added,
        // so the caller has to roll back.
        db_.execute("UPDATE series SET pathCount = ? WHERE seriesId = ?", {pathCount, seriesId});
        return 0;
    });
}

// Covers paths from fromPath up to but not including toPath; an empty toPath means no upper end. A
// folder's rows arrive together, oldest scan first, so the last one is its state as of lastScanId:
// with rows at scans 3, 7 and 9 and lastScanId 7, the sink gets 3 and 7.
void SqliteHistoryStore::readRows(std::int64_t seriesId, const std::string& fromPath, const std::string& toPath,
                                  std::int64_t lastScanId, const std::function<void(FolderStateRow&&)>& sink) {
    guarded([&] {
        // The range's end as a bound of its own, so that the b-tree walk stops there.
        Statement rows = db_.prepare(std::string(kRowsSelect) +
                                     "WHERE paths.seriesId = ?1 AND paths.path >= ?2 AND states.scanId <= ?3 " +
                                     (toPath.empty() ? "" : "AND paths.path < ?4 ") +
                                     "ORDER BY paths.path, states.scanId");
        rows.bindInt(1, seriesId);
        rows.bindView(2, fromPath);
        rows.bindInt(3, lastScanId);
        // The statement has a fourth parameter only when the range has an end; binding it
        // otherwise would be out of range.
        if (!toPath.empty()) rows.bindView(4, toPath);
        while (rows.step()) sink(rowFrom(rows));
        return 0;
    });
}

// Has no upper scan limit, unlike readRows. A path the series never held gives an empty list.
std::vector<FolderStateRow> SqliteHistoryStore::rowsOfPath(std::int64_t seriesId, const std::string& path) {
    return guarded([&] {
        Statement rows = db_.prepare(std::string(kRowsSelect) +
                                     "WHERE paths.seriesId = ? AND paths.path = ? ORDER BY states.scanId");
        rows.bindInt(1, seriesId);
        rows.bindView(2, path);
        std::vector<FolderStateRow> list;
        while (rows.step()) list.push_back(rowFrom(rows));
        return list;
    });
}

// An empty host applies no filter. Ordering by scanId mixes the scans of different series in the
// order they were inserted.
std::vector<RecordedScan> SqliteHistoryStore::scansOf(const std::string& host) {
    return guarded([&] {
        Statement rows = db_.prepare(
            "SELECT scanId, scans.seriesId, host, folder, startTime, endTime, entries, diskUsage "
            "FROM scans JOIN series USING (seriesId) WHERE ?1 = '' OR host = ?1 ORDER BY scanId");
        rows.bindView(1, host);
        std::vector<RecordedScan> list;
        while (rows.step())
            list.push_back({rows.columnInt(0), rows.columnInt(1),
                            ScanSummary{rows.columnText(2), rows.columnText(3), rows.columnInt(4),
                                        rows.columnInt(5), rows.columnInt(6), rows.columnInt(7) != 0}});
        return list;
    });
}

// lastScanId itself is included. The paths stay behind, even those left without a state row, until
// deleteScansBefore clears them.
void SqliteHistoryStore::deleteRowsUpTo(std::int64_t seriesId, std::int64_t lastScanId) {
    guarded([&] {
        db_.execute("DELETE FROM folderStates WHERE seriesId = ? AND scanId <= ?", {seriesId, lastScanId});
        return 0;
    });
}

void SqliteHistoryStore::deleteScansBefore(std::int64_t seriesId, std::int64_t firstKeptScan) {
    guarded([&] {
        // Scan ids start at 1, so 0 can stand for keeping no scan. The series' state rows must be
        // gone by then: its seriesId may be given out again and path numbers restart at 1, so
        // leftover states would attach to other folders.
        if (firstKeptScan == 0) {
            db_.execute("DELETE FROM scans WHERE seriesId = ?", {seriesId});
            db_.execute("DELETE FROM folderPaths WHERE seriesId = ?", {seriesId});
            db_.execute("DELETE FROM series WHERE seriesId = ?", {seriesId});
        } else {
            // The bound is exclusive: with firstKeptScan 5, scan 4 goes and 5 stays. pathCount is
            // not lowered when paths go, so a freed number is not given to another path.
            db_.execute("DELETE FROM scans WHERE seriesId = ? AND scanId < ?", {seriesId, firstKeptScan});
            // The paths that no row names any more.
            db_.execute(
                "DELETE FROM folderPaths WHERE seriesId = ?1 AND NOT EXISTS (SELECT 1 FROM folderStates states "
                "WHERE states.seriesId = ?1 AND states.pathId = folderPaths.pathId)",
                {seriesId});
        }
        return 0;
    });
}

}  // namespace quarrion
