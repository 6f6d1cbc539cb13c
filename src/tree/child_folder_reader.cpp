#include "tree/child_folder_reader.h"

#include "platform/child_folder_lister.h"

#include <pthread.h>


namespace quarrion {

ChildFolderReader::ChildFolderReader(Listed listed, QObject* parent)
    : QObject(parent), listed_(std::move(listed)), list_(listChildFolders) {}

ChildFolderReader::~ChildFolderReader() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ChildFolderReader::setLister(ListFolders list) {
    std::lock_guard lock(mutex_);
    list_ = std::move(list);
}

std::vector<std::string> ChildFolderReader::listNow(const std::string& folderKey) const {
    ListFolders list;
    {
        std::lock_guard lock(mutex_);
        list = list_;
    }
    return list(folderKey);
}

void ChildFolderReader::request(const std::string& folderKey) {
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(folderKey);
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

void ChildFolderReader::run() {
    pthread_setname_np(pthread_self(), "quarrion-tree");
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_) return;
        const std::string folderKey = std::move(waiting_.front());
        waiting_.pop_front();
        const ListFolders list = list_;
        lock.unlock();
        std::vector<std::string> folders;
        std::exception_ptr failure;
        try {
            folders = list(folderKey);
        } catch (...) {
            failure = std::current_exception();
        }
        // Delivered on this object's thread; dropped once it is gone.
        QMetaObject::invokeMethod(
            this,
            [this, folderKey, folders = std::move(folders), failure] {
                listed_(folderKey, folders, failure);
            },
            Qt::QueuedConnection);
        lock.lock();
    }
}

}  // namespace quarrion
