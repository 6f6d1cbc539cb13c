#pragma once
// LatestRequestWorker: runs a view's slow reads on a thread of its own and
// hands each answer back on the thread that made the worker (the window's),
// where only the answer of the latest request is delivered.
//
// A newer request supersedes an older one not yet started (it is never run)
// and one that is running (it runs to its end; its answer is dropped). What a
// dropped request must pass on to the one after it (news that the records
// changed, say) is handed over by the carry function. The thread keeps a
// State of its own from one request to the next (open connections, what was
// read), made and destroyed on that thread. The thread ends with the object,
// after the request under way, if any.

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace quarrion {

// The State of a worker that keeps nothing between requests.
struct NoWorkerState {};

template <typename Request, typename State = NoWorkerState>
class LatestRequestWorker {
public:
    // What to run on the owning thread once a request is answered.
    using Answer = std::function<void()>;
    // Runs request on the worker's thread and returns its answer (empty:
    // none). Must not throw: a failure is an answer too.
    using Run = std::function<Answer(const Request& request, State& state)>;
    // Passes on to next what dropped, superseded before it began or
    // cancelled, would have brought.
    using Carry = std::function<void(const Request& dropped, Request& next)>;

    explicit LatestRequestWorker(Run run, Carry carry = {})
        : run_(std::move(run)), carry_(std::move(carry)), thread_([this] { work(); }) {}
    // Drops the request not begun and waits for the one under way.
    ~LatestRequestWorker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            ++generation_;
        }
        wake_.notify_one();
        thread_.join();
    }
    LatestRequestWorker(const LatestRequestWorker&) = delete;
    LatestRequestWorker& operator=(const LatestRequestWorker&) = delete;

    // Supersedes every request before it. On the owning thread.
    void request(Request request) {
        {
            std::lock_guard lock(mutex_);
            if (carry_ && next_) carry_(*next_, request);
            if (carry_ && cancelled_) carry_(*cancelled_, request);
            cancelled_.reset();
            next_ = std::move(request);
            ++generation_;
        }
        pending_ = true;
        wake_.notify_one();
    }
    // Drops every request not yet answered; what the one not begun would
    // bring is carried over to the next request. On the owning thread.
    void cancel() {
        std::lock_guard lock(mutex_);
        if (next_) {
            if (carry_ && cancelled_) carry_(*cancelled_, *next_);
            cancelled_ = std::move(next_);
            next_.reset();
        }
        ++generation_;
        pending_ = false;
    }
    // True from a request until its answer was delivered (or it was cancelled).
    bool pending() const { return pending_; }

private:
    void work() {
        State state;
        for (;;) {
            std::optional<Request> request;
            std::uint64_t generation = 0;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || next_.has_value(); });
                if (stopping_) return;
                request = std::move(next_);
                next_.reset();
                generation = generation_;
            }
            Answer answer = run_(*request, state);
            if (answer) deliver(generation, std::move(answer));
        }
    }

    // On the owning thread (posted to receiver_, whose posted calls go with
    // it), where an answer overtaken by a newer request or a cancel is dropped.
    void deliver(std::uint64_t generation, Answer answer) {
        QMetaObject::invokeMethod(
            &receiver_,
            [this, generation, answer = std::move(answer)] {
                {
                    std::lock_guard lock(mutex_);
                    if (generation != generation_) return;
                }
                pending_ = false;
                answer();
            },
            Qt::QueuedConnection);
    }

    QObject receiver_;  // lives on the owning thread
    Run run_;
    Carry carry_;
    std::mutex mutex_;  // guards what follows
    std::condition_variable wake_;
    std::optional<Request> next_;
    std::optional<Request> cancelled_;  // the last request cancelled before it began
    std::uint64_t generation_ = 0;      // of the latest request or cancel
    bool stopping_ = false;
    bool pending_ = false;  // the owning thread's view
    std::thread thread_;    // last: it starts once the rest is made
};

}  // namespace quarrion
