#include "views/totals_reader.h"

#include "display/view_queries.h"

#include <sqlite3.h>

namespace quarrion {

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
    thread_.join();
}

void TotalsReader::request(const std::string& databasePath, const std::string& folderKey, TotalsGroup group) {
    {
        std::lock_guard lock(mutex_);
        next_ = Request{databasePath, folderKey, group, ++generation_};
        if (running_) sqlite3_interrupt(running_);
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

void TotalsReader::deliver(std::uint64_t generation, const std::function<void()>& call) {
    // Runs on the owning thread; an answer overtaken by a newer request or a
    // cancel is dropped there, where the generation only changes.
    QMetaObject::invokeMethod(
        this,
        [this, generation, call] {
            std::uint64_t latest;
            {
                std::lock_guard lock(mutex_);
                latest = generation_;
            }
            if (generation != latest) return;
            pending_ = false;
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
                running_ = db.handle();
            }
            std::vector<GroupTotal> totals;
            std::optional<std::string> failure;
            try {
                totals = readGroupTotals(db, request.folderKey, request.group);
            } catch (const std::exception& e) {
                failure = e.what();
            }
            {
                std::lock_guard lock(mutex_);
                running_ = nullptr;
            }
            if (failure)
                deliver(request.generation, [this, message = *failure] { failed_(message); });
            else
                deliver(request.generation, [this, key = request.folderKey, totals = std::move(totals)]() mutable {
                    answer_(key, std::move(totals));
                });
        } catch (const std::exception& e) {
            deliver(request.generation, [this, message = std::string(e.what())] { failed_(message); });
        }
    }
}

}  // namespace quarrion
