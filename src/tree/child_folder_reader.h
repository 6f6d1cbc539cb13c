#pragma once
// ChildFolderReader: lists the child folders of tree nodes on a thread of its
// own, one folder after another in the order asked, and hands each listing
// to the thread that owns it (the window's), where the tree adds the nodes.
// A folder on a slow or hung disk holds up its own listing, never the window.

#include <QObject>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quarrion {

class ChildFolderReader : public QObject {
    Q_OBJECT
public:
    // The child folders of a folder key, as complete paths without the
    // trailing "/" (ChildFolderLister::folders); a failure is thrown.
    using ListFolders = std::function<std::vector<std::string>(const std::string& folderKey)>;
    // A listing handed over: the folders, or its failure (null for none).
    using Listed = std::function<void(const std::string& folderKey, const std::vector<std::string>& folders,
                                      std::exception_ptr failure)>;

    // listed runs on this object's thread for every request, in order.
    explicit ChildFolderReader(Listed listed, QObject* parent = nullptr);
    // Waits for the listing in hand (a hung disk holds this up); the
    // requests not begun are dropped.
    ~ChildFolderReader() override;

    // How folders are listed (listChildFolders by default; tests put their
    // own). Called on the reader's thread.
    void setLister(ListFolders list);
    // Lists folderKey on the calling thread, with the same lister.
    std::vector<std::string> listNow(const std::string& folderKey) const;
    // Asks for the listing of folderKey; listed follows later. Any number
    // may wait; the reader thread starts with the first.
    void request(const std::string& folderKey);

private:
    void run();

    Listed listed_;
    ListFolders list_;
    mutable std::mutex mutex_;  // guards what follows
    std::condition_variable wake_;
    std::deque<std::string> waiting_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace quarrion
