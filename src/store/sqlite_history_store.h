#pragma once
// The history store in an SQLite file (by default history.db in the home
// folder): one host's history, or any whose processes share the file.
//
// Tables: storeVersion (the schema version, one row), series (one per host
// and scanned folder), scans, folderPaths (each folder path of a series once,
// numbered; keyed by series and path, so the paths below a folder are a range)
// and folderStates (a series' folder rows keyed by series, path number and
// scan, so a folder's rows are a range). Recorders wait for each other (each
// recording is one immediate transaction; a busy file is waited for up to a
// minute). A store of schema version 1 is upgraded when opened.

#include "store/database.h"
#include "store/history_store.h"

#include <string>

namespace quarrion {

class SqliteHistoryStore final : public HistoryStore {
public:
    // Opens the store file at path. When create is set, a missing file is
    // made, private to the user (0600) and never through a symbolic link,
    // and the schema is created; otherwise a missing file raises. A file of
    // an older schema is upgraded (one transaction: all or nothing); one
    // whose schema is newer than this program's is refused. Throws
    // HistoryStoreError with the reason in one line.
    SqliteHistoryStore(const std::string& path, bool create);

    std::string location() const override { return path_; }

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
    // Runs work; an engine failure becomes a HistoryStoreError naming the file.
    template <typename Work>
    auto guarded(Work&& work);

    std::string path_;
    Database db_;
};

}  // namespace quarrion
