#pragma once
// Shared helpers of the test programs: scratch folders, a message recorder,
// and the paths of the built program.

#include "platform/user_messages.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <functional>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace quarrion::test {

// A fresh folder under the system's temp folder, removed with everything in
// it (whatever its permissions) when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The folder, ending in "/".
    const std::string& path() const { return path_; }
    // path() + relative.
    std::string operator/(const std::string& relative) const { return path_ + relative; }

private:
    std::string path_;
};

// Writes text to path (creating parent folders).
void writeFile(const std::string& path, const std::string& text);
std::string readFile(const std::string& path);
void makeDir(const std::string& path);
// The names in a folder (without "." and ".."), sorted; empty when unreadable.
std::vector<std::string> folderEntries(const std::string& folder);

// Records every message instead of showing it: those of whoever it is handed
// to, and while alive the error log's (it installs itself). Questions are
// recorded too and answered from `answers` in order (then defaultAnswer).
class MessageRecorder final : public UserMessages {
public:
    MessageRecorder() { setUserMessages(this); }
    ~MessageRecorder() override { setUserMessages(nullptr); }
    // Safe from a scan's thread.
    void showMessage(const std::string& text) override {
        std::lock_guard lock(mutex_);
        messages.push_back(text);
    }
    // A failure is recorded among the messages and, once more, among the errors.
    void showError(const std::string& text) override {
        std::lock_guard lock(mutex_);
        messages.push_back(text);
        errors.push_back(text);
    }
    bool askYesNo(const std::string& text, bool defaultAnswer) override {
        questions.push_back(text);
        if (answers.empty()) return defaultAnswer;
        const bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::vector<std::string> messages;
    std::vector<std::string> errors;
    std::vector<std::string> questions;
    std::vector<bool> answers;

private:
    std::mutex mutex_;
};

// Limits the size of files this process writes while alive, so a write can
// be made to fail (with EFBIG: the signal is ignored meanwhile) even as root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

// Moves this process into a mount namespace of its own whose mounts do not
// reach the system's, so that a test may mount file systems without other
// tests (which read the system's mounts, e.g. for the drives) seeing them;
// they go when the process ends. Each test runs in a process of its own.
// False when the system does not allow it (not root).
bool enterPrivateMountNamespace();

// The threads of this process whose name begins with prefix (names are cut
// to 15 bytes by the system).
int threadsNamed(const std::string& prefix);

// threadsNamed once joined threads have left the task list: the system wakes
// a joiner before it removes the thread's entry, so a count taken straight
// after a join can still see it. Waits up to two seconds for the count to
// fall to expected and returns the count then.
int threadsNamedOnceExited(const std::string& prefix, int expected);

// Every test program starts with the error log pointed at a scratch folder
// of its own (a test that trips logError without choosing a folder must not
// write errorLog.txt where the tests run); the run fails if the working folder
// gains or changes an errorLog.txt all the same. resetErrorLog() points the
// log back at that folder after a test chose another.
void resetErrorLog();
std::string scratchLogFolder();

// Permissions do not bind root. runUnprivileged runs body in a child process
// that, when this process is root, has dropped to the unprivileged user
// unprivilegedUid() (65534) first, and returns the child's exit status (body's
// result), or -1 when it did not exit normally. body must not use gtest
// assertions: it reports through its result.
uid_t unprivilegedUid();
int runUnprivileged(const std::function<int()>& body);

// Bytes the blocks of path take on disk (st_blocks x 512; a symbolic link
// itself, never followed).
std::int64_t bytesOnDisk(const std::string& path);
// What `du -sB1 path` says: the disk usage of a tree, each file once.
std::int64_t duBytes(const std::string& path);

// A tree under folder (ending in "/") where disk usage and apparent size
// part: sparse.img (8 MiB with 8 KiB of data), one 100000-byte file under
// three names in links/ (one.bin, two.bin, three.bin), small.txt (10 bytes)
// and sub/data.bin (30000 bytes).
struct DiskUsageTree {
    static constexpr std::int64_t kSparseSize = 8 << 20;
    static constexpr std::int64_t kLinkedSize = 100000;
    static constexpr const char* kLinkNames[] = {"links/one.bin", "links/two.bin", "links/three.bin"};
    explicit DiskUsageTree(const std::string& folder);
    // The disk usage of every file, each inode once, as stat tells it.
    std::int64_t filesOnDisk() const;
    std::string folder;
};

// The build folder (holds the quarrion executable and 001.dat), ending in "/".
std::string buildDir();

// Runs argv (argv[0] a path) with extra environment entries, captures its
// standard output and error, and returns its exit status.
struct ProcessResult {
    int status = -1;
    std::string out;
    std::string err;
};
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnv = {});

// A chain of folders depth deep below top (each holding a one-byte file and
// the next folder), made by names relative to each folder: the whole path
// soon passes what the system resolves.
void makeChain(const std::string& top, int depth);

// Makes a chain (makeChain) and removes it at the end (rm copes with paths
// longer than the system resolves, which a TempDir's own removal does not).
class Chain {
public:
    Chain(const std::string& top, int depth) : top_(top) { makeChain(top, depth); }
    ~Chain() { runProcess({"/bin/rm", "-rf", top_}); }
    const std::string& path() const { return top_; }

private:
    std::string top_;
};

}  // namespace quarrion::test
