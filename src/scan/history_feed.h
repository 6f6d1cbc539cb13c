#pragma once
// HistoryFeed: records one scan into the history store while the walk runs.
// A thread of its own opens the store, reads the scanned folder's latest
// recorded state and takes the folders' figures as the walk hands them over
// (FolderFiguresSink), writing what changed into the store's transaction
// (HistoryStore::Recording), so that at the walk's end little remains but
// the commit. Nothing is recorded of a scan that is not finished: a feed
// destroyed before finish rolls back, and its thread is gone when the
// destructor returns (which waits as long as the store takes to answer the
// request in hand: a connection attempt, or a wait for another writer's
// lock). After finish the thread only lets go of what it held,
// so a caller that keeps the feed a while longer does not wait for that.
//
// Made, fed, finished and destroyed on the walking thread.

#include "scan/folder_figures_sink.h"
#include "store/database.h"
#include "store/history_store.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quarrion {

class HistoryFeed final : public FolderFiguresSink {
public:
    // Starts recording host's scan of folderKey (ending in "/"), begun at
    // startTime (Unix seconds), into the store at location
    // (historyStoreLocation), made when missing.
    HistoryFeed(const std::string& location, const std::string& host, const std::string& folderKey,
                std::int64_t startTime);
    ~HistoryFeed() override;
    HistoryFeed(const HistoryFeed&) = delete;
    HistoryFeed& operator=(const HistoryFeed&) = delete;

    void folderRecorded(std::string_view folderKey, std::int64_t size, std::int64_t allocatedSize,
                        std::int64_t files) override;
    void figuresNotGiven() override { figuresNotGiven_ = true; }

    // The walk ran to its end at endTime, having stored rowsStored rows
    // (its folder's own among them, if it has one): records the scan and
    // waits for the commit. When the walk gave no figures, they are read
    // from scanDatabase first. Returns nothing when the scan was recorded,
    // else the one-line reason it was not (nothing of it is then in the
    // store). Once only; never throws.
    std::optional<std::string> finish(std::int64_t endTime, std::int64_t rowsStored, Database& scanDatabase);

private:
    // Ends the recording thread; what it wrote is rolled back unless committed.
    void abandon();
    // The recording thread's work, from opening the store to the commit.
    void record();
    // Moves the figures gathered on the walking thread to the recording thread.
    void handOver();

    // Folders' figures gathered on the walking thread, their paths in one
    // buffer, so that a folder costs no allocation of its own.
    struct Batch {
        struct Folder {
            std::size_t pathEnd;  // in paths; its path starts where the one before ends
            std::int64_t size, allocatedSize, files;
        };
        std::string paths;
        std::vector<Folder> folders;
    };
    void gather(std::string_view folderKey, std::int64_t size, std::int64_t allocatedSize, std::int64_t files);

    const std::string location_, host_, folderKey_;
    const std::int64_t startTime_;
    // Walking thread only.
    Batch gathered_;  // not handed over yet
    bool figuresNotGiven_ = false;
    bool folderKeyRecorded_ = false;  // the walked folder's figures came
    // Shared with the recording thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Batch> handedOver_;
    bool finishing_ = false;    // the last figures are handed over; summary_ is complete
    bool abandoned_ = false;    // the scan is not to be recorded
    bool failed_ = false;       // the recording failed: later figures are dropped
    bool ended_ = false;        // committed, failed or rolled back; problem_ tells which
    ScanSummary summary_;
    std::optional<std::string> problem_;
    std::thread thread_;  // last: started once the rest is made
};

}  // namespace quarrion
