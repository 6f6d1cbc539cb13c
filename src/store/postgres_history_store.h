#pragma once
// The history store on a PostgreSQL server, through libpq: one store that
// any number of hosts record into at once.
//
// The address is libpq's URL (postgresql://host/db, or postgres://) and its
// credentials are libpq's own: ~/.pgpass, PGPASSFILE, the PG* variables or
// the server's authentication. An address holding a password is refused.
// The schema (the tables of the SQLite store, paths as bytea so that any
// file name is kept byte-exact) is created on first use under an advisory
// lock, with its version in storeVersion; an older one is upgraded there,
// in the same transaction. Each recording is one transaction;
// recorders of the same series wait for each other on its row (FOR UPDATE),
// others run side by side. The folder rows go in by COPY.

#include "store/history_store.h"

#include <string>
#include <string_view>

struct pg_conn;

namespace quarrion {

class PostgresHistoryStore final : public HistoryStore {
public:
    // Connects to the server at url and creates the schema when it has
    // none, or upgrades an older one. Throws HistoryStoreError in one line: an address with a
    // password, a server that cannot be reached or refuses the login, a
    // schema newer than this program's.
    explicit PostgresHistoryStore(const std::string& url);
    ~PostgresHistoryStore() override;
    PostgresHistoryStore(const PostgresHistoryStore&) = delete;
    PostgresHistoryStore& operator=(const PostgresHistoryStore&) = delete;

    std::string location() const override { return url_; }

protected:
    void beginWrite() override;
    void commitWrite() override;
    void rollbackWrite() noexcept override;
    std::int64_t lockSeries(const std::string& host, const std::string& folder) override;
    std::int64_t insertScan(std::int64_t seriesId, const ScanSummary& scan) override;
    void finishScan(std::int64_t scanId, const ScanSummary& scan) override;
    void writeRows(std::int64_t seriesId, const std::vector<FolderStateRow>& rows) override;
    void readRows(std::int64_t seriesId, const std::string& fromPath, const std::string& toPath,
                  std::int64_t lastScanId, const std::function<void(FolderStateRow&&)>& sink) override;
    std::vector<FolderStateRow> rowsOfPath(std::int64_t seriesId, const std::string& path) override;
    std::vector<RecordedScan> scansOf(const std::string& host) override;
    void deleteRowsUpTo(std::int64_t seriesId, std::int64_t lastScanId) override;
    void deleteScansBefore(std::int64_t seriesId, std::int64_t firstKeptScan) override;

private:
    class Result;
    // One parameter: bytes sent in binary (bytea), a number sent as its
    // decimal text, or null.
    struct Param {
        std::string bytes;
        bool binary = false;
        bool null = false;
    };
    static Param bytesParam(std::string_view bytes) { return {std::string(bytes), true, false}; }
    static Param numberParam(std::int64_t value) { return {std::to_string(value), false, false}; }
    // Runs sql with params, every result column in binary. Throws
    // HistoryStoreError naming the store and what failed.
    Result run(const char* sql, const std::vector<Param>& params, const char* what);
    // Row i of a result of path, scanId, size, allocatedSize, files.
    static FolderStateRow rowAt(const Result& rows, int i);
    // Copies count rows in by sql (a COPY ... FROM STDIN), line(i, out)
    // appending row i's fields in COPY's text format.
    void copyIn(const char* sql, std::size_t count, const std::function<void(std::size_t, std::string&)>& line);
    void createSchema();
    [[noreturn]] void fail(const std::string& what) const;

    std::string url_;
    pg_conn* conn_ = nullptr;
    // The series this write transaction found without paths (0: none), so
    // that the paths it adds need no looking up (paths are unique within a
    // recording).
    std::int64_t freshSeries_ = 0;
};

// Whether location names a PostgreSQL store (postgresql:// or postgres://).
bool isPostgresLocation(const std::string& location);

}  // namespace quarrion
