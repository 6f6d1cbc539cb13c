#include "scan/history_feed.h"

#include "platform/path_parts.h"
#include "store/history_store_open.h"
#include "store/scan_folder_figures.h"

#include <pthread.h>

#include <exception>

namespace quarrion {
namespace {

// Figures gathered on the walking thread go over this many at a time.
constexpr std::size_t kFoldersPerHandOver = 1024;

std::string notRecorded(const char* reason) {
    return std::string("the scan was not recorded in the history: ") + reason;
}

}  // namespace

HistoryFeed::HistoryFeed(const std::string& location, const std::string& host, const std::string& folderKey,
                         std::int64_t startTime)
    : location_(location), host_(host), folderKey_(folderKey), startTime_(startTime), thread_([this] { record(); }) {
    gathered_.folders.reserve(kFoldersPerHandOver);
}

HistoryFeed::~HistoryFeed() { abandon(); }

void HistoryFeed::abandon() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    wake_.notify_one();
    thread_.join();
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
    gathered_.paths.append(folderKey);
    gathered_.folders.push_back({gathered_.paths.size(), size, allocatedSize, files});
}

void HistoryFeed::handOver() {
    {
        std::lock_guard lock(mutex_);
        if (!failed_ && !gathered_.folders.empty()) handedOver_.push_back(std::move(gathered_));
    }
    gathered_ = {};
    gathered_.folders.reserve(kFoldersPerHandOver);
    wake_.notify_one();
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
    {
        std::lock_guard lock(mutex_);
        summary_ = std::move(summary);
        finishing_ = true;
    }
    wake_.notify_one();
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return ended_; });
    return problem_;
}

void HistoryFeed::record() {
    pthread_setname_np(pthread_self(), "quarrion-record");
    std::optional<std::string> problem;
    {
        // What the recording holds goes only once its outcome is told.
        std::unique_ptr<HistoryStore> store;
        std::optional<HistoryStore::Recording> recording;
        bool committed = false;
        try {
            store = openHistoryStore(location_, true);
            recording.emplace(*store, ScanSummary{host_, folderKey_, startTime_, startTime_, 0, true});
            std::vector<Batch> batches;
            for (bool last = false; !last;) {
                {
                    std::unique_lock lock(mutex_);
                    wake_.wait(lock, [&] { return !handedOver_.empty() || finishing_ || abandoned_; });
                    if (abandoned_) break;
                    batches.swap(handedOver_);
                    last = finishing_;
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
                    recording->commit(summary_);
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
            std::lock_guard lock(mutex_);
            problem_ = std::move(problem);
            failed_ = problem_.has_value();
            handedOver_.clear();
            ended_ = true;
        }
        wake_.notify_all();
    }
}

}  // namespace quarrion
