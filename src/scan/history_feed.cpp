#include "scan/history_feed.h"

#include "platform/path_parts.h"
#include "store/history_store_open.h"
#include "store/scan_folder_figures.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

namespace quarrion {
namespace {

// Figures gathered on the walking thread go over this many at a time.
constexpr std::size_t kFoldersPerHandOver = 1024;
// A scan that ends unfinished waits this long at most for its recording to
// roll back.
constexpr std::chrono::seconds kLongestWaitOnAbandon{1};

std::string notRecorded(const char* reason) {
    return std::string("the scan was not recorded in the history: ") + reason;
}

}  // namespace

struct HistoryFeed::Shared {
    Shared(const std::string& location, ScanSummary start) : location(location), start(std::move(start)) {}
    const std::string location;
    const ScanSummary start;  // host, folder and start time
    std::mutex mutex;
    std::condition_variable wake;
    // Under mutex:
    std::vector<Batch> handedOver;
    bool finishing = false;  // the last figures are handed over; summary is complete
    bool abandoned = false;  // the scan is not to be recorded
    bool failed = false;     // the recording failed: later figures are dropped
    bool ended = false;      // committed, failed or rolled back; problem tells which
    ScanSummary summary;
    std::optional<std::string> problem;
};

HistoryFeed::HistoryFeed(const std::string& location, const std::string& host, const std::string& folderKey,
                         std::int64_t startTime)
    : folderKey_(folderKey), host_(host), startTime_(startTime),
      shared_(std::make_shared<Shared>(location, ScanSummary{host, folderKey, startTime, startTime, 0, true})),
      thread_(record, shared_) {
    gathered_.folders.reserve(kFoldersPerHandOver);
}

HistoryFeed::~HistoryFeed() { abandon(); }

void HistoryFeed::abandon() {
    if (!thread_.joinable()) return;
    std::unique_lock lock(shared_->mutex);
    shared_->abandoned = true;
    shared_->wake.notify_all();
    const bool ended = shared_->wake.wait_for(lock, kLongestWaitOnAbandon, [&] { return shared_->ended; });
    lock.unlock();
    // A thread that still waits for the store rolls back once it answers.
    if (ended)
        thread_.join();
    else
        thread_.detach();
}

void HistoryFeed::folderRecorded(std::string_view folderKey, std::int64_t size, std::int64_t allocatedSize,
                                 std::int64_t files) {
    // Every folder below the walked one has a longer key.
    if (folderKey.size() == folderKey_.size()) folderKeyRecorded_ = true;
    gather(folderKey, size, allocatedSize, files);
    if (gathered_.folders.size() >= kFoldersPerHandOver) handOver();
}

void HistoryFeed::gather(std::string_view folderKey, std::int64_t size, std::int64_t allocatedSize,
                         std::int64_t files) {
    if (folderKey.size() > kLongestPath) {
        ++foldersLeftOut_;
        return;
    }
    gathered_.paths.append(folderKey);
    gathered_.folders.push_back({gathered_.paths.size(), size, allocatedSize, files});
}

void HistoryFeed::handOver() {
    {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->failed && !gathered_.folders.empty()) shared_->handedOver.push_back(std::move(gathered_));
    }
    gathered_ = {};
    gathered_.folders.reserve(kFoldersPerHandOver);
    shared_->wake.notify_all();
}

std::optional<std::string> HistoryFeed::finish(std::int64_t endTime, std::int64_t rowsStored, Database& scanDatabase) {
    // A walk records every folder's disk usage.
    ScanSummary summary{host_, folderKey_, startTime_, endTime, 0, true};
    if (figuresNotGiven_) {
        try {
            const ScanFolderFigures figures = readScanFolderFigures(scanDatabase, folderKey_);
            for (const FolderFigures& f : figures.folders) gather(f.path, f.size, f.allocatedSize, f.files);
            summary.entries = figures.entries;
            summary.diskUsage = figures.diskUsage;
        } catch (const std::exception& e) {
            abandon();
            return notRecorded(e.what());
        }
    } else {
        // The rows below the folder: a root has no row of its own.
        const bool ownRow = folderKeyRecorded_ && !PathView(folderKey_).pathAfterDrive().empty();
        summary.entries = rowsStored - (ownRow ? 1 : 0);
    }
    handOver();
    std::unique_lock lock(shared_->mutex);
    shared_->summary = std::move(summary);
    shared_->finishing = true;
    shared_->wake.notify_all();
    shared_->wake.wait(lock, [&] { return shared_->ended; });
    return shared_->problem;
}

void HistoryFeed::record(const std::shared_ptr<Shared>& shared) {
    pthread_setname_np(pthread_self(), "quarrion-record");
    Shared& s = *shared;
    std::optional<std::string> problem;
    {
        // What the recording holds goes only once its outcome is told.
        std::unique_ptr<HistoryStore> store;
        std::optional<HistoryStore::Recording> recording;
        bool committed = false;
        try {
            store = openHistoryStore(s.location, true);
            recording.emplace(*store, s.start);
            std::vector<Batch> batches;
            for (bool last = false; !last;) {
                {
                    std::unique_lock lock(s.mutex);
                    s.wake.wait(lock, [&] { return !s.handedOver.empty() || s.finishing || s.abandoned; });
                    if (s.abandoned) break;
                    batches.swap(s.handedOver);
                    last = s.finishing;
                }
                for (const Batch& batch : batches) {
                    std::size_t start = 0;
                    for (const Batch::Folder& f : batch.folders) {
                        recording->add(std::string_view(batch.paths).substr(start, f.pathEnd - start), f.size,
                                       f.allocatedSize, f.files);
                        start = f.pathEnd;
                    }
                }
                batches.clear();
                if (last) {
                    recording->commit(s.summary);
                    committed = true;
                }
            }
        } catch (const std::exception& e) {
            problem = notRecorded(e.what());
        } catch (...) {
            problem = notRecorded("unknown failure");
        }
        if (!committed) {
            // Rolled back, and the store let go, before the outcome is told.
            recording.reset();
            store.reset();
        }
        {
            std::lock_guard lock(s.mutex);
            s.problem = std::move(problem);
            s.failed = s.problem.has_value();
            s.handedOver.clear();
            s.ended = true;
        }
        s.wake.notify_all();
    }
}

}  // namespace quarrion
