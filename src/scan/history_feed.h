#pragma once
// HistoryFeed: records one scan into the history store while the walk runs.
// A thread of its own opens the store, reads the scanned folder's latest
// recorded state and takes the folders' figures as the walk hands them over
// (FolderFiguresSink), writing what changed into the store's transaction
// (HistoryStore::Recording), so that at the walk's end little remains but
// the commit. Nothing is recorded of a scan that is not finished: a feed
// destroyed before finish rolls back. The destructor waits a second at most:
// a thread still waiting for the store then (a server that does not answer,
// another writer's lock) is left to roll back and end on its own once the
// store answers, and never commits. After finish the thread only lets go of
// what it held, so a caller that keeps the feed a while longer does not wait
// for that.
//
// Made, fed, finished and destroyed on the walking thread.

#include "platform/path_parts.h"
#include "scan/folder_figures_sink.h"
#include "store/database.h"
#include "store/history_store.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace quarrion {

class HistoryFeed final : public FolderFiguresSink {
public:
    // Folders with a longer path (in bytes) are left out of the history: no
    // real folder is that deep, and a crafted chain of folders would
    // otherwise fill memory and the store with the square of its depth.
    static constexpr std::size_t kLongestPath = kLongestSystemPath;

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
    // How many folders were left out for a path longer than kLongestPath.
    std::int64_t foldersLeftOut() const { return foldersLeftOut_; }

private:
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
    // What the walking thread and the recording thread share; the
    // recording thread holds it as long as it runs.
    struct Shared;

    // Ends the recording unless it has ended: what it wrote is rolled back.
    void abandon();
    // The recording thread's work, from opening the store to the commit.
    static void record(const std::shared_ptr<Shared>& shared);
    void gather(std::string_view folderKey, std::int64_t size, std::int64_t allocatedSize, std::int64_t files);
    // Moves the figures gathered on the walking thread to the recording thread.
    void handOver();

    const std::string folderKey_;
    const std::string host_;
    const std::int64_t startTime_;
    Batch gathered_;  // not handed over yet
    bool figuresNotGiven_ = false;
    std::int64_t foldersLeftOut_ = 0;
    bool folderKeyRecorded_ = false;  // the walked folder's figures came
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace quarrion
