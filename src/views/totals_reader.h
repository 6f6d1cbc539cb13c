#pragma once
// TotalsReader: reads the totals below a folder on a thread of its own,
// through its own read-only connection to the scan database, and hands them
// back on the thread that owns it (a queued call), so that grouping many
// rows never holds up the window.
//
// A newer request supersedes an older one: an older request not yet started
// is dropped, one that is running is interrupted, and no answer to it is
// delivered. A newer request for the same totals (the same folder and
// grouping, refreshed while a scan writes) lets a running read finish and
// deliver, then follows it: cutting it off at every refresh would, once a
// read takes longer than the refresh interval, never show an answer and keep
// a read transaction open all the time, so that the writer's log could never
// restart. The thread ends (and the connection closes) with the object.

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
        std::uint64_t serial = 0;  // of the owning thread's requests
        bool sameTotals(const Request& other) const {
            return databasePath == other.databasePath && folderKey == other.folderKey && group == other.group;
        }
    };
    void run();
    void deliver(const Request& request, const std::function<void()>& call);

    Answer answer_;
    Failure failed_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> next_;
    std::uint64_t generation_ = 0;  // answers of an older one are dropped
    sqlite3* running_ = nullptr;    // the connection while a read runs
    std::optional<Request> runningRequest_;
    bool stopping_ = false;
    std::uint64_t serial_ = 0;      // of the latest request (owning thread only)
    bool pending_ = false;          // the owning thread's view
    std::thread thread_;
};

}  // namespace quarrion
