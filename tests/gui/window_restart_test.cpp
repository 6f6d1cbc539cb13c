// A run of the window that ends in any way leaves nothing that spoils the
// next: a kill, a termination signal (which closes the window as File > Exit
// does) and an ordinary exit with any tab in front. The window runs as its
// own process, the program as a user starts it. Closing the window ends the
// program promptly however deep the folder being scanned (the limits are
// generous; bench/deep_chain_bench.sh measures the real figures).
#include "window_test_fixture.h"

#include "command_line_fixture.h"
#include "store/database.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <fstream>

namespace quarrion::test {
namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;

// A tree whose scan writes several thousand pages of log.
void makeSizeableTree(const TempDir& tree) {
    for (int d = 0; d < kFolders; ++d)
        for (int f = 0; f < kFilesPerFolder; ++f)
            writeFile(tree / ("folder" + std::to_string(d) + "/a-file-with-a-longer-name-" + std::to_string(f) + ".txt"),
                      "x");
}

std::int64_t fileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Whether process pid has its own handler for signal (its caught signals
// in /proc): the window has then been built and its event loop is near.
bool catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// Asks the scan database at path, read-only (never taking the log into the
// file), for one number; nothing while it cannot be read.
std::optional<std::int64_t> askDatabase(const std::string& path, const std::string& sql) {
    try {
        Database db;
        db.openReadOnly(path);
        return valueInt(db.scalar(sql));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// What a long scan does to the log while the window runs: the engine copies
// it into the file (a checkpoint), and the next commits, which grow the file,
// start it afresh. The log then holds pages that only fit the file it was
// copied into.
void checkpointAndGrow(const std::string& path) {
    Database db;
    db.open(path);
    db.execute("PRAGMA busy_timeout=60000");  // the window may be writing still (its index builds, on a loaded machine)
    db.execute("PRAGMA wal_checkpoint(PASSIVE)");
    db.execute("INSERT INTO details (drive, fullPath, parentFolder, isFolder) "
               "SELECT drive, fullPath || '.more', parentFolder, isFolder FROM details LIMIT 1000");
    db.close();
}

template <typename Condition>
bool waitFor(Condition condition) {
    for (int tries = 0; tries < 3000; ++tries) {
        if (condition()) return true;
        usleep(10000);
    }
    return false;
}

constexpr int kCloseLimitMs = 20000;

// The last row committed (its idx, which grows with every row; 0 for none),
// asked in a way that costs the same for a table of any size.
std::int64_t lastRowCommitted(const std::string& database) {
    return askDatabase(database, "SELECT coalesce(max(idx), 0) FROM details").value_or(0);
}

// How many of the threads a scan starts (its own, its readers) this process
// still runs.
int scanThreadsRunning() {
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* task = readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && (name == "quarrion-scan" || name == "quarrion-reader")) ++count;
    }
    closedir(tasks);
    return count;
}

class WindowProcess : public ::testing::Test {
protected:
    std::vector<std::string> window(const std::vector<std::string>& args = {}) const {
        std::vector<std::string> argv = {buildDir() + "quarrion", "--home", home.path()};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
    std::string database() const { return home / "main.dat"; }
    TempDir home, tree, output;
};

TEST_F(WindowProcess, AStartAfterAKillOrATerminationOpensWithEmptyDetailsAndNoMessage) {
    makeSizeableTree(tree);
    for (const int signal : {SIGKILL, SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        {
            RunningCommand first(window({tree.path()}), output / "first");
            // The scan has ended once its folder is marked complete; its log
            // went past the engine's checkpoint and holds pages still.
            const std::string top = withTrailingSlash(tree.path()).substr(1);
            ASSERT_TRUE(waitFor([&] {
                return askDatabase(database(), "SELECT count(*) FROM details WHERE fullPath = '" + top +
                                                   "' AND scanCompleteTime IS NOT NULL") == 1;
            }));
            checkpointAndGrow(database());
            ASSERT_GT(fileSize(database() + "-wal"), 0);
            if (signal != SIGKILL) {
                ASSERT_TRUE(waitFor([&] { return catches(first.pid(), SIGTERM); }));
            }
            const int status = first.signalAndWait(signal);
            if (signal == SIGKILL) {
                EXPECT_TRUE(WIFSIGNALED(status));
            } else {
                // Closed as File > Exit closes: the log is in the file and gone.
                ASSERT_TRUE(WIFEXITED(status)) << status;
                EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
                EXPECT_TRUE(fileExists(home / "settings.ini"));
                EXPECT_FALSE(fileExists(database() + "-wal"));
            }
        }
        RunningCommand second(window(), output / "second");
        ASSERT_TRUE(waitFor([&] { return catches(second.pid(), SIGTERM); }));
        EXPECT_EQ(askDatabase(database(), "SELECT count(*) FROM details"), 0);
        const int status = second.signalAndWait(SIGTERM);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
        EXPECT_FALSE(fileExists(home / "errorLog.txt")) << readFile(home / "errorLog.txt");
    }
}

TEST_F(WindowProcess, ClosingTheWindowDuringTheScanOfAChainTenThousandFoldersDeepEndsTheProcess) {
    const Chain chain(tree / "chain", 10000);
    RunningCommand running(window({chain.path()}), output / "window");
    ASSERT_TRUE(waitFor([&] { return catches(running.pid(), SIGTERM) && lastRowCommitted(database()) > 0; }));
    const int status = running.signalAndWaitAtMost(SIGTERM, kCloseLimitMs);
    ASSERT_NE(status, -1) << "still running " << kCloseLimitMs << " ms after the window was closed";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_FALSE(fileExists(home / "errorLog.txt")) << readFile(home / "errorLog.txt");
}

using WindowExit = WindowTest;

TEST_F(WindowExit, LeavesNoLogBesideTheDatabaseWithAnyTabInFront) {
    makeSizeableTree(files);
    for (int tab = 0; tab < resultTabs(*window)->count(); ++tab) {
        SCOPED_TRACE(tab);
        showResultTab(tab);
        goAndWait(files.path());
        const std::int64_t rows = detailsCount();
        closeWindow();
        for (const char* companion : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(fileExists(home / "main.dat" + companion));
        EXPECT_EQ(askDatabase(home / "main.dat", "SELECT count(*) FROM details"), rows);
        openWindow();
    }
}

using WindowScan = WindowTest;

// Scanning the folder that holds the scan database records neither it nor
// the files SQLite keeps beside it while the scan writes them.
TEST_F(WindowScan, LeavesTheScanDatabaseAndItsCompanionsOut) {
    writeFile(home / "notes.txt", "12345");
    goAndWait(home.path());
    ASSERT_EQ(valueInt(database().db().scalar("SELECT count(*) FROM details WHERE fileName = 'notes.txt'")), 1);
    EXPECT_EQ(valueInt(database().db().scalar("SELECT count(*) FROM details WHERE fileName LIKE 'main.dat%'")),
              0);
}

TEST_F(WindowScan, ClosingTheWindowRightAfterACancelOfTheScanAgainEndsEveryScanThread) {
    const int depth = 5000;
    const Chain chain(files / "chain", depth);
    // The walk reads every folder itself, and at the folder counted stopAt
    // waits until the cancel was chosen: each cancel comes when the walk is
    // that deep.
    std::atomic<int> opened = 0, stopAt = depth / 2;
    std::atomic<bool> reached = false, cancelChosen = false;
    walkOptions.readers = 0;
    walkOptions.hooks.beforeOpen = [&](const std::string&) {
        if (++opened != stopAt) return;
        reached = true;
        for (int waited = 0; waited < kCloseLimitMs && !cancelChosen; ++waited) usleep(1000);
    };
    const auto cancelWhenReached = [&] {
        if (!waitUntil([&] { return reached.load(); }, 60000)) return false;
        chooseMenu("CancelScan");
        cancelChosen = true;
        return true;
    };
    // The first scan, cancelled half way down; then the scan again, which
    // keeps the rows of the first, cancelled deeper down, and the window
    // closed at once.
    typeAndGo(*window, chain.path());
    ASSERT_TRUE(cancelWhenReached());
    ASSERT_TRUE(waitForScan(*window));
    opened = 0;
    stopAt = depth * 3 / 4;
    reached = cancelChosen = false;
    typeAndGo(*window, chain.path());
    ASSERT_TRUE(cancelWhenReached()) << "the scan again walks down the chain";
    const auto start = std::chrono::steady_clock::now();
    closeWindow();
    const auto closedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(closedMs, kCloseLimitMs);
    EXPECT_EQ(scanThreadsRunning(), 0);
}

}  // namespace
}  // namespace quarrion::test
