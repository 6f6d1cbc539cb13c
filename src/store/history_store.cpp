#include "store/history_store.h"

#include <algorithm>
#include <limits>
#include <map>

namespace quarrion {
namespace {

constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();

bool byPath(const FolderFigures& a, const FolderFigures& b) { return a.path < b.path; }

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

std::string pathRangeEnd(const std::string& folderKey) {
    std::string end = folderKey;
    if (!end.empty()) end.back() = static_cast<char>(end.back() + 1);
    return end;
}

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

std::int64_t HistoryStore::record(const ScanSummary& scan, std::vector<FolderFigures> folders) {
    std::sort(folders.begin(), folders.end(), byPath);
    return inWriteTransaction(
        [&] {
            const std::int64_t seriesId = lockSeries(scan.host, scan.folder);
            const std::vector<FolderFigures> previous = stateAt(seriesId, {}, {}, kLatest);
            const std::int64_t scanId = insertScan(seriesId, scan);
            // Both lists in path order, merged: what changed, what is new
            // and what went become rows of this scan.
            std::vector<FolderStateRow> rows;
            std::size_t p = 0, n = 0;
            while (p < previous.size() || n < folders.size()) {
                if (n == folders.size() || (p < previous.size() && previous[p].path < folders[n].path)) {
                    rows.push_back({previous[p++].path, scanId, std::nullopt});
                } else if (p == previous.size() || folders[n].path < previous[p].path) {
                    rows.push_back({folders[n].path, scanId, folders[n]});
                    ++n;
                } else {
                    if (!(previous[p] == folders[n])) rows.push_back({folders[n].path, scanId, folders[n]});
                    ++p;
                    ++n;
                }
            }
            writeRows(seriesId, rows);
            return scanId;
        },
        [&] { beginWrite(); }, [&] { commitWrite(); }, [&] { rollbackWrite(); });
}

std::vector<FolderFigures> HistoryStore::foldersAt(const RecordedScan& scan, const std::string& folderKey) {
    return stateAt(scan.seriesId, folderKey, pathRangeEnd(folderKey), scan.id);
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
    const std::vector<FolderFigures> old = foldersAt(before, folderKey);
    const std::vector<FolderFigures> now = foldersAt(after, folderKey);
    const auto measure = [&](const FolderFigures& f) { return allocated ? f.allocatedSize : f.size; };
    std::vector<FolderGrowth> changes;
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
