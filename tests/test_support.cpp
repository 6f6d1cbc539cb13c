/*
 * Gives the tests scratch folders, file helpers, child processes and folder trees with known disk
 * usage. An environment registered before main() points the error log at a scratch folder and,
 * after the last test, checks that the working folder's own log was not touched. Child processes
 * come in two kinds: runUnprivileged forks and runs code of the test itself, while runProcess
 * starts another program and collects its output. Folder paths handed out here end in a slash, so
 * a file name can be appended directly.
 */
#include "test_support.h"

#include "settings/error_log.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <ftw.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

// runProcess hands this to execve, so variables added with putenv in the child reach the program
// it starts.
extern char** environ;

namespace quarrion::test {
namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    // A result other than 0 would stop nftw, so one entry that cannot be removed does not keep the
    // rest from being deleted.
    return 0;
}

int makeWritable(const char* path, const struct stat* st, int type, struct FTW*) {
    // Deleting an entry needs rights on its folder, not on the entry, so only folders are changed.
    // FTW_DNR marks a folder that could not be read. The owner's rights are added and the other
    // permission bits stay.
    if (type == FTW_D || type == FTW_DNR) chmod(path, (st->st_mode & 07777) | 0700);
    return 0;
}

std::string slurp(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
}

// What a file looks like from outside: enough to tell that it was written.
struct FileState {
    bool exists = false;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileState& other) const {
        // The time is compared to the nanosecond so that a rewrite which leaves the size unchanged
        // is noticed as well.
        return exists == other.exists && size == other.size && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

FileState stateOf(const char* path) {
    FileState state;
    struct stat info {};
    if (lstat(path, &info) == 0) state = {true, info.st_size, info.st_mtim};
    return state;
}

constexpr const char* kWorkingFolderLog = "errorLog.txt";

class ScratchErrorLog final : public ::testing::Environment {
public:
    void SetUp() override {
        // The state is taken first, so a log already lying in the working folder is no failure;
        // only a change during the run is.
        before_ = stateOf(kWorkingFolderLog);
        resetErrorLog();
    }
    void TearDown() override {
        if (!(stateOf(kWorkingFolderLog) == before_))
            ADD_FAILURE() << "a test wrote " << kWorkingFolderLog << " into the working folder";
    }

private:
    FileState before_;
};

// The variable exists so that the registration runs during static initialization. GoogleTest takes
// ownership of the object and deletes it.
[[maybe_unused]] ::testing::Environment* const scratchErrorLog =
    ::testing::AddGlobalTestEnvironment(new ScratchErrorLog);

}  // namespace

std::string scratchLogFolder() {
    // Created at the first call and removed when the process exits, so the log folder outlives
    // every single test.
    static const TempDir folder;
    return folder.path();
}

void resetErrorLog() { configureErrorLog(nullptr, scratchLogFolder()); }

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quarrion-test-XXXXXX";
    // mkdtemp replaces the X characters in the string itself, which is why the pattern must be a
    // modifiable copy.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern + "/";
}

TempDir::~TempDir() {
    // Rights are restored before anything is deleted. The second walk uses FTW_DEPTH because a
    // folder can be removed only once it is empty, and FTW_PHYS keeps both walks from following
    // links out of the scratch folder.
    nftw(path_.c_str(), makeWritable, 32, FTW_PHYS);
    nftw(path_.c_str(), removeEntry, 32, FTW_DEPTH | FTW_PHYS);
}

void makeDir(const std::string& path) {
    // Creates each parent in turn: "/a/b" makes "/a" and then "/a/b". A folder that already exists
    // makes mkdir fail, which is ignored.
    for (size_t pos = 1; pos <= path.size(); ++pos)
        if (pos == path.size() || path[pos] == '/') mkdir(path.substr(0, pos).c_str(), 0755);
}

void writeFile(const std::string& path, const std::string& text) {
    const auto slash = path.rfind('/');
    if (slash != std::string::npos) makeDir(path.substr(0, slash));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that cannot be opened yields the same empty text as an empty file.
    return text.str();
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        closedir(dir);
    }
    // readdir promises no order, so sorting lets a test compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

// Permission checks do not bind root, so another id stands in for it; an ordinary user can serve
// as itself.
uid_t unprivilegedUid() { return geteuid() == 0 ? 65534 : geteuid(); }

int runUnprivileged(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0) {
            const uid_t id = unprivilegedUid();
            // The user id goes last, because after setuid the process may no longer change its
            // groups.
            if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0) _exit(126);
        }
        // _exit skips static destructors, so the child does not delete the scratch log folder its
        // parent still uses. Only the low eight bits of the result survive, so the body should
        // return 0 to 255.
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string buildDir() { return std::string(QUARRION_BUILD_DIR) + "/"; }

ProcessResult runProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    ProcessResult result;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return result;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        // putenv keeps the pointer and makes no copy. The strings belong to the caller's vector
        // and last until execve; the parent's environment is unaffected.
        for (const auto& entry : extraEnv) putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execve(args[0], args.data(), environ);
        // Reached only if execve fails. It searches no PATH, so the first argument must be a path
        // to the program.
        _exit(127);
    }
    // The parent must close its own write ends, or the reads below would never see the end of the
    // output.
    close(outPipe[1]);
    close(errPipe[1]);
    // Read standard error in a second pass only after standard output ends;
    // the tests' programs write little, well under a pipe's buffer.
    result.out = slurp(outPipe[0]);
    result.err = slurp(errPipe[0]);
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    // Waiting before the pipes are drained could hang for good on a child blocked by a full pipe.
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace quarrion::test

namespace quarrion::test {

bool enterPrivateMountNamespace() {
    // Making every mount private keeps what is mounted later from spreading back to the system.
    // Without the needed privilege the result is false.
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

int threadsNamed(const std::string& prefix) {
    int count = 0;
    for (const std::string& task : folderEntries("/proc/self/task")) {
        // A thread may end between the listing and this read; its name is then empty and does not
        // match. Linux keeps only 15 characters of a thread name, so a longer prefix finds
        // nothing.
        const std::string name = readFile("/proc/self/task/" + task + "/comm");
        if (name.compare(0, prefix.size(), prefix) == 0) ++count;
    }
    return count;
}

int threadsNamedOnceExited(const std::string& prefix, int expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int count = threadsNamed(prefix);
    // A finished thread can stay listed for a moment. After two seconds the actual count is
    // returned, so the caller's comparison shows how many were left.
    while (count > expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        count = threadsNamed(prefix);
    }
    return count;
}

std::int64_t bytesOnDisk(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) ADD_FAILURE() << "cannot stat " << path;
    // st_blocks counts units of 512 bytes, whatever the block size of the file system.
    return static_cast<std::int64_t>(info.st_blocks) * 512;
}

std::int64_t duBytes(const std::string& path) {
    const ProcessResult result = runProcess({"/usr/bin/du", "-sB1", path});
    EXPECT_EQ(result.status, 0) << result.err;
    // du prints the number, a tab and the path; the conversion stops at the tab.
    return std::strtoll(result.out.c_str(), nullptr, 10);
}

DiskUsageTree::DiskUsageTree(const std::string& top) : folder(top) {
    writeFile(folder + "sparse.img", "");
    // Extending the file this way leaves a hole, so its length far exceeds its disk usage. Only
    // the 8192 bytes written below at 1 MiB need blocks.
    if (truncate((folder + "sparse.img").c_str(), kSparseSize) != 0) ADD_FAILURE() << "cannot size sparse.img";
    const int fd = open((folder + "sparse.img").c_str(), O_WRONLY);
    const std::string data(8192, 's');
    EXPECT_EQ(pwrite(fd, data.data(), data.size(), 1 << 20), static_cast<ssize_t>(data.size()));
    close(fd);
    writeFile(folder + kLinkNames[0], std::string(kLinkedSize, 'l'));
    for (const char* name : {kLinkNames[1], kLinkNames[2]})
        EXPECT_EQ(link((folder + kLinkNames[0]).c_str(), (folder + name).c_str()), 0) << name;
    writeFile(folder + "small.txt", "0123456789");
    writeFile(folder + "sub/data.bin", std::string(30000, 'd'));
}

// The three linked names share one set of blocks, so only the first is added. Folders are left
// out, although du counts them.
std::int64_t DiskUsageTree::filesOnDisk() const {
    return bytesOnDisk(folder + "sparse.img") + bytesOnDisk(folder + kLinkNames[0]) +
           bytesOnDisk(folder + "small.txt") + bytesOnDisk(folder + "sub/data.bin");
}

void makeChain(const std::string& top, int depth) {
    makeDir(top);
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < depth && fd >= 0; ++level) {
        // Working relative to the open folder keeps each name one letter long, so the chain can
        // grow deeper than the longest path the system accepts.
        mkdirat(fd, "d", 0755);
        const int file = openat(fd, "f", O_CREAT | O_WRONLY, 0644);
        if (file >= 0) {
            (void)!write(file, "x", 1);
            close(file);
        }
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
        // The parent is closed as soon as its child is open, so the number of descriptors does not
        // grow with the depth. A failed open gives -1 and ends the loop.
        close(fd);
        fd = next;
    }
    if (fd >= 0) close(fd);
}

}  // namespace quarrion::test
