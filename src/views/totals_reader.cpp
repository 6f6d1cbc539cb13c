/*
 * Groups rows on a worker thread and hands the totals back through the owner's event loop. A
 * request fills the single slot next_ and wakes run(), which publishes its connection in running_
 * so that the owning thread can interrupt the read. The generation, guarded by mutex_, decides
 * whether an answer still counts: it is compared before a read starts and again at delivery.
 */
#include "views/totals_reader.h"

#include "display/view_queries.h"

#include <sqlite3.h>

namespace quarrion {

// thread_ is declared last, so the mutex, the slot and both callbacks exist before run() can touch
// them.
TotalsReader::TotalsReader(Answer answer, Failure failed, QObject* parent)
    : QObject(parent), answer_(std::move(answer)), failed_(std::move(failed)), thread_([this] { run(); }) {}

TotalsReader::~TotalsReader() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        ++generation_;
        if (running_) sqlite3_interrupt(running_);
    }
    wake_.notify_one();
    // Joined after the lock is released: run() needs mutex_ to clear running_ and to see
    // stopping_, so holding it here would deadlock.
    thread_.join();
}

void TotalsReader::request(const std::string& databasePath, const std::string& folderKey, TotalsGroup group) {
    {
        std::lock_guard lock(mutex_);
        Request next{databasePath, folderKey, group, generation_, ++serial_};
        // With /a being read at generation 4, another request for /a stays at 4 and both answers
        // arrive; a request for /b becomes 5, which interrupts the read and drops its answer.
        if (!runningRequest_ || !runningRequest_->sameTotals(next)) {
            next.generation = ++generation_;
            if (running_) sqlite3_interrupt(running_);
        }
        next_ = std::move(next);
    }
    pending_ = true;
    wake_.notify_one();
}

void TotalsReader::cancel() {
    std::lock_guard lock(mutex_);
    next_.reset();
    ++generation_;
    if (running_) sqlite3_interrupt(running_);
    pending_ = false;
}

void TotalsReader::deliver(const Request& request, const std::function<void()>& call) {
    // Runs on the owning thread; an answer overtaken by a request for other
    // totals or by a cancel is dropped there, where the generation only
    // changes. The answer to the latest request ends the wait.
    QMetaObject::invokeMethod(
        this,
        [this, generation = request.generation, serial = request.serial, call] {
            std::uint64_t latest;
            {
                std::lock_guard lock(mutex_);
                latest = generation_;
            }
            if (generation != latest) return;
            // Cleared before the callback, so a request made inside the callback can set it again.
            if (serial == serial_) pending_ = false;
            call();
        },
        Qt::QueuedConnection);
}

void TotalsReader::run() {
    Database db;
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || next_.has_value(); });
            if (stopping_) return;
            request = std::move(*next_);
            next_.reset();
        }
        try {
            if (!db.isOpen() || db.path() != request.databasePath) {
                db.close();
                db.openReadOnly(request.databasePath);
                db.execute("PRAGMA cache_size=-4096; PRAGMA busy_timeout=100");
            }
            {
                std::lock_guard lock(mutex_);
                if (request.generation != generation_) continue;
                // Set under mutex_ and cleared right after the read, so an interrupt cannot reach
                // a connection being closed or reopened.
                running_ = db.handle();
                runningRequest_ = request;
            }
            std::vector<GroupTotal> totals;
            std::optional<std::string> failure;
            // Caught here, not by the outer handler, so that running_ is cleared after a failed
            // read too.
            try {
                totals = readGroupTotals(db, request.folderKey, request.group);
            } catch (const std::exception& e) {
                failure = e.what();
            }
            {
                std::lock_guard lock(mutex_);
                running_ = nullptr;
                runningRequest_.reset();
            }
            if (failure)
                deliver(request, [this, message = *failure] { failed_(message); });
            else
                deliver(request, [this, key = request.folderKey, totals = std::move(totals)]() mutable {
                    answer_(key, std::move(totals));
                });
        } catch (const std::exception& e) {
            deliver(request, [this, message = std::string(e.what())] { failed_(message); });
        }
    }
}

}  // namespace quarrion
