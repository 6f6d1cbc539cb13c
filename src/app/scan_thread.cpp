/*
 * Runs work on a second thread and posts its result back to this object's event loop, where the
 * thread is joined before finished is emitted.
 */
#include "app/scan_thread.h"

#include <pthread.h>

namespace quarrion {

void ScanThread::start(std::function<bool()> work) {
    wait();
    const std::uint64_t generation = generation_;
    thread_ = std::thread([this, generation, work = std::move(work)] {
        pthread_setname_np(pthread_self(), "quarrion-scan");
        const bool walked = work();
        // Delivered on this object's thread, and dropped if it is gone.
        QMetaObject::invokeMethod(
            this,
            [this, generation, walked] {
                // After wait() and a new start() the thread is joinable again, so the number
                // decides: a report from run 4 finds 5 and is dropped.
                if (generation != generation_ || !thread_.joinable()) return;  // waited for meanwhile
                thread_.join();
                ++generation_;
                emit finished(walked);
            },
            Qt::QueuedConnection);
    });
}

void ScanThread::wait() {
    if (!thread_.joinable()) return;
    thread_.join();
    ++generation_;
}

}  // namespace quarrion
