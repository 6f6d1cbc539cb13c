#include "store/history_store.h"

#include "store/prefix_range.h"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>

namespace quarrion {
namespace {

constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();

// A recording opens its write transaction once this many changed folders
// wait (a scan that changed little waits for its commit), and from then on
// writes them this many at a time.
constexpr std::size_t kRowsBeforeTransaction = 20000;
constexpr std::size_t kRowsPerWrite = 2048;

// Runs work inside the backend's write transaction: committed when it
// returns, rolled back when it throws.
template <typename Work>
auto inWriteTransaction(Work&& work, auto begin, auto commit, auto rollback) {
    begin();
    try {
        auto result = work();
        commit();
        return result;
    } catch (...) {
        rollback();
        throw;
    }
}

}  // namespace

std::vector<FolderFigures> HistoryStore::stateAt(std::int64_t seriesId, const std::string& fromPath,
                                                 const std::string& toPath, std::int64_t scanId) {
    std::vector<FolderFigures> state;
    // Rows come in path order and, within a path, in scan order: the last
    // row of each path is its state; a row without figures means gone.
    std::optional<FolderStateRow> last;
    const auto keepLast = [&] {
        if (last && last->figures) state.push_back(std::move(*last->figures));
    };
    readRows(seriesId, fromPath, toPath, scanId, [&](FolderStateRow&& row) {
        if (last && last->path != row.path) keepLast();
        last = std::move(row);
    });
    keepLast();
    return state;
}

std::int64_t HistoryStore::record(const ScanSummary& scan, const std::vector<FolderFigures>& folders) {
    Recording recording(*this, scan);
    for (const FolderFigures& f : folders) recording.add(f.path, f.size, f.allocatedSize, f.files);
    return recording.commit(scan);
}

HistoryStore::Recording::Recording(HistoryStore& store, const ScanSummary& scan) : store_(store), scan_(scan) {
    readLatestState();
}

HistoryStore::Recording::~Recording() {
    if (inTransaction_) store_.rollbackWrite();
}

std::pair<std::int64_t, std::int64_t> HistoryStore::Recording::seriesAndNewestScan() {
    std::int64_t series = 0, newest = 0;
    for (const RecordedScan& scan : store_.scansOf(scan_.host)) {
        if (scan.summary.folder != scan_.folder || scan.summary.host != scan_.host) continue;
        series = scan.seriesId;
        newest = std::max(newest, scan.id);
    }
    return {series, newest};
}

void HistoryStore::Recording::readLatestState() {
    // The newest scan first: a scan recorded after it is then noticed when
    // the transaction opens, even if this state already holds it.
    std::tie(seriesId_, newestScan_) = seriesAndNewestScan();
    if (newestScan_ == 0) return;
    std::vector<FolderFigures> state = store_.stateAt(seriesId_, {}, {}, kLatest);
    folders_.reserve(state.size());
    for (FolderFigures& f : state) folders_[std::move(f.path)].before = Figures{f.size, f.allocatedSize, f.files};
    unseenBefore_ = folders_.size();
}

void HistoryStore::Recording::add(std::string_view path, std::int64_t size, std::int64_t allocatedSize,
                                  std::int64_t files) {
    auto it = folders_.find(path);
    if (it == folders_.end()) it = folders_.emplace(std::string(path), Folder{}).first;
    Folder& entry = it->second;
    const Figures figures{size, allocatedSize, files};
    if (entry.before && !entry.seen) --unseenBefore_;
    entry.seen = true;
    if (entry.before == figures) return;
    const bool waiting = entry.changed.has_value();
    entry.changed = figures;
    if (!waiting) waiting_.push_back(&*it);
    if (!inTransaction_ && waiting_.size() >= kRowsBeforeTransaction) openTransaction(scan_);
    if (inTransaction_ && waiting_.size() >= kRowsPerWrite) writeWaiting();
}

std::int64_t HistoryStore::Recording::commit(const ScanSummary& scan) {
    if (inTransaction_)
        store_.finishScan(scanId_, scan);
    else
        openTransaction(scan);
    std::vector<std::string> gone;
    if (unseenBefore_ > 0)
        for (const auto& [path, entry] : folders_)
            if (entry.before && !entry.seen) gone.push_back(path);
    writeWaiting(gone);
    store_.commitWrite();
    inTransaction_ = false;
    return scanId_;
}

void HistoryStore::Recording::openTransaction(const ScanSummary& scan) {
    store_.beginWrite();
    inTransaction_ = true;
    seriesId_ = store_.lockSeries(scan_.host, scan_.folder);
    const std::int64_t newest = seriesAndNewestScan().second;
    if (newest != newestScan_) {
        // Another scan of the series was recorded since the state was read:
        // the changes are taken against the state it left.
        newestScan_ = newest;
        takeChangesAgainst(store_.stateAt(seriesId_, {}, {}, kLatest));
    }
    scanId_ = store_.insertScan(seriesId_, scan);
}

void HistoryStore::Recording::takeChangesAgainst(std::vector<FolderFigures> state) {
    // Nothing is written yet: every folder seen keeps its figures in
    // changed while the state is replaced, then what equals it is dropped.
    for (auto& [path, entry] : folders_) {
        if (entry.seen && !entry.changed) entry.changed = entry.before;
        entry.before.reset();
    }
    for (FolderFigures& f : state) folders_[std::move(f.path)].before = Figures{f.size, f.allocatedSize, f.files};
    waiting_.clear();
    unseenBefore_ = 0;
    for (FolderEntry& folder : folders_) {
        Folder& entry = folder.second;
        if (entry.changed && entry.changed == entry.before) entry.changed.reset();
        if (entry.changed) waiting_.push_back(&folder);
        if (entry.before && !entry.seen) ++unseenBefore_;
    }
}

void HistoryStore::Recording::writeWaiting(const std::vector<std::string>& gone) {
    std::vector<FolderStateRow> rows;
    rows.reserve(waiting_.size() + gone.size());
    for (FolderEntry* folder : waiting_) {
        const Figures& f = *folder->second.changed;
        rows.push_back({folder->first, scanId_, FolderFigures{folder->first, f.size, f.allocatedSize, f.files}});
        // Written: no longer a change of this scan, so a second add of the
        // path would replace it as a new one.
        folder->second.before = f;
        folder->second.changed.reset();
    }
    waiting_.clear();
    for (const std::string& path : gone) rows.push_back({path, scanId_, std::nullopt});
    if (rows.empty()) return;
    // In path order, as the store's key orders them.
    std::sort(rows.begin(), rows.end(), [](const FolderStateRow& a, const FolderStateRow& b) { return a.path < b.path; });
    store_.writeRows(seriesId_, rows);
}

std::vector<FolderFigures> HistoryStore::foldersAt(const RecordedScan& scan, const std::string& folderKey) {
    return stateAt(scan.seriesId, folderKey, prefixUpperBound(folderKey), scan.id);
}

std::vector<RecordedScan> HistoryStore::scansHolding(const std::string& host, const std::string& folderKey) {
    std::vector<RecordedScan> scans = scansOf(host);
    std::erase_if(scans, [&](const RecordedScan& scan) { return !folderKey.starts_with(scan.summary.folder); });
    return scans;
}

std::vector<FolderHistoryPoint> HistoryStore::history(const std::string& host, const std::string& folderKey) {
    const std::vector<RecordedScan> scans = scansHolding(host, folderKey);
    // Each series' rows of the folder, read once and followed in scan order.
    struct Rows {
        std::vector<FolderStateRow> rows;
        std::size_t next = 0;
        std::optional<FolderFigures> current;
    };
    std::map<std::int64_t, Rows> bySeries;
    std::vector<FolderHistoryPoint> points;
    for (const RecordedScan& scan : scans) {
        auto [it, added] = bySeries.try_emplace(scan.seriesId);
        Rows& series = it->second;
        if (added) series.rows = rowsOfPath(scan.seriesId, folderKey);
        while (series.next < series.rows.size() && series.rows[series.next].scanId <= scan.id)
            series.current = series.rows[series.next++].figures;
        points.push_back({scan, series.current});
    }
    return points;
}

std::vector<FolderGrowth> HistoryStore::growth(const RecordedScan& before, const RecordedScan& after,
                                               const std::string& folderKey, bool allocated) {
    const auto measure = [&](const FolderFigures& f) { return allocated ? f.allocatedSize : f.size; };
    std::vector<FolderGrowth> changes;
    if (before.seriesId == after.seriesId) {
        // One pass over the series' rows up to the later scan: within a
        // path, in scan order, the last row at or before each scan is its
        // state there.
        std::string path;
        std::optional<std::int64_t> old, now;
        const auto keepPath = [&] {
            if (old || now) changes.push_back({std::move(path), old, now});
        };
        readRows(before.seriesId, folderKey, prefixUpperBound(folderKey), std::max(before.id, after.id),
                 [&](FolderStateRow&& row) {
                     if (row.path != path) {
                         keepPath();
                         path = std::move(row.path);
                         old = now = std::nullopt;
                     }
                     const std::optional<std::int64_t> value =
                         row.figures ? std::optional(measure(*row.figures)) : std::nullopt;
                     if (row.scanId <= before.id) old = value;
                     if (row.scanId <= after.id) now = value;
                 });
        keepPath();
    } else {
        const std::vector<FolderFigures> old = foldersAt(before, folderKey);
        const std::vector<FolderFigures> now = foldersAt(after, folderKey);
        std::size_t o = 0, n = 0;
        while (o < old.size() || n < now.size()) {
            if (n == now.size() || (o < old.size() && old[o].path < now[n].path)) {
                changes.push_back({old[o].path, measure(old[o]), std::nullopt});
                ++o;
            } else if (o == old.size() || now[n].path < old[o].path) {
                changes.push_back({now[n].path, std::nullopt, measure(now[n])});
                ++n;
            } else {
                changes.push_back({now[n].path, measure(old[o]), measure(now[n])});
                ++o;
                ++n;
            }
        }
    }
    std::stable_sort(changes.begin(), changes.end(),
                     [](const FolderGrowth& a, const FolderGrowth& b) { return a.change() > b.change(); });
    return changes;
}

std::vector<HostFolder> HistoryStore::hosts() {
    std::map<std::pair<std::string, std::string>, HostFolder> folders;
    for (const RecordedScan& scan : scansOf({})) {
        HostFolder& entry = folders[{scan.summary.host, scan.summary.folder}];
        entry.host = scan.summary.host;
        entry.folder = scan.summary.folder;
        ++entry.scans;
        entry.lastScanTime = std::max(entry.lastScanTime, scan.summary.endTime);
    }
    std::vector<HostFolder> list;
    for (auto& [key, entry] : folders) list.push_back(std::move(entry));
    return list;
}

std::int64_t HistoryStore::prune(std::optional<std::int64_t> keepNewest, std::optional<std::int64_t> endedBefore) {
    std::map<std::int64_t, std::vector<RecordedScan>> bySeries;
    for (RecordedScan& scan : scansOf({})) bySeries[scan.seriesId].push_back(std::move(scan));
    return inWriteTransaction(
        [&] {
            std::int64_t removed = 0;
            for (auto& [seriesId, scans] : bySeries) {
                // The oldest scans go, up to the first one that is kept.
                const std::size_t count = scans.size();
                std::size_t drop = 0;
                while (drop < count) {
                    const bool tooMany = keepNewest && count - drop > static_cast<std::size_t>(*keepNewest);
                    const bool tooOld = endedBefore && scans[drop].summary.endTime < *endedBefore;
                    if (!tooMany && !tooOld) break;
                    ++drop;
                }
                if (drop == 0) continue;
                lockSeries(scans.front().summary.host, scans.front().summary.folder);
                if (drop == count) {
                    deleteRowsUpTo(seriesId, kLatest);
                    deleteScansBefore(seriesId, 0);
                } else {
                    // The first scan kept takes the whole state as its rows.
                    const std::int64_t kept = scans[drop].id;
                    std::vector<FolderStateRow> rows;
                    for (FolderFigures& figures : stateAt(seriesId, {}, {}, kept)) {
                        std::string path = figures.path;
                        rows.push_back({std::move(path), kept, std::move(figures)});
                    }
                    deleteRowsUpTo(seriesId, kept);
                    writeRows(seriesId, rows);
                    deleteScansBefore(seriesId, kept);
                }
                removed += static_cast<std::int64_t>(drop);
            }
            return removed;
        },
        [&] { beginWrite(); }, [&] { commitWrite(); }, [&] { rollbackWrite(); });
}

}  // namespace quarrion
