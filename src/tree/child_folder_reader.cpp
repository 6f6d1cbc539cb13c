#include "tree/child_folder_reader.h"

#include "platform/child_folder_lister.h"
#include "platform/file_system.h"
#include "scan/folder_walker.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace quarrion {

struct ChildFolderReader::Question {
    std::string folderKey;
    bool list = false;
    bool checkAccess = false;
    Work work;  // set for work that is no question about a folder
};

// What the reader and its threads share. A thread holds it for as long as it
// runs, so a thread left behind by the destructor still finds it.
struct ChildFolderReader::Shared {
    std::mutex mutex;  // guards what follows
    std::condition_variable wake;   // a question is waiting, or the reader is going
    std::condition_variable ended;  // a thread has ended
    ChildFolderReader* owner = nullptr;  // null once the reader is going: nothing is handed over
    std::deque<Question> waiting;  // newest first
    // What is in hand, by folder: whether its listing and its check are.
    struct InHand {
        bool listing = false;
        bool checking = false;
    };
    std::map<std::string, InHand> inHand;
    ListFolders list;
    CheckAccess check;
    int threads = 0;      // running
    int idleThreads = 0;  // waiting for a question

    // Wakes an idle thread for the question just put first, or starts one
    // unless an idle one is free for it (the idle ones may already be woken
    // for the questions before it).
    void wakeAnswerer(std::unique_lock<std::mutex>&, const std::shared_ptr<Shared>& self) {
        if (static_cast<int>(waiting.size()) > idleThreads && threads < kMaxThreads) {
            try {
                std::thread([self] { answerQuestions(self); }).detach();
                ++threads;
                return;
            } catch (const std::system_error&) {
                // No thread to be had: the running ones take it in turn.
            }
        }
        wake.notify_one();
    }

    // Hands call over to the owner's thread, unless the owner is going.
    // Under the lock, so that the owner outlives the posting.
    template <typename Call>
    void handOver(std::unique_lock<std::mutex>&, Call call) {
        if (owner) QMetaObject::invokeMethod(owner, std::move(call), Qt::QueuedConnection);
    }
};

namespace {

ChildFolderReader::Access checkFolderAccess(const std::string& folderKey) {
    return {folderExists(folderKey), folderIsReadable(folderKey), canEnterFolder(folderKey)};
}

}  // namespace

ChildFolderReader::ChildFolderReader(Listed listed, AccessChecked accessChecked, QObject* parent)
    : QObject(parent), listed_(std::move(listed)), accessChecked_(std::move(accessChecked)),
      shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
    shared_->list = listChildFolders;
    shared_->check = checkFolderAccess;
}

ChildFolderReader::~ChildFolderReader() {
    std::unique_lock lock(shared_->mutex);
    shared_->owner = nullptr;
    shared_->waiting.clear();
    shared_->wake.notify_all();
    shared_->ended.wait_for(lock, std::chrono::milliseconds(kShutdownWaitMs),
                            [this] { return shared_->threads == 0; });
}

void ChildFolderReader::setLister(ListFolders list) {
    std::lock_guard lock(shared_->mutex);
    shared_->list = std::move(list);
}

void ChildFolderReader::setAccessCheck(CheckAccess check) {
    std::lock_guard lock(shared_->mutex);
    shared_->check = std::move(check);
}

ChildFolderReader::CheckAccess ChildFolderReader::accessCheck() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->check;
}

void ChildFolderReader::run(Work work) {
    std::unique_lock lock(shared_->mutex);
    shared_->waiting.push_front(Question{{}, false, false, std::move(work)});
    shared_->wakeAnswerer(lock, shared_);
}

void ChildFolderReader::request(const std::string& folderKey, bool list, bool checkAccess) {
    std::unique_lock lock(shared_->mutex);
    if (const auto held = shared_->inHand.find(folderKey); held != shared_->inHand.end()) {
        list = list && !held->second.listing;
        checkAccess = checkAccess && !held->second.checking;
    }
    Question question{folderKey, list, checkAccess, {}};
    std::deque<Question>& waiting = shared_->waiting;
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
        if (it->work || it->folderKey != folderKey) continue;
        question.list = question.list || it->list;
        question.checkAccess = question.checkAccess || it->checkAccess;
        waiting.erase(it);
        break;
    }
    if (!question.list && !question.checkAccess) return;
    waiting.push_front(std::move(question));
    shared_->wakeAnswerer(lock, shared_);
}

void ChildFolderReader::answerQuestions(const std::shared_ptr<Shared>& shared) {
    pthread_setname_np(pthread_self(), "quarrion-tree");
    std::unique_lock lock(shared->mutex);
    for (;;) {
        ++shared->idleThreads;
        shared->wake.wait(lock, [&] { return !shared->owner || !shared->waiting.empty(); });
        --shared->idleThreads;
        if (!shared->owner) break;
        const Question question = std::move(shared->waiting.front());
        shared->waiting.pop_front();
        if (question.work) {
            lock.unlock();
            std::function<void()> then = question.work();
            lock.lock();
            if (then) shared->handOver(lock, std::move(then));
            continue;
        }
        const std::string& key = question.folderKey;
        Shared::InHand& held = shared->inHand[key];
        held.listing = held.listing || question.list;
        held.checking = held.checking || question.checkAccess;
        if (question.checkAccess) {
            const CheckAccess check = shared->check;
            lock.unlock();
            Access access;
            try {
                access = check(key);
            } catch (...) {
                // A check that fails tells what it could not find: none of them.
            }
            lock.lock();
            shared->inHand[key].checking = false;
            shared->handOver(lock, [owner = shared->owner, key, access] { owner->accessChecked_(key, access); });
        }
        if (question.list) {
            const ListFolders list = shared->list;
            lock.unlock();
            std::vector<std::string> folders;
            std::exception_ptr failure;
            bool onDisk = true;
            try {
                folders = list(key);
                if (folders.empty()) onDisk = folderExists(key);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            shared->inHand[key].listing = false;
            shared->handOver(lock, [owner = shared->owner, key, folders = std::move(folders), onDisk, failure] {
                owner->listed_(key, folders, onDisk, failure);
            });
        }
        if (const auto it = shared->inHand.find(key); !it->second.listing && !it->second.checking)
            shared->inHand.erase(it);
    }
    --shared->threads;
    shared->ended.notify_all();
}

}  // namespace quarrion
