#pragma once
// TotalsReader: reads the totals below a folder on a thread of its own,
// through its own read-only connection to the scan database, and hands them
// back on the thread that owns it (a queued call), so that grouping many
// rows never holds up the window.
//
// A newer request supersedes an older one: an older request not yet started
// is dropped, one that is running is interrupted, and no answer to it is
// delivered. The thread ends (and the connection closes) with the object.

#include "store/folder_totals.h"

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;

namespace quarrion {

class TotalsReader : public QObject {
    Q_OBJECT
public:
    // answer(folderKey, totals) runs on the owning thread for the latest
    // request only; failed(message) likewise when the read failed.
    using Answer = std::function<void(const std::string&, std::vector<GroupTotal>)>;
    using Failure = std::function<void(const std::string&)>;
    TotalsReader(Answer answer, Failure failed, QObject* parent = nullptr);
    ~TotalsReader() override;

    // Reads the totals of folderKey from the database file at databasePath.
    void request(const std::string& databasePath, const std::string& folderKey, TotalsGroup group);
    // Drops any request not yet answered.
    void cancel();
    // True from a request until its answer or failure was delivered.
    bool pending() const { return pending_; }

private:
    struct Request {
        std::string databasePath, folderKey;
        TotalsGroup group = TotalsGroup::Extension;
        std::uint64_t generation = 0;
    };
    void run();
    void deliver(std::uint64_t generation, const std::function<void()>& call);

    Answer answer_;
    Failure failed_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> next_;
    std::uint64_t generation_ = 0;  // of the latest request
    sqlite3* running_ = nullptr;    // the connection while a read runs
    bool stopping_ = false;
    bool pending_ = false;          // the owning thread's view
    std::thread thread_;
};

}  // namespace quarrion
