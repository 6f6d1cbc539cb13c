#pragma once
// The history store: every completed scan remembered, with the figures of
// every folder it held, so that a folder's size at any recorded scan and the
// growth below a folder between two scans stay answerable.
//
// Scans are grouped in series: the scans of one folder on one host. Within a
// series a folder's figures are stored only at the scans where they differ
// from the series' previous scan (a folder that went is stored once as a row
// without figures), so an unchanged rescan stores its scan row alone. A
// folder's figures at scan S are its latest row at or before S in S's series.
//
// HistoryStore holds that logic once; a backend (SQLite file, PostgreSQL
// server) provides the storage primitives below. Paths are bytes, compared
// exactly; folder paths end in "/".

#include "platform/errors.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quarrion {

// A store that cannot be opened, refuses the login, holds a newer schema or
// fails a statement; what() says so in one line for the user.
class HistoryStoreError : public AppError {
public:
    explicit HistoryStoreError(const std::string& reason) : AppError(kErrDatabase, reason) {}
};

// The schema version this program writes and reads. A store with a higher
// version is refused (never changed); a lower one is upgraded when it is
// opened, in one transaction. Version 2 stores each series' folder paths
// once, its state rows keyed by numbers; version 1 held the path in every row.
constexpr int kHistoryStoreVersion = 2;

// One folder's figures in one scan.
struct FolderFigures {
    std::string path;              // complete folder path ending in "/"
    std::int64_t size = 0;         // bytes, apparent
    std::int64_t allocatedSize = 0;  // bytes on disk (0 when not recorded)
    std::int64_t files = 0;        // files at any depth below it
    bool operator==(const FolderFigures&) const = default;
};

// What a scan was, as recorded.
struct ScanSummary {
    std::string host;
    std::string folder;            // the scanned folder, ending in "/"
    std::int64_t startTime = 0;    // Unix seconds
    std::int64_t endTime = 0;      // Unix seconds
    std::int64_t entries = 0;      // rows of the scan (files and folders)
    bool diskUsage = false;        // whether allocatedSize was recorded
};

struct RecordedScan {
    std::int64_t id = 0;           // grows with every scan recorded into the store
    std::int64_t seriesId = 0;
    ScanSummary summary;
};

// A stored row of a series: a folder's figures from scanId on, or (no
// figures) the folder gone at scanId.
struct FolderStateRow {
    std::string path;
    std::int64_t scanId = 0;
    std::optional<FolderFigures> figures;
};

// One recorded scan of a folder, for `history`.
struct FolderHistoryPoint {
    RecordedScan scan;
    std::optional<FolderFigures> figures;  // none: the folder was not there
};

// A folder in two recorded scans (growth). No before: new; no after: removed.
struct FolderGrowth {
    std::string path;
    std::optional<std::int64_t> before, after;
    std::int64_t change() const { return after.value_or(0) - before.value_or(0); }
};

// A scanned folder of a host, with its newest scan.
struct HostFolder {
    std::string host;
    std::string folder;
    std::int64_t scans = 0;
    std::int64_t lastScanTime = 0;  // end time of the newest scan
};

class HistoryStore {
public:
    virtual ~HistoryStore() = default;

    // Where the store is, for messages (a file path, or the URL without any
    // password).
    virtual std::string location() const = 0;

    class Recording;

    // Records a completed scan and its folders (any order; paths unique)
    // in one transaction: the scan row and the rows of the folders whose
    // figures differ from the series' previous scan, new ones, and a row
    // for every folder that went. Nothing is recorded when it fails.
    // Returns the new scan's id. Throws HistoryStoreError.
    std::int64_t record(const ScanSummary& scan, const std::vector<FolderFigures>& folders);

    // The figures of every folder at or below folderKey at a recorded scan,
    // in path order. Throws HistoryStoreError.
    std::vector<FolderFigures> foldersAt(const RecordedScan& scan, const std::string& folderKey);

    // Every recorded scan of host whose folder is folderKey or holds it,
    // oldest first, with folderKey's figures at it. Throws HistoryStoreError.
    std::vector<FolderHistoryPoint> history(const std::string& host, const std::string& folderKey);

    // The recorded scans of host that hold folderKey (its folder is
    // folderKey or above it), oldest first. Throws HistoryStoreError.
    std::vector<RecordedScan> scansHolding(const std::string& host, const std::string& folderKey);

    // The folders at or below folderKey in the scans before and after,
    // largest growth first (then path in byte order), the measure's size
    // (allocatedSize when allocated is set). Throws HistoryStoreError.
    std::vector<FolderGrowth> growth(const RecordedScan& before, const RecordedScan& after,
                                     const std::string& folderKey, bool allocated = false);

    // The hosts and scanned folders, by host then folder (bytes). Throws
    // HistoryStoreError.
    std::vector<HostFolder> hosts();

    // Thins the store: of each series keeps the newest keepNewest scans (when
    // given) and drops the scans that ended before endedBefore (when given);
    // the figures of the scans kept stay as they were. Returns the number of
    // scans removed. Throws HistoryStoreError.
    std::int64_t prune(std::optional<std::int64_t> keepNewest, std::optional<std::int64_t> endedBefore);

protected:
    // The backend's primitives. Each throws HistoryStoreError.

    // One transaction around a recording or a pruning; a series may be
    // written by one transaction at a time (lockSeries).
    virtual void beginWrite() = 0;
    virtual void commitWrite() = 0;
    virtual void rollbackWrite() noexcept = 0;
    // The series of host and folder (created when missing), locked against
    // other writers until the transaction ends.
    virtual std::int64_t lockSeries(const std::string& host, const std::string& folder) = 0;
    virtual std::int64_t insertScan(std::int64_t seriesId, const ScanSummary& scan) = 0;
    // Gives a scan inserted in this transaction its end time, entries and
    // disk usage flag from scan.
    virtual void finishScan(std::int64_t scanId, const ScanSummary& scan) = 0;
    // Stores rows of a series (new ones, or replacing rows of the same path
    // and scan).
    virtual void writeRows(std::int64_t seriesId, const std::vector<FolderStateRow>& rows) = 0;
    // The rows of a series with a path in [fromPath, toPath) (toPath empty:
    // no end) and scanId <= lastScanId, in path then scan order.
    virtual void readRows(std::int64_t seriesId, const std::string& fromPath, const std::string& toPath,
                          std::int64_t lastScanId, const std::function<void(FolderStateRow&&)>& sink) = 0;
    // The rows of one path in a series, in scan order.
    virtual std::vector<FolderStateRow> rowsOfPath(std::int64_t seriesId, const std::string& path) = 0;
    // Every recorded scan of host, oldest first (all hosts when host is empty).
    virtual std::vector<RecordedScan> scansOf(const std::string& host) = 0;
    // Removes a series' rows with scanId <= lastScanId, and its scans before
    // firstKeptScan (0: all of its scans, and the series) with whatever of
    // its own no row needs any more.
    virtual void deleteRowsUpTo(std::int64_t seriesId, std::int64_t lastScanId) = 0;
    virtual void deleteScansBefore(std::int64_t seriesId, std::int64_t firstKeptScan) = 0;

private:
    // The figures of every path in [fromPath, toPath) at scanId.
    std::vector<FolderFigures> stateAt(std::int64_t seriesId, const std::string& fromPath, const std::string& toPath,
                                       std::int64_t scanId);
};

// One scan recorded while it runs: each folder's figures, given as the scan
// ends the folder, are compared at once with the series' latest recorded
// state (read when the recording begins), and the rows of what changed are
// written into the store's write transaction. That transaction is opened
// only once enough rows wait to be written, or at the commit, so that a scan
// that changed little keeps other writers of a store that admits one writer
// at a time (SQLite) out only for the moment of its commit. A scan recorded
// into the series meanwhile is noticed when the transaction opens, and the
// changes are then taken against it. One thread uses a Recording; the store
// must outlive it. Destroyed uncommitted, it rolls back: nothing of it is
// recorded. Every method throws HistoryStoreError.
class HistoryStore::Recording {
public:
    // Reads the latest state of the series of scan's host and folder;
    // scan's startTime is the recorded scan's (the rest is given at commit).
    Recording(HistoryStore& store, const ScanSummary& scan);
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // One folder of the scan (path ending in "/"; paths unique over the
    // recording, in any order).
    void add(std::string_view path, std::int64_t size, std::int64_t allocatedSize, std::int64_t files);
    // Records the scan (its summary now complete) with the rows of what
    // changed and of every folder that went, and commits. Returns the new
    // scan's id.
    std::int64_t commit(const ScanSummary& scan);

private:
    struct Figures {
        std::int64_t size = 0, allocatedSize = 0, files = 0;
        bool operator==(const Figures&) const = default;
    };
    // A folder of the series' latest state or of this scan, or both.
    struct Folder {
        std::optional<Figures> before;   // in the latest recorded state
        std::optional<Figures> changed;  // this scan's figures, when they differ from before
        bool seen = false;               // in this scan
    };
    // Looked up by a view of the path, so that a folder already known
    // costs no copy of it.
    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const noexcept { return std::hash<std::string_view>()(path); }
    };
    using Folders = std::unordered_map<std::string, Folder, PathHash, std::equal_to<>>;
    using FolderEntry = Folders::value_type;

    // The series and its newest scan, from the scans of the host (0: none).
    std::pair<std::int64_t, std::int64_t> seriesAndNewestScan();
    void readLatestState();
    // Opens the write transaction, locks the series and inserts the scan
    // row; the changes are taken again when another scan came meanwhile.
    void openTransaction(const ScanSummary& scan);
    void takeChangesAgainst(std::vector<FolderFigures> state);
    // Writes the waiting rows (and the extra ones) as rows of this scan.
    void writeWaiting(const std::vector<std::string>& gone = {});

    HistoryStore& store_;
    ScanSummary scan_;
    Folders folders_;
    std::vector<FolderEntry*> waiting_;  // changed folders whose rows are not written yet
    std::int64_t seriesId_ = 0;
    std::size_t unseenBefore_ = 0;       // folders of the latest state this scan has not given yet
    std::int64_t newestScan_ = 0;        // of the series, when the state was read
    std::int64_t scanId_ = 0;
    bool inTransaction_ = false;
};

}  // namespace quarrion
