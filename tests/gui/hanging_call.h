#pragma once
// A call that does not return until the test lets it (or 20 s have passed):
// the stand-in of a folder on a network mount that does not answer, for the
// tree's readers (ChildFolderReader::setLister, setAccessCheck). Held by a
// shared_ptr in the call, since a reader may leave a hung thread behind.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quarrion::test {

class HangingCall {
public:
    // The hanging itself, on the reader's thread.
    void hang() {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
        ++returned_;
        changed_.notify_all();
    }
    // Until a call hangs; false when none began within timeoutMs.
    bool waitUntilHanging(int timeoutMs = 10000) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return entered_ > returned_; });
    }
    // True while a call hangs.
    bool hanging() {
        std::lock_guard lock(mutex_);
        return entered_ > returned_;
    }
    // How many calls began.
    int calls() {
        std::lock_guard lock(mutex_);
        return entered_;
    }
    // Lets every call return, now and later; waits until those begun have.
    void releaseAndWait() {
        std::unique_lock lock(mutex_);
        released_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(20), [this] { return returned_ == entered_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0, returned_ = 0;
    bool released_ = false;
};

}  // namespace quarrion::test
