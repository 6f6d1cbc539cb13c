#pragma once
// HistoryReader: reads what the History tab shows from the history store on
// a thread of its own (a store may be a server across the network), and
// hands it back on the thread that owns it, so that the window never waits
// for the store. A newer request supersedes an older one not yet answered;
// the answer of a superseded request is dropped. The thread ends with the
// object (after the read under way, if any). See views/latest_request_worker.h.

#include "store/history_store.h"
#include "views/latest_request_worker.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quarrion {

struct HistoryRequest {
    std::string storeLocation;
    std::string folderKey;
    std::string host;             // whose history
    std::int64_t sinceScanId = 0;  // the earlier scan of the changes; 0: the one before the latest
};

// What the tab shows of one folder.
struct FolderHistory {
    std::string folderKey;
    std::string host;
    std::vector<std::string> hosts;          // every host of the store, by name
    std::vector<FolderHistoryPoint> points;  // every recorded scan holding the folder, oldest first
    std::int64_t sinceScanId = 0;            // the earlier scan of changes (0: none)
    // The folder's direct subfolders in that scan and the latest, largest
    // growth first; sizes apparent (before/after) and on disk.
    std::vector<FolderGrowth> changes, allocatedChanges;
    std::string problem;                     // why the store could not be read; empty when it was
};

class HistoryReader : public QObject {
public:
    // answer runs on the owning thread, for the latest request only.
    using Answer = std::function<void(const FolderHistory&)>;
    explicit HistoryReader(Answer answer, QObject* parent = nullptr);

    void request(HistoryRequest request) { worker_.request(std::move(request)); }
    // True from a request until its answer was delivered.
    bool pending() const { return worker_.pending(); }

private:
    Answer answer_;
    LatestRequestWorker<HistoryRequest> worker_;  // last: it runs answer_
};

// Reads request's folder history from the store (on the calling thread).
// A missing SQLite store file is no problem: it holds no history yet.
FolderHistory readFolderHistory(const HistoryRequest& request);

}  // namespace quarrion
