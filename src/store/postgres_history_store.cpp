/*
 * Keeps the history store in a PostgreSQL database over one libpq connection. The constructor
 * connects and brings the schema to the current version; writes then run between beginWrite and
 * commitWrite or rollbackWrite, with lockSeries called before a series is written. Apart from
 * ROLLBACK, commands go through run, which turns a failure into HistoryStoreError, and bulk rows
 * go through copyIn. Paths are stored once per series and numbered from 1: writeRows turns paths
 * into numbers, readRows turns them back and restores path order. Both rely on pathCount in the
 * series row, the highest number given out.
 */
#include "store/postgres_history_store.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace quarrion {
namespace {

// The folder tables: each series' folder paths stored once and numbered
// (paths as bytea, so any file name is kept byte-exact), and the state rows
// keyed by narrow integers, the eight-byte columns first so that no row is
// padded.
const char* const kFolderTables[] = {
    R"sql(CREATE TABLE folderPaths (
  seriesId integer NOT NULL,
  pathId   integer NOT NULL,
  path     bytea NOT NULL,
  PRIMARY KEY (seriesId, path)
))sql",
    R"sql(CREATE TABLE folderStates (
  size          bigint,
  allocatedSize bigint,
  files         bigint,
  seriesId      integer NOT NULL,
  pathId        integer NOT NULL,
  scanId        integer NOT NULL,
  PRIMARY KEY (seriesId, pathId, scanId)
))sql",
};

// The rest of the tables: those of the SQLite store, host and folder as bytea.
const char* const kSchemaStatements[] = {
    "CREATE TABLE storeVersion (version integer NOT NULL)",
    R"sql(CREATE TABLE series (
  seriesId  bigserial PRIMARY KEY,
  host      bytea NOT NULL,
  folder    bytea NOT NULL,
  pathCount integer NOT NULL DEFAULT 0,
  UNIQUE (host, folder)
))sql",
    R"sql(CREATE TABLE scans (
  scanId    bigserial PRIMARY KEY,
  seriesId  bigint NOT NULL REFERENCES series,
  startTime bigint NOT NULL,
  endTime   bigint NOT NULL,
  entries   bigint NOT NULL,
  diskUsage boolean NOT NULL
))sql",
    "CREATE INDEX scans_series ON scans (seriesId, scanId)",
};

// From version 1, whose state rows each held their folder's whole path:
// the old rows set aside, then (after the folder tables are made) the paths
// numbered in path order within their series and the rows moved over keyed
// by those numbers.
const char* const kUpgradeFromVersion1Start[] = {
    "ALTER TABLE folderStates RENAME TO folderStatesVersion1",
    "ALTER INDEX folderStates_pkey RENAME TO folderStatesVersion1_pkey",
    "ALTER TABLE series ADD COLUMN pathCount integer NOT NULL DEFAULT 0",
};
// The order matters: rows can be moved only once their paths have numbers, and the old table goes
// after both copies. Numbers start at 1 without gaps in each series, so the count is also the
// highest number: three paths get 1, 2 and 3, pathCount becomes 3, and writeRows gives the next
// new path 4.
const char* const kUpgradeFromVersion1End[] = {
    R"sql(INSERT INTO folderPaths (seriesId, pathId, path)
  SELECT seriesId, row_number() OVER (PARTITION BY seriesId ORDER BY path), path
  FROM (SELECT DISTINCT seriesId, path FROM folderStatesVersion1) AS old)sql",
    R"sql(INSERT INTO folderStates (seriesId, pathId, scanId, size, allocatedSize, files)
  SELECT old.seriesId, paths.pathId, old.scanId, old.size, old.allocatedSize, old.files
  FROM folderStatesVersion1 old JOIN folderPaths paths ON paths.seriesId = old.seriesId AND paths.path = old.path)sql",
    R"sql(UPDATE series SET pathCount =
  (SELECT count(*) FROM folderPaths WHERE folderPaths.seriesId = series.seriesId))sql",
    "DROP TABLE folderStatesVersion1",
    "UPDATE storeVersion SET version = 2",
};

static_assert(kHistoryStoreVersion == 2, "the upgrade above leads to the version this program writes");

// The advisory lock that keeps two first uses from creating the schema at once.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7104751893)";

constexpr std::size_t kCopyChunk = 1 << 18;

// Reads an integer column in the server's binary form, highest byte first, whatever its width. The
// two bytes ff fe give 0xfffe, whose top bit is set, so the bits above the lowest 16 are filled
// and the result is -2. Length 0, which libpq reports for a null, gives 0.
std::int64_t bigEndian(const char* bytes, int length) {
    std::uint64_t value = 0;
    for (int i = 0; i < length; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    // A shorter integer (int4, int2) is sign-extended.
    if (length < 8 && length > 0 && (static_cast<unsigned char>(bytes[0]) & 0x80))
        value |= ~std::uint64_t{0} << (8 * length);
    return static_cast<std::int64_t>(value);
}

// The first line of a libpq message, without its end.
std::string firstLine(const char* message) {
    std::string text = message ? message : "";
    const auto end = text.find('\n');
    if (end != std::string::npos) text.resize(end);
    return text;
}

void appendInt32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
}

// The rows' paths as a one-dimensional bytea[] in the server's binary form.
std::string byteaArray(const std::vector<FolderStateRow>& rows) {
    constexpr std::uint32_t kByteaType = 17;
    // Five four-byte fields come first, then a length and the bytes for each path. For the paths
    // a/ and bc/ that makes 20 + (4 + 2) + (4 + 3) = 33 bytes. Nothing needs escaping, as each
    // length says where its path ends.
    std::string array;
    appendInt32(array, 1);  // dimensions
    appendInt32(array, 0);  // no nulls
    appendInt32(array, kByteaType);
    appendInt32(array, static_cast<std::uint32_t>(rows.size()));
    appendInt32(array, 1);  // first index
    for (const FolderStateRow& row : rows) {
        appendInt32(array, static_cast<std::uint32_t>(row.path.size()));
        array += row.path;
    }
    return array;
}

// Appends a bytea value for COPY's text format. The four backslashes in the source are two in the
// output, which COPY reads as one, leaving the \x that starts bytea's hex form: a/ is sent as
// \\x612f. Hex also keeps a tab, newline or backslash in a path from being taken as a separator or
// escape. The unsigned casts keep bytes above 0x7f from giving a negative index.
void appendHex(std::string& out, std::string_view bytes) {
    static const char hex[] = "0123456789abcdef";
    out += "\\\\x";
    for (const char c : bytes) {
        out += hex[static_cast<unsigned char>(c) >> 4];
        out += hex[static_cast<unsigned char>(c) & 15];
    }
}

}  // namespace

// A result, cleared when it goes; columns read in binary.
class PostgresHistoryStore::Result {
public:
    explicit Result(PGresult* result) : result_(result, PQclear) {}
    int rows() const { return PQntuples(result_.get()); }
    bool isNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
    std::string bytes(int row, int column) const {
        return {PQgetvalue(result_.get(), row, column),
                static_cast<std::size_t>(PQgetlength(result_.get(), row, column))};
    }
    // A command that ran (with or without rows, or a COPY begun).
    bool ok() const {
        const ExecStatusType status = PQresultStatus(result_.get());
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_COPY_IN;
    }
    std::int64_t number(int row, int column) const {
        return bigEndian(PQgetvalue(result_.get(), row, column), PQgetlength(result_.get(), row, column));
    }

private:
    std::unique_ptr<PGresult, void (*)(PGresult*)> result_;
};

// Expects the columns path, scanId, size, allocatedSize and files in this order. A null size marks
// the folder as gone at that scan; writeRows stores the three figures as null together, so testing
// one is enough.
FolderStateRow PostgresHistoryStore::rowAt(const Result& rows, int i) {
    FolderStateRow row{rows.bytes(i, 0), rows.number(i, 1), std::nullopt};
    if (!rows.isNull(i, 2)) row.figures = FolderFigures{row.path, rows.number(i, 2), rows.number(i, 3), rows.number(i, 4)};
    return row;
}

bool isPostgresLocation(const std::string& location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

PostgresHistoryStore::PostgresHistoryStore(const std::string& url) : url_(url) {
    char* parseError = nullptr;
    // Parsing finds a password in either place a URL can carry it, before the host or as a
    // parameter. Only what the address itself says is returned, so a password set in the
    // environment is not refused here and stays usable.
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &parseError);
    if (!options) {
        const std::string reason = firstLine(parseError);
        PQfreemem(parseError);
        throw HistoryStoreError("cannot use the history store " + url + ": " + reason);
    }
    bool hasPassword = false;
    for (PQconninfoOption* option = options; option->keyword; ++option)
        if (std::strcmp(option->keyword, "password") == 0 && option->val && *option->val) hasPassword = true;
    PQconninfoFree(options);
    // The address is shown in messages and may sit in settings.ini.
    if (hasPassword)
        throw HistoryStoreError(
            "a password in the history store's address is refused: keep it in ~/.pgpass (or the file "
            "PGPASSFILE names)");
    url_ = url;

    // A timeout of ten seconds unless the address sets one; the address's
    // own values come after and win.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"10", "quarrion", url.c_str(), nullptr};
    // The last argument, expand_dbname, makes libpq read dbname as a whole connection URL; with 0
    // the URL would be taken for a database's name.
    conn_ = PQconnectdbParams(keywords, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        const std::string reason = conn_ ? firstLine(PQerrorMessage(conn_)) : "out of memory";
        PQfinish(conn_);
        conn_ = nullptr;
        throw HistoryStoreError("cannot reach the history store " + url_ + ": " + reason);
    }
    // By default libpq prints notices and warnings to stderr. This drops them, such as the warning
    // for a ROLLBACK with no transaction open, which readRows can cause when its sink throws.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    createSchema();
}

PostgresHistoryStore::~PostgresHistoryStore() { PQfinish(conn_); }

// Always throws. The text is the connection's latest error, so call it before another command on
// conn_, such as the ROLLBACK, can replace that.
void PostgresHistoryStore::fail(const std::string& what) const {
    throw HistoryStoreError("the history store " + url_ + " failed " + what + ": " + firstLine(PQerrorMessage(conn_)));
}

// Runs one statement and returns its result, or throws with what as the middle of the message. The
// null type list leaves the server to infer parameter types from the statement, hence casts such
// as $2::bigint. The final 1 asks for every column in binary, which Result's number relies on.
PostgresHistoryStore::Result PostgresHistoryStore::run(const char* sql, const std::vector<Param>& params,
                                                      const char* what) {
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const Param& param : params) {
        values.push_back(param.null ? nullptr : param.bytes.data());
        lengths.push_back(static_cast<int>(param.bytes.size()));
        formats.push_back(param.binary ? 1 : 0);
    }
    Result result(PQexecParams(conn_, sql, static_cast<int>(params.size()), nullptr, values.data(), lengths.data(),
                               formats.data(), 1));
    if (!result.ok()) fail(what);
    return result;
}

// One transaction covers looking, creating and upgrading, and PostgreSQL rolls back table changes
// too, so a failure halfway leaves the store as it was. The lock comes before the look: a second
// program waits there, then sees the tables the first one committed instead of creating them
// again.
void PostgresHistoryStore::createSchema() {
    run("BEGIN", {}, "to begin");
    try {
        run(kSchemaLock, {}, "to lock its schema");
        const auto runAll = [&](const auto& statements, const char* what) {
            for (const char* statement : statements) run(statement, {}, what);
        };
        const bool hasSchema = !run("SELECT to_regclass('storeVersion')", {}, "to look for its tables").isNull(0, 0);
        if (!hasSchema) {
            runAll(kSchemaStatements, "to create its tables");
            runAll(kFolderTables, "to create its tables");
            run("INSERT INTO storeVersion (version) VALUES ($1)", {numberParam(kHistoryStoreVersion)},
                "to write its schema version");
        } else {
            const Result version = run("SELECT coalesce(max(version), 0) FROM storeVersion", {},
                                       "to read its schema version");
            if (version.number(0, 0) > kHistoryStoreVersion)
                throw HistoryStoreError("the history store " + url_ + " has schema version " +
                                        std::to_string(version.number(0, 0)) + ", newer than this program's " +
                                        std::to_string(kHistoryStoreVersion) + ": update Quarrion to use it");
            if (version.number(0, 0) < 1)
                throw HistoryStoreError("the history store " + url_ + " has no schema version: it is not one");
            if (version.number(0, 0) == 1) {
                // The old table and its key index must give up their names first, because
                // kFolderTables creates a table and an index with the same names.
                runAll(kUpgradeFromVersion1Start, "to upgrade its tables");
                runAll(kFolderTables, "to upgrade its tables");
                runAll(kUpgradeFromVersion1End, "to upgrade its tables");
            }
        }
        run("COMMIT", {}, "to commit its schema");
    } catch (...) {
        rollbackWrite();
        throw;
    }
}

void PostgresHistoryStore::beginWrite() {
    // 0 stands for no series, so the shortcut writeRows takes for a series without paths does not
    // carry over from an earlier transaction.
    freshSeries_ = 0;
    run("BEGIN", {}, "to begin");
}

void PostgresHistoryStore::commitWrite() { run("COMMIT", {}, "to commit"); }

// Uses PQexec directly because run throws and this must not. The outcome is ignored: if the
// connection is lost, the server rolls the transaction back by itself.
void PostgresHistoryStore::rollbackWrite() noexcept { PQclear(PQexec(conn_, "ROLLBACK")); }

// ON CONFLICT DO NOTHING yields no id for a series that exists, so a second statement reads it in
// both cases. FOR UPDATE then holds the row until the transaction ends: another writer of the
// series waits here, and so reads pathCount only after this one has raised it.
std::int64_t PostgresHistoryStore::lockSeries(const std::string& host, const std::string& folder) {
    const std::vector<Param> key = {bytesParam(host), bytesParam(folder)};
    run("INSERT INTO series (host, folder) VALUES ($1, $2) ON CONFLICT DO NOTHING", key, "to add a series");
    const Result series = run("SELECT seriesId FROM series WHERE host = $1 AND folder = $2 FOR UPDATE", key,
                              "to lock a series");
    return series.number(0, 0);
}

std::int64_t PostgresHistoryStore::insertScan(std::int64_t seriesId, const ScanSummary& scan) {
    const Result id = run(
        "INSERT INTO scans (seriesId, startTime, endTime, entries, diskUsage) VALUES ($1, $2, $3, $4, $5) "
        "RETURNING scanId",
        {numberParam(seriesId), numberParam(scan.startTime), numberParam(scan.endTime), numberParam(scan.entries),
         Param{scan.diskUsage ? "true" : "false", false, false}},
        "to add a scan");
    return id.number(0, 0);
}

void PostgresHistoryStore::finishScan(std::int64_t scanId, const ScanSummary& scan) {
    run("UPDATE scans SET endTime = $1, entries = $2, diskUsage = $3 WHERE scanId = $4",
        {numberParam(scan.endTime), numberParam(scan.entries), Param{scan.diskUsage ? "true" : "false", false, false},
         numberParam(scanId)},
        "to finish a scan");
}

// Sends count rows through the COPY statement sql. The line callback appends row i's fields to the
// buffer without the newline, which is added here. The connection takes no other command until the
// COPY has ended, so the callback must not query the store.
void PostgresHistoryStore::copyIn(const char* sql, std::size_t count,
                                  const std::function<void(std::size_t, std::string&)>& line) {
    const Result copy = run(sql, {}, "to start copying folders");
    std::string chunk;
    const auto send = [&] {
        if (PQputCopyData(conn_, chunk.data(), static_cast<int>(chunk.size())) != 1) fail("to copy folders");
        chunk.clear();
    };
    for (std::size_t i = 0; i < count; ++i) {
        line(i, chunk);
        chunk += '\n';
        if (chunk.size() >= kCopyChunk) send();
    }
    if (!chunk.empty()) send();
    // This only tells the server that the data is complete; a duplicate key or a bad value shows
    // in the result read next. Results are then read until null, which is how libpq marks the
    // command as finished.
    if (PQputCopyEnd(conn_, nullptr) != 1) fail("to end copying folders");
    Result end(PQgetResult(conn_));
    const bool ok = end.ok();
    while (PGresult* more = PQgetResult(conn_)) PQclear(more);
    if (!ok) fail("to copy folders");
}

// Writes the rows with COPY, after numbering the paths the series does not have yet. Needs a
// transaction holding the lock of lockSeries, since the numbers continue from the pathCount read
// here. A new path must occur once in rows: twice, it would get two numbers, and the key of
// folderPaths would refuse the copy.
void PostgresHistoryStore::writeRows(std::int64_t seriesId, const std::vector<FolderStateRow>& rows) {
    if (rows.empty()) return;
    const Param series = numberParam(seriesId);
    std::int64_t pathCount =
        run("SELECT pathCount FROM series WHERE seriesId = $1", {series}, "to read a series").number(0, 0);
    // The numbers of the paths the series already has, then new numbers for
    // the others. A series that had no paths when this transaction began
    // writing it holds only paths of earlier writes of this recording, which
    // are not these: none is looked up.
    if (pathCount == 0) freshSeries_ = seriesId;
    std::unordered_map<std::string, std::int64_t> known;
    if (freshSeries_ != seriesId) {
        const Result found = run("SELECT path, pathId FROM folderPaths WHERE seriesId = $1 AND path = ANY($2::bytea[])",
                                 {series, Param{byteaArray(rows), true, false}}, "to look up folders");
        for (int i = 0; i < found.rows(); ++i) known.emplace(found.bytes(i, 0), found.number(i, 1));
    }
    std::vector<std::int64_t> pathIds(rows.size());
    std::vector<std::size_t> added;
    // With pathCount 5 and rows for c/ (known as 3), x/ and y/ (both new), pathIds becomes 3, 6,
    // 7, added holds the indexes 1 and 2, and pathCount ends at 7, which is stored below for the
    // next batch.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto it = known.find(rows[i].path);
        if (it != known.end()) {
            pathIds[i] = it->second;
        } else {
            pathIds[i] = ++pathCount;
            added.push_back(i);
        }
    }
    // COPY's text format: tab-separated fields, \N for null, bytea as hex.
    const std::string seriesField = std::to_string(seriesId) + '\t';
    if (!added.empty()) {
        copyIn("COPY folderPaths (seriesId, pathId, path) FROM STDIN", added.size(), [&](std::size_t i, std::string& line) {
            line += seriesField;
            line += std::to_string(pathIds[added[i]]);
            line += '\t';
            appendHex(line, rows[added[i]].path);
        });
        run("UPDATE series SET pathCount = $2 WHERE seriesId = $1", {series, numberParam(pathCount)},
            "to number folders");
    }
    copyIn("COPY folderStates (seriesId, pathId, scanId, size, allocatedSize, files) FROM STDIN", rows.size(),
           [&](std::size_t i, std::string& line) {
               const FolderStateRow& row = rows[i];
               line += seriesField;
               line += std::to_string(pathIds[i]);
               line += '\t';
               line += std::to_string(row.scanId);
               if (row.figures) {
                   for (const std::int64_t value : {row.figures->size, row.figures->allocatedSize, row.figures->files}) {
                       line += '\t';
                       line += std::to_string(value);
                   }
               } else {
                   line += "\t\\N\t\\N\t\\N";
               }
           });
}

// Reads the rows by path number and only then puts them in path order: new numbers follow the
// order in which paths arrive, so they say nothing about path order. The rows are all held in
// memory, and sink is called once the reading is finished.
void PostgresHistoryStore::readRows(std::int64_t seriesId, const std::string& fromPath, const std::string& toPath,
                                    std::int64_t lastScanId, const std::function<void(FolderStateRow&&)>& sink) {
    const Param series = numberParam(seriesId);
    // A transaction already under way is joined: BEGIN does not nest, and a COMMIT here would end
    // the caller's transaction early.
    const bool inTransaction = PQtransactionStatus(conn_) == PQTRANS_INTRANS;
    // Outside a recording, one snapshot for the paths and their rows, so a
    // recording committed between the two reads is in both or in neither.
    if (!inTransaction) run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", {}, "to begin");
    try {
        // The paths of the range in path order; each path's number leads to
        // its place in that order.
        std::vector<Param> range = {series, bytesParam(fromPath)};
        std::string pathsQuery = "SELECT pathId, path FROM folderPaths WHERE seriesId = $1 AND path >= $2";
        if (!toPath.empty()) {
            range.push_back(bytesParam(toPath));
            pathsQuery += " AND path < $3";
        }
        // Bytea compares byte by byte, so this is the path order the interface promises, whatever
        // the database's collation.
        const Result paths = run((pathsQuery + " ORDER BY path").c_str(), range, "to read folders");
        const std::int64_t pathCount =
            run("SELECT pathCount FROM series WHERE seriesId = $1", {series}, "to read a series").number(0, 0);
        // Indexed by path number, with slot 0 unused as numbers start at 1; -1 marks a path
        // outside the range. Deleting paths does not lower pathCount, so it bounds the numbers
        // even after a pruning.
        std::vector<std::int32_t> placeOf(static_cast<std::size_t>(pathCount) + 1, -1);
        for (int i = 0; i < paths.rows(); ++i) {
            const std::int64_t pathId = paths.number(i, 0);
            if (pathId > 0 && pathId <= pathCount) placeOf[static_cast<std::size_t>(pathId)] = i;
        }
        // The rows: of the whole series when the range holds most of its
        // paths (one walk of its key range), else of the range's paths alone.
        std::vector<Param> params = {series, numberParam(lastScanId)};
        // The cursor hands the rows over in batches, so libpq does not hold the whole result at
        // once. It lives only inside a transaction.
        std::string rowsQuery = "DECLARE folderRows NO SCROLL CURSOR FOR ";
        // With pathCount 1000, a range of 500 paths or more reads the whole series and the loop
        // below drops what lies outside; 499 paths take the join.
        if (static_cast<std::int64_t>(paths.rows()) * 2 >= pathCount) {
            rowsQuery += "SELECT pathId, scanId, size, allocatedSize, files FROM folderStates "
                         "WHERE seriesId = $1 AND scanId <= $2::bigint";
        } else {
            params.insert(params.end(), range.begin() + 1, range.end());
            rowsQuery += "SELECT states.pathId, states.scanId, states.size, states.allocatedSize, states.files "
                         "FROM folderStates states JOIN folderPaths paths "
                         "ON paths.seriesId = states.seriesId AND paths.pathId = states.pathId "
                         "WHERE states.seriesId = $1 AND states.scanId <= $2::bigint AND paths.seriesId = $1 "
                         "AND paths.path >= $3";
            if (!toPath.empty()) rowsQuery += " AND paths.path < $4";
        }
        run(rowsQuery.c_str(), params, "to read folders");
        struct Row {
            std::int32_t place;
            bool gone;
            std::int64_t scanId, size, allocatedSize, files;
        };
        std::vector<Row> rows;
        for (;;) {
            const Result batch = run("FETCH 20000 FROM folderRows", {}, "to read folders");
            for (int i = 0; i < batch.rows(); ++i) {
                const std::int64_t pathId = batch.number(i, 0);
                if (pathId <= 0 || pathId > pathCount || placeOf[static_cast<std::size_t>(pathId)] < 0) continue;
                const bool gone = batch.isNull(i, 2);
                rows.push_back({placeOf[static_cast<std::size_t>(pathId)], gone, batch.number(i, 1),
                                gone ? 0 : batch.number(i, 2), gone ? 0 : batch.number(i, 3),
                                gone ? 0 : batch.number(i, 4)});
            }
            if (batch.rows() == 0) break;
        }
        // Inside a caller's transaction the cursor would otherwise stay open, and the next
        // readRows could not declare the same name.
        run("CLOSE folderRows", {}, "to read folders");
        if (!inTransaction) run("COMMIT", {}, "to end reading");
        std::sort(rows.begin(), rows.end(),
                  [](const Row& a, const Row& b) { return a.place != b.place ? a.place < b.place : a.scanId < b.scanId; });
        // The paths come from the first result, kept until here, so a Row needs only its place. If
        // this method opened the transaction, it has ended by now, and sink finds none open.
        for (const Row& row : rows) {
            FolderStateRow state{paths.bytes(row.place, 1), row.scanId, std::nullopt};
            if (!row.gone) state.figures = FolderFigures{state.path, row.size, row.allocatedSize, row.files};
            sink(std::move(state));
        }
    } catch (...) {
        if (!inTransaction) rollbackWrite();
        throw;
    }
}

std::vector<FolderStateRow> PostgresHistoryStore::rowsOfPath(std::int64_t seriesId, const std::string& path) {
    const Result rows = run(
        "SELECT paths.path, states.scanId, states.size, states.allocatedSize, states.files "
        "FROM folderPaths paths JOIN folderStates states "
        "ON states.seriesId = paths.seriesId AND states.pathId = paths.pathId "
        "WHERE paths.seriesId = $1 AND paths.path = $2 ORDER BY states.scanId",
        {numberParam(seriesId), bytesParam(path)}, "to read a folder");
    std::vector<FolderStateRow> list;
    for (int i = 0; i < rows.rows(); ++i) list.push_back(rowAt(rows, i));
    return list;
}

// Scan ids grow as scans are recorded, which makes the order by scanId oldest first. The flag is
// cast to an integer so that it is read like the columns beside it.
std::vector<RecordedScan> PostgresHistoryStore::scansOf(const std::string& host) {
    const Result rows = run(
        "SELECT scanId, seriesId, host, folder, startTime, endTime, entries, diskUsage::int4 "
        "FROM scans JOIN series USING (seriesId) WHERE $1 = ''::bytea OR host = $1 ORDER BY scanId",
        {bytesParam(host)}, "to list its scans");
    std::vector<RecordedScan> list;
    for (int i = 0; i < rows.rows(); ++i)
        list.push_back({rows.number(i, 0), rows.number(i, 1),
                        ScanSummary{rows.bytes(i, 2), rows.bytes(i, 3), rows.number(i, 4), rows.number(i, 5),
                                    rows.number(i, 6), rows.number(i, 7) != 0}});
    return list;
}

// Leaves folderPaths alone: deleteScansBefore clears the paths without rows, so it has to run
// after this. The ::bigint matters because scanId is an integer column here: a bare $2 would be
// inferred as one and refuse a larger bound.
void PostgresHistoryStore::deleteRowsUpTo(std::int64_t seriesId, std::int64_t lastScanId) {
    run("DELETE FROM folderStates WHERE seriesId = $1 AND scanId <= $2::bigint",
        {numberParam(seriesId), numberParam(lastScanId)}, "to remove folders");
}

// With 0 the series goes altogether, but its rows in folderStates are not touched here, so
// deleteRowsUpTo must have removed them before.
void PostgresHistoryStore::deleteScansBefore(std::int64_t seriesId, std::int64_t firstKeptScan) {
    if (firstKeptScan == 0) {
        // Scans reference their series, so they have to go before it.
        run("DELETE FROM scans WHERE seriesId = $1", {numberParam(seriesId)}, "to remove scans");
        run("DELETE FROM folderPaths WHERE seriesId = $1", {numberParam(seriesId)}, "to remove folders");
        run("DELETE FROM series WHERE seriesId = $1", {numberParam(seriesId)}, "to remove a series");
    } else {
        run("DELETE FROM scans WHERE seriesId = $1 AND scanId < $2", {numberParam(seriesId), numberParam(firstKeptScan)},
            "to remove scans");
        // The paths that no row names any more.
        run("DELETE FROM folderPaths paths WHERE seriesId = $1 AND NOT EXISTS (SELECT 1 FROM folderStates states "
            "WHERE states.seriesId = $1 AND states.pathId = paths.pathId)",
            {numberParam(seriesId)}, "to remove folders");
    }
}

}  // namespace quarrion
