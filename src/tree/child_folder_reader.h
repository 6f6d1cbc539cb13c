#pragma once
// ChildFolderReader: answers the folder tree's questions about folders (their
// child folders; whether they can be listed and entered) on a few threads of
// its own, and hands each answer to the thread that owns it (the window's).
//
// A folder on a slow or hung disk (a network mount that does not answer)
// holds up only its own answer: the others go to the other threads, newest
// question first. At most kMaxThreads questions are in hand at once; only
// when that many folders hang at the same time does the next one wait. A
// question about a folder already asked about is answered once for both.

#include <QObject>

#include <memory>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace quarrion {

class ChildFolderReader : public QObject {
    Q_OBJECT
public:
    // The most threads that answer at once.
    static constexpr int kMaxThreads = 4;
    // How long the destructor waits for answers in hand before it leaves
    // their threads behind.
    static constexpr int kShutdownWaitMs = 500;

    // The child folders of a folder key, as complete paths without the
    // trailing "/" (ChildFolderLister::folders); a failure is thrown.
    using ListFolders = std::function<std::vector<std::string>(const std::string& folderKey)>;
    // Whether a folder is there (folderExists), can be listed (folderIsReadable)
    // and entered (canEnterFolder).
    struct Access {
        bool onDisk = false;
        bool listable = false;
        bool enterable = false;
    };
    using CheckAccess = std::function<Access(const std::string& folderKey)>;

    // A listing handed over: the folders, or its failure (null for none);
    // onDisk tells, for an empty listing, whether the folder is there at all
    // (true otherwise).
    using Listed = std::function<void(const std::string& folderKey, const std::vector<std::string>& folders,
                                      bool onDisk, std::exception_ptr failure)>;
    using AccessChecked = std::function<void(const std::string& folderKey, Access access)>;

    // listed and accessChecked run on this object's thread, one call per
    // answer; an answer of a folder asked for both comes access first.
    ChildFolderReader(Listed listed, AccessChecked accessChecked, QObject* parent = nullptr);
    // Drops the questions not begun and waits up to kShutdownWaitMs for those
    // in hand. A thread still stuck then (in a listing that does not return)
    // is left to end on its own: it hands nothing over any more and touches
    // only what it shares with no one but this object's other threads.
    ~ChildFolderReader() override;

    // How folders are listed (listChildFolders by default) and checked
    // (folderExists, folderIsReadable and canEnterFolder); tests put their own. Called on the
    // reader's threads, also after this object is gone (see the destructor).
    void setLister(ListFolders list);
    void setAccessCheck(CheckAccess check);

    // Asks for the listing of folderKey (list) and whether it is there and
    // can be listed and entered (checkAccess); the answers follow later. Asked again while
    // the first is not begun, the question moves to the front of those
    // waiting; while it is in hand, its answer serves both.
    void request(const std::string& folderKey, bool list, bool checkAccess);

    // Work for the reader's threads that is no question about one folder: it
    // runs there, with the questions (newest first), and what it returns runs
    // afterwards on this object's thread, unless this object is gone by then.
    // work touches only what outlives this object (see the destructor) and
    // handles its own failures.
    using Work = std::function<std::function<void()>()>;
    void run(Work work);
    // The check that request uses (setAccessCheck), for work that checks folders.
    CheckAccess accessCheck() const;

private:
    struct Shared;
    struct Question;
    static void answerQuestions(const std::shared_ptr<Shared>& shared);

    Listed listed_;
    AccessChecked accessChecked_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace quarrion
