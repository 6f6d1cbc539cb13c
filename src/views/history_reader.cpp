/*
 * Turns one request into a FolderHistory by reading the history store: hosts first, then the
 * folder's points, then its subfolders' growth between two scans. The read runs on the worker's
 * thread and fills a result of its own; the closure it returns passes that result to answer_ on
 * the owning thread.
 */
#include "views/history_reader.h"

#include "platform/path_parts.h"
#include "store/history_store_open.h"
#include "store/postgres_history_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>

namespace quarrion {
namespace {

bool fileMissing(const std::string& path) {
    // lstat does not follow links, so a dangling link counts as present; a failed call of any kind
    // counts as missing.
    struct stat info {};
    return ::lstat(path.c_str(), &info) != 0;
}

// The changes of the folders directly in folderKey.
std::vector<FolderGrowth> directSubfolders(std::vector<FolderGrowth> changes, const std::string& folderKey) {
    std::erase_if(changes, [&](const FolderGrowth& change) {
        return change.path == folderKey || PathView(change.path).parentFolder() != folderKey;
    });
    return changes;
}

}  // namespace

FolderHistory readFolderHistory(const HistoryRequest& request) {
    FolderHistory history;
    history.folderKey = request.folderKey;
    history.host = request.host;
    if (!isPostgresLocation(request.storeLocation) && fileMissing(request.storeLocation)) return history;
    try {
        const std::unique_ptr<HistoryStore> store = openHistoryStore(request.storeLocation, false);
        // Skips only adjacent repeats, so each host is listed once as long as hosts() returns its
        // folders grouped by host.
        for (const HostFolder& folder : store->hosts())
            if (history.hosts.empty() || history.hosts.back() != folder.host) history.hosts.push_back(folder.host);
        history.points = store->history(request.host, request.folderKey);
        // The view dereferences figures unchecked, so points without them must go here.
        std::erase_if(history.points, [](const FolderHistoryPoint& point) { return !point.figures; });
        if (history.points.size() < 2) return history;
        const RecordedScan& latest = history.points.back().scan;
        // With scans 3, 5 and 9, a request for 3 compares 3 with 9; 0, 9 or an unknown id falls
        // back to 5.
        const RecordedScan* since = &history.points[history.points.size() - 2].scan;
        for (const FolderHistoryPoint& point : history.points)
            if (point.scan.id == request.sinceScanId && point.scan.id != latest.id) since = &point.scan;
        history.sinceScanId = since->id;
        history.changes = directSubfolders(store->growth(*since, latest, request.folderKey), request.folderKey);
        history.allocatedChanges =
            directSubfolders(store->growth(*since, latest, request.folderKey, true), request.folderKey);
    } catch (const std::exception& e) {
        history.problem = e.what();
    }
    return history;
}

HistoryReader::HistoryReader(Answer answer, QObject* parent)
    : QObject(parent), answer_(std::move(answer)),
      worker_([this](const HistoryRequest& request, NoWorkerState&) {
          return [this, history = readFolderHistory(request)] { answer_(history); };
      }) {}

}  // namespace quarrion
