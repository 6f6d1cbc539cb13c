#include "store/postgres_history_store.h"

#include <libpq-fe.h>

#include <cstring>
#include <memory>

namespace quarrion {
namespace {

// Every table the store uses: those of the SQLite store, with paths as bytea.
const char* const kSchemaStatements[] = {
    "CREATE TABLE IF NOT EXISTS storeVersion (version integer NOT NULL)",
    R"sql(CREATE TABLE IF NOT EXISTS series (
  seriesId bigserial PRIMARY KEY,
  host     bytea NOT NULL,
  folder   bytea NOT NULL,
  UNIQUE (host, folder)
))sql",
    R"sql(CREATE TABLE IF NOT EXISTS scans (
  scanId    bigserial PRIMARY KEY,
  seriesId  bigint NOT NULL REFERENCES series,
  startTime bigint NOT NULL,
  endTime   bigint NOT NULL,
  entries   bigint NOT NULL,
  diskUsage boolean NOT NULL
))sql",
    "CREATE INDEX IF NOT EXISTS scans_series ON scans (seriesId, scanId)",
    R"sql(CREATE TABLE IF NOT EXISTS folderStates (
  seriesId      bigint NOT NULL,
  path          bytea NOT NULL,
  scanId        bigint NOT NULL,
  size          bigint,
  allocatedSize bigint,
  files         bigint,
  PRIMARY KEY (seriesId, path, scanId)
))sql",
};

// The advisory lock that keeps two first uses from creating the schema at once.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7104751893)";

constexpr std::size_t kCopyChunk = 1 << 18;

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
    conn_ = PQconnectdbParams(keywords, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        const std::string reason = conn_ ? firstLine(PQerrorMessage(conn_)) : "out of memory";
        PQfinish(conn_);
        conn_ = nullptr;
        throw HistoryStoreError("cannot reach the history store " + url_ + ": " + reason);
    }
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    createSchema();
}

PostgresHistoryStore::~PostgresHistoryStore() { PQfinish(conn_); }

void PostgresHistoryStore::fail(const std::string& what) const {
    throw HistoryStoreError("the history store " + url_ + " failed " + what + ": " + firstLine(PQerrorMessage(conn_)));
}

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

void PostgresHistoryStore::createSchema() {
    run("BEGIN", {}, "to begin");
    try {
        run(kSchemaLock, {}, "to lock its schema");
        for (const char* statement : kSchemaStatements) run(statement, {}, "to create its tables");
        const Result version = run("SELECT max(version) FROM storeVersion", {}, "to read its schema version");
        if (version.isNull(0, 0)) {
            run("INSERT INTO storeVersion (version) VALUES ($1)", {numberParam(kHistoryStoreVersion)},
                "to write its schema version");
        } else if (version.number(0, 0) > kHistoryStoreVersion) {
            throw HistoryStoreError("the history store " + url_ + " has schema version " +
                                    std::to_string(version.number(0, 0)) + ", newer than this program's " +
                                    std::to_string(kHistoryStoreVersion) + ": update Quarrion to use it");
        }
        run("COMMIT", {}, "to commit its schema");
    } catch (...) {
        rollbackWrite();
        throw;
    }
}

void PostgresHistoryStore::beginWrite() { run("BEGIN", {}, "to begin"); }

void PostgresHistoryStore::commitWrite() { run("COMMIT", {}, "to commit"); }

void PostgresHistoryStore::rollbackWrite() noexcept { PQclear(PQexec(conn_, "ROLLBACK")); }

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

void PostgresHistoryStore::writeRows(std::int64_t seriesId, const std::vector<FolderStateRow>& rows) {
    if (rows.empty()) return;
    const Result copy = run("COPY folderStates (seriesId, path, scanId, size, allocatedSize, files) FROM STDIN", {},
                            "to start copying folders");
    // COPY's text format: tab-separated fields, \N for null, bytea as hex.
    const std::string series = std::to_string(seriesId);
    std::string chunk;
    const auto send = [&] {
        if (PQputCopyData(conn_, chunk.data(), static_cast<int>(chunk.size())) != 1) fail("to copy folders");
        chunk.clear();
    };
    for (const FolderStateRow& row : rows) {
        chunk += series;
        chunk += '\t';
        appendHex(chunk, row.path);
        chunk += '\t';
        chunk += std::to_string(row.scanId);
        if (row.figures) {
            for (const std::int64_t value : {row.figures->size, row.figures->allocatedSize, row.figures->files}) {
                chunk += '\t';
                chunk += std::to_string(value);
            }
        } else {
            chunk += "\t\\N\t\\N\t\\N";
        }
        chunk += '\n';
        if (chunk.size() >= kCopyChunk) send();
    }
    if (!chunk.empty()) send();
    if (PQputCopyEnd(conn_, nullptr) != 1) fail("to end copying folders");
    Result end(PQgetResult(conn_));
    const bool ok = end.ok();
    while (PGresult* more = PQgetResult(conn_)) PQclear(more);
    if (!ok) fail("to copy folders");
}

void PostgresHistoryStore::readRows(std::int64_t seriesId, const std::string& fromPath, const std::string& toPath,
                                    std::int64_t lastScanId, const std::function<void(FolderStateRow&&)>& sink) {
    // A range of one series in the primary key's order; read through a
    // cursor in batches, so a big series is never held whole.
    std::vector<Param> params = {numberParam(seriesId), bytesParam(fromPath), numberParam(lastScanId)};
    if (!toPath.empty()) params.push_back(bytesParam(toPath));
    const bool inTransaction = PQtransactionStatus(conn_) == PQTRANS_INTRANS;
    if (!inTransaction) run("BEGIN", {}, "to begin");
    try {
        run(toPath.empty() ? "DECLARE folderRows NO SCROLL CURSOR FOR "
                             "SELECT path, scanId, size, allocatedSize, files FROM folderStates "
                             "WHERE seriesId = $1 AND path >= $2 AND scanId <= $3 ORDER BY seriesId, path, scanId"
                           : "DECLARE folderRows NO SCROLL CURSOR FOR "
                             "SELECT path, scanId, size, allocatedSize, files FROM folderStates "
                             "WHERE seriesId = $1 AND path >= $2 AND scanId <= $3 AND path < $4 "
                             "ORDER BY seriesId, path, scanId",
            params, "to read folders");
        for (;;) {
            const Result batch = run("FETCH 20000 FROM folderRows", {}, "to read folders");
            for (int i = 0; i < batch.rows(); ++i) sink(rowAt(batch, i));
            if (batch.rows() == 0) break;
        }
        run("CLOSE folderRows", {}, "to read folders");
        if (!inTransaction) run("COMMIT", {}, "to end reading");
    } catch (...) {
        if (!inTransaction) rollbackWrite();
        throw;
    }
}

std::vector<FolderStateRow> PostgresHistoryStore::rowsOfPath(std::int64_t seriesId, const std::string& path) {
    const Result rows = run(
        "SELECT path, scanId, size, allocatedSize, files FROM folderStates WHERE seriesId = $1 AND path = $2 "
        "ORDER BY scanId",
        {numberParam(seriesId), bytesParam(path)}, "to read a folder");
    std::vector<FolderStateRow> list;
    for (int i = 0; i < rows.rows(); ++i) list.push_back(rowAt(rows, i));
    return list;
}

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

void PostgresHistoryStore::deleteRowsUpTo(std::int64_t seriesId, std::int64_t lastScanId) {
    run("DELETE FROM folderStates WHERE seriesId = $1 AND scanId <= $2",
        {numberParam(seriesId), numberParam(lastScanId)}, "to remove folders");
}

void PostgresHistoryStore::deleteScansBefore(std::int64_t seriesId, std::int64_t firstKeptScan) {
    if (firstKeptScan == 0) {
        run("DELETE FROM scans WHERE seriesId = $1", {numberParam(seriesId)}, "to remove scans");
        run("DELETE FROM series WHERE seriesId = $1", {numberParam(seriesId)}, "to remove a series");
    } else {
        run("DELETE FROM scans WHERE seriesId = $1 AND scanId < $2", {numberParam(seriesId), numberParam(firstKeptScan)},
            "to remove scans");
    }
}

}  // namespace quarrion
