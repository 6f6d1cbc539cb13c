// The history store, in an SQLite file and on a private PostgreSQL server
// alike: real scans recorded by `quarrion scan`, the figures of every folder
// at every recorded scan, only changes stored, pruning, and recorders that
// run at once.

#include "cli/command_line.h"
#include "history_backend_fixture.h"
#include "scan/history_feed.h"
#include "scan/scan_history.h"
#include "store/database.h"
#include "store/history_store_open.h"
#include "store/scan_folder_figures.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace quarrion {
namespace {

using test::TempDir;
using test::writeFile;

// Each test runs once per backend: `server` is set for PostgreSQL, otherwise `store` is the path
// of an SQLite file. The helpers look at the store from outside, on connections of their own, so
// they count committed rows only and can tell when a recorder holds a lock or a transaction.
class HistoryStoreTest : public test::HistoryBackendTest {
protected:
    // Scans the tree into the store, keeping the scan database as work/NAME.
    std::string scan(const std::string& name) {
        const std::string db = work / name;
        // One walk fills both the scan database and the store, so figuresOf() on the returned path
        // gives exactly what the store should answer for that scan, even after the tree has
        // changed again.
        const auto result = quarrion({"scan", tree.path(), "--db", db, "--no-owners", "--store", store});
        // EXPECT rather than ASSERT, as ASSERT needs a function returning void; a failed scan is
        // reported with its error text and the test goes on.
        EXPECT_EQ(result.status, kExitOk) << result.err;
        return db;
    }

    // What a scan database says of the tree: the figures the store must give.
    std::vector<FolderFigures> figuresOf(const std::string& db) {
        Database scanDb;
        scanDb.openReadOnly(db);
        std::vector<FolderFigures> folders = readScanFolderFigures(scanDb, treeKey()).folders;
        // Vectors compare element by element, so both sides need one order. The store answers by
        // path, and this puts the scan's folders in the same order, the tree itself first.
        std::sort(folders.begin(), folders.end(), [](auto& a, auto& b) { return a.path < b.path; });
        return folders;
    }

    // Each call gives a fresh store object, so the answers come from the database and not from
    // anything a recorder still holds in memory.
    std::unique_ptr<HistoryStore> open() { return openHistoryStore(store, false); }

    std::int64_t storedFolderRows() {
        if (server) return std::stoll(server->query("SELECT count(*) FROM folderStates"));
        Database db;
        db.openReadOnly(store);
        return valueInt(db.scalar("SELECT count(*) FROM folderStates"));
    }

    std::int64_t storedPaths() {
        if (server) return std::stoll(server->query("SELECT count(*) FROM folderPaths"));
        Database db;
        db.openReadOnly(store);
        return valueInt(db.scalar("SELECT count(*) FROM folderPaths"));
    }

    // Another connection finds folder rows being written into the store,
    // not yet committed (SQLite: the file's write lock is taken; PostgreSQL:
    // another session holds the folder rows' write lock).
    bool folderRowsBeingWritten() {
        // PostgreSQL folds unquoted names to lower case, hence 'folderstates'. An INSERT, UPDATE
        // or DELETE takes RowExclusiveLock on its table and keeps it until its transaction ends,
        // so a lock of another session means rows not yet committed. The pid test leaves out this
        // query's own session.
        if (server)
            return server->query("SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                                 "WHERE c.relname = 'folderstates' AND l.mode = 'RowExclusiveLock' "
                                 "AND l.pid <> pg_backend_pid()") != "0";
        // The plain SQLite API is used because the answer lies in the result code. Without
        // SQLITE_OPEN_CREATE a store that does not exist yet fails to open here instead of being
        // created empty by the probe.
        sqlite3* other = nullptr;
        if (sqlite3_open_v2(store.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // sqlite3_open_v2 usually hands back a handle even when it fails, and that handle must
            // still be closed.
            sqlite3_close(other);
            return false;  // not made yet
        }
        // BEGIN IMMEDIATE asks for the write lock at once rather than at the first write. This
        // connection sets no busy timeout, so a lock held elsewhere comes back as SQLITE_BUSY
        // without waiting.
        const int rc = sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // If the lock was free, the probe has just taken it and must give it back. If BEGIN
        // failed, there is no transaction and this only returns an error that is ignored.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        return rc == SQLITE_BUSY;
    }
    // Some other connection is inside a transaction of the store, whatever
    // it does there.
    bool transactionOpen() {
        // xact_start is set for as long as a session has a transaction open, even while it sits
        // idle in it. The backend type leaves out the server's own workers, such as autovacuum,
        // which open transactions at times of their own.
        if (server)
            return server->query("SELECT count(*) FROM pg_stat_activity WHERE xact_start IS NOT NULL AND "
                                 "backend_type = 'client backend' AND pid <> pg_backend_pid()") != "0";
        // For SQLite the write lock stands for the transaction; one that has only read is not seen
        // here.
        return folderRowsBeingWritten();
    }
};

TEST_P(HistoryStoreTest, AnUnchangedRescanStoresItsScanAndNoFolderRows) {
    writeFile(tree / "a/one.txt", "12345");
    writeFile(tree / "a/b/two.txt", "12");
    writeFile(tree / "c/three.txt", "1");
    const std::string first = scan("1.db");
    const std::int64_t rowsAfterFirst = storedFolderRows();
    // Four folders: the tree, a/, a/b/ and c/. The first scan has no earlier state to compare
    // with, so each gets a row.
    EXPECT_EQ(rowsAfterFirst, static_cast<std::int64_t>(figuresOf(first).size())) << "every folder once";
    scan("2.db");
    EXPECT_EQ(storedFolderRows(), rowsAfterFirst);
    const auto store = open();
    // The second scan counts as recorded although it added no folder rows.
    ASSERT_EQ(store->scansHolding(historyHostName(), treeKey()).size(), 2u);
}

// The steps run in order on one tree, and the store is questioned only after the last of them.
// Each scan must therefore still give its own figures after later scans have stored their changes
// on top, also where its folders had no new row.
TEST_P(HistoryStoreTest, EveryFolderIsAnsweredAtEveryRecordedScanAsItsScanDatabaseHoldsIt) {
    // Each step changes the tree before the next scan.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"first scan", [&] {
             writeFile(tree / "a/one.txt", "12345");
             writeFile(tree / "a/b/two.txt", "12");
             writeFile(tree / "gone/x.txt", "xxx");
         }},
        {"a file grows", [&] { writeFile(tree / "a/b/two.txt", std::string(5000, 'g')); }},
        {"a folder goes", [&] { std::filesystem::remove_all(tree / "gone"); }},
        {"nothing changes", [] {}},
        {"a folder comes, a file is added", [&] {
             writeFile(tree / "new/deep/n.txt", "nnnn");
             writeFile(tree / "a/three.txt", "3");
         }},
        {"the folder that went comes back", [&] { writeFile(tree / "gone/x.txt", "back again"); }},
    };
    std::vector<std::vector<FolderFigures>> expected;
    std::vector<std::int64_t> entries;  // the rows below the tree in each scan database
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].second();
        const std::string db = scan(std::to_string(i) + ".db");
        expected.push_back(figuresOf(db));
        Database scanDb;
        scanDb.openReadOnly(db);
        entries.push_back(readScanFolderFigures(scanDb, treeKey()).entries);
    }
    const auto store = open();
    const std::vector<RecordedScan> scans = store->scansHolding(historyHostName(), treeKey());
    // scans[i] is matched with steps[i], oldest first, so a wrong count has to stop the test
    // before the indexing.
    ASSERT_EQ(scans.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].first);
        EXPECT_EQ(scans[i].summary.entries, entries[i]);
        EXPECT_TRUE(scans[i].summary.diskUsage);
        EXPECT_EQ(store->foldersAt(scans[i], treeKey()), expected[i]);
        // A folder below holds a few of the series' paths: its own range.
        const std::string a = treeKey() + "a/";
        std::vector<FolderFigures> below;
        // The key ends in a slash, so a sibling whose name merely starts with "a" would not match.
        // At the first scan this leaves a/ and a/b/ but neither the tree nor gone/.
        for (const FolderFigures& folder : expected[i])
            if (folder.path.starts_with(a)) below.push_back(folder);
        EXPECT_EQ(store->foldersAt(scans[i], a), below);
    }
}

TEST_P(HistoryStoreTest, AFolderThatWentAndCameBackIsMissingOnlyFromTheScanWithoutIt) {
    writeFile(tree / "keep.txt", "k");
    writeFile(tree / "moving/m.txt", "1234");
    scan("1.db");
    std::filesystem::remove_all(tree / "moving");
    scan("2.db");
    writeFile(tree / "moving/m.txt", "123456789");
    scan("3.db");
    // One point comes back for each scan of the series, with empty figures where the folder was
    // not there: 4 bytes, nothing, then 9 bytes.
    const std::vector<FolderHistoryPoint> points = open()->history(historyHostName(), treeKey() + "moving/");
    ASSERT_EQ(points.size(), 3u);
    // ASSERT, as the lines after it read through the optional, which must not be done when it is
    // empty.
    ASSERT_TRUE(points[0].figures);
    EXPECT_EQ(points[0].figures->size, 4);
    EXPECT_EQ(points[0].figures->files, 1);
    EXPECT_FALSE(points[1].figures) << "gone at the second scan";
    ASSERT_TRUE(points[2].figures);
    EXPECT_EQ(points[2].figures->size, 9);
}

TEST_P(HistoryStoreTest, PruningKeepsWhatTheScansKeptAnswer) {
    writeFile(tree / "a/one.txt", "1");
    std::vector<std::string> dbs;
    for (int i = 0; i < 5; ++i) {
        writeFile(tree / ("a/grow" + std::to_string(i) + ".txt"), std::string(100 * (i + 1), 'x'));
        // The file written just above goes with the folder, so the third scan sees the tree
        // without a/. The next round's writeFile makes a/ again, now with grow3.txt alone.
        if (i == 2) std::filesystem::remove_all(tree / "a");
        dbs.push_back(scan(std::to_string(i) + ".db"));
    }
    // The first argument is how many of the newest scans to keep, and the result is how many were
    // removed: 5 - 2 = 3. The scans of rounds 3 and 4 remain, which is why they are compared with
    // dbs[3] and dbs[4].
    EXPECT_EQ(open()->prune(2, std::nullopt), 3);
    const auto store = open();
    const std::vector<RecordedScan> scans = store->scansHolding(historyHostName(), treeKey());
    ASSERT_EQ(scans.size(), 2u);
    EXPECT_EQ(store->foldersAt(scans[0], treeKey()), figuresOf(dbs[3]));
    EXPECT_EQ(store->foldersAt(scans[1], treeKey()), figuresOf(dbs[4]));
    // The second argument prunes by end time. With the largest possible time both remaining scans
    // qualify, and no folder row may outlive them.
    EXPECT_EQ(store->prune(std::nullopt, std::numeric_limits<std::int64_t>::max()), 2) << "all ended before then";
    EXPECT_TRUE(store->hosts().empty());
    EXPECT_EQ(storedFolderRows(), 0);
}

TEST_P(HistoryStoreTest, PruningForgetsThePathsOfFoldersNoKeptScanHoldsAndAPathThatComesBackIsRecordedAnew) {
    writeFile(tree / "stays/s.txt", "s");
    writeFile(tree / "goes/g.txt", "g");
    scan("1.db");
    std::filesystem::remove_all(tree / "goes");
    writeFile(tree / "stays/s.txt", "ss");
    scan("2.db");
    EXPECT_EQ(storedPaths(), 3) << "the tree, stays/ and goes/";
    // Only the second scan is kept. No row of it needs the path goes/, so that path must be
    // forgotten along with the first scan.
    EXPECT_EQ(open()->prune(1, std::nullopt), 1);
    EXPECT_EQ(storedPaths(), 2) << "goes/ went before the scan kept";

    writeFile(tree / "goes/g.txt", "back");
    const std::string third = scan("3.db");
    const auto store = open();
    const std::vector<RecordedScan> scans = store->scansHolding(historyHostName(), treeKey());
    ASSERT_EQ(scans.size(), 2u);
    EXPECT_EQ(store->foldersAt(scans[1], treeKey()), figuresOf(third));
    // Recording goes/ anew must not make it appear in the scan from before it came back: that one
    // still holds just the tree and stays/.
    EXPECT_EQ(store->foldersAt(scans[0], treeKey()).size(), 2u) << "the kept scan, without goes/";
    EXPECT_EQ(store->prune(std::nullopt, std::numeric_limits<std::int64_t>::max()), 2);
    EXPECT_EQ(storedPaths(), 0);
}

TEST_P(HistoryStoreTest, RecordersRunningAtOnceAllSucceedWithEveryRowKept) {
    // Ten processes at once: five trees of their own and five scans of one.
    constexpr int kRecorders = 10;
    std::vector<std::unique_ptr<TempDir>> trees;
    for (int i = 0; i < 5; ++i) {
        trees.push_back(std::make_unique<TempDir>());
        // Tree i gets i * 20 + 1 files spread over at most seven folders: 1 file for tree 0, 81
        // for tree 4. The differing sizes make the recorders finish at different moments.
        for (int f = 0; f <= i * 20; ++f) writeFile(*trees.back() / ("d" + std::to_string(f % 7) + "/f" + std::to_string(f)), "x");
    }
    writeFile(tree / "shared/s.txt", "shared");
    std::vector<pid_t> children;
    for (int i = 0; i < kRecorders; ++i) {
        // The first five children each scan a tree of their own, the other five all scan the
        // fixture's tree and so compete for one series.
        const std::string path = i < 5 ? trees[i]->path() : tree.path();
        const pid_t pid = fork();
        if (pid == 0) {
            const auto result = quarrion({"scan", path, "--history-only", "--no-owners", "--store", store});
            if (result.status != 0) std::fprintf(stderr, "%s", result.err.c_str());
            // _exit ends the child without running the rest of the test, the parent's exit
            // handlers or the destructors of its temporary folders. An EXPECT in the child would
            // not reach the parent, so the exit status carries the outcome.
            _exit(result.status);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto store = open();
    std::int64_t scans = 0;
    for (const HostFolder& folder : store->hosts()) scans += folder.scans;
    EXPECT_EQ(scans, kRecorders);
    for (int i = 0; i < 5; ++i) {
        char resolved[PATH_MAX];
        // The series is looked up under the resolved path with a slash at the end, so a temporary
        // folder reached through a symbolic link is still found.
        const std::string key = std::string(realpath(trees[i]->path().c_str(), resolved)) + "/";
        const auto held = store->scansHolding(historyHostName(), key);
        ASSERT_EQ(held.size(), 1u);
        const auto folders = store->foldersAt(held[0], key);
        ASSERT_FALSE(folders.empty());
        // The tree's own path is a prefix of all the others and so sorts first. Its figures cover
        // everything below it, hence the full number of files.
        EXPECT_EQ(folders.front().files, i * 20 + 1) << key;
    }
    const auto shared = store->scansHolding(historyHostName(), treeKey());
    ASSERT_EQ(shared.size(), 5u);
    for (const RecordedScan& scan : shared) EXPECT_EQ(store->foldersAt(scan, treeKey() + "shared/").at(0).size, 6);
}

TEST_P(HistoryStoreTest, AStoreWithANewerSchemaIsRefusedUnchangedAndTheScanStillWritten) {
    writeFile(tree / "a.txt", "a");
    scan("1.db");
    const std::int64_t rowsBefore = storedFolderRows();
    if (server) {
        // Any version above the program's own would do; the tables stay as they are, so only this
        // number can cause the refusal.
        server->query("UPDATE storeVersion SET version = 99");
    } else {
        Database db;
        db.open(store);
        db.execute("UPDATE storeVersion SET version = 99");
    }
    const auto result = quarrion({"scan", tree.path(), "--db", work / "2.db", "--no-owners", "--store", store});
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_NE(result.err.find("schema version 99, newer than this program's"), std::string::npos) << result.err;
    // One newline means one line of error, not a chain of follow-up messages.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_TRUE(std::filesystem::exists(work / "2.db")) << "the scan itself is written";
    EXPECT_EQ(storedFolderRows(), rowsBefore) << "nothing more recorded";
}

TEST_P(HistoryStoreTest, ARecordingDroppedWhileItsRowsAreBeingWrittenRecordsNothingAndHoldsNoTransaction) {
    const auto writer = openHistoryStore(store, true);
    const ScanSummary scan{"host", "/t/", 1, 2, 30001, true};
    {
        // Enough folders that their rows go into the store as they come.
        HistoryStore::Recording recording(*writer, scan);
        // No commit() follows. The end of the block destroys the recording, and that has to undo
        // the rows already sent to the store.
        for (int i = 0; i < 30000; ++i) recording.add("/t/" + std::to_string(i) + "/", i, i, 1);
        EXPECT_TRUE(folderRowsBeingWritten()) << "rows written before the commit";
    }
    EXPECT_FALSE(transactionOpen());
    EXPECT_TRUE(writer->hosts().empty());
    EXPECT_EQ(storedFolderRows(), 0);
    // The same connection records the next scan as if none had begun.
    writer->record(scan, {{"/t/", 7, 7, 1}});
    ASSERT_EQ(writer->scansHolding("host", "/t/").size(), 1u);
    EXPECT_EQ(storedFolderRows(), 1);
}

TEST_P(HistoryStoreTest, TheStoreOpensAndAnswersWhileARecordingWritesItsRows) {
    const auto writer = openHistoryStore(store, true);
    // A committed scan gives the reader something to find, so an empty answer could not pass for a
    // correct one.
    writer->record({"host", "/old/", 1, 2, 1, true}, {{"/old/", 1, 1, 1}});
    HistoryStore::Recording recording(*writer, {"host", "/t/", 3, 3, 0, true});
    // Megabytes of rows, more than the engine's page cache holds.
    const std::string longName(100, 'n');
    // Each path is over 100 bytes, so 40,000 of them make more than 4 MB. SQLite writes changed
    // pages to disk early once its cache is full, and that must not shut readers out.
    for (int i = 0; i < 40000; ++i) recording.add("/t/" + longName + std::to_string(i) + "/", i, i, 1);
    // Without rows in flight the rest would prove nothing about reading during a recording.
    ASSERT_TRUE(folderRowsBeingWritten());
    const std::vector<HostFolder> hosts = openHistoryStore(store, false)->hosts();
    ASSERT_EQ(hosts.size(), 1u) << "the recording's scan is not there before its commit";
    EXPECT_EQ(hosts[0].folder, "/old/");
}

TEST_P(HistoryStoreTest, AScanThatEndsUnfinishedWhileItsRecordingWritesLeavesNothingRecordedAndNoTransaction) {
    {
        HistoryFeed feed(store, "host", "/t/", 1);
        for (int i = 0; i < 30000; ++i) feed.folderRecorded("/t/" + std::to_string(i) + "/", i, i, 1);
        // The recording thread writes them as they come, before the walk ends.
        for (int wait = 0; wait < 200 && !folderRowsBeingWritten(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The loop above gives the feed's thread up to 200 waits of 100 ms, 20 seconds, to reach
        // the store and start writing. Until the store exists the probe just answers false.
        ASSERT_TRUE(folderRowsBeingWritten());
    }  // cancelled: the walk never finishes the feed
    EXPECT_FALSE(transactionOpen());
    EXPECT_TRUE(openHistoryStore(store, false)->hosts().empty());
    EXPECT_EQ(storedFolderRows(), 0);
}

// A recording compares with the last state of its series. Here that state moves between its start
// and its commit, so changes worked out at the start would be wrong at the end.
TEST_P(HistoryStoreTest, AScanRecordedMeanwhileIsTheStateARecordingTakesItsChangesAgainst) {
    const auto early = openHistoryStore(store, true);
    const auto meanwhile = openHistoryStore(store, true);
    const ScanSummary scan{"host", "/t/", 1, 2, 3, true};
    early->record(scan, {{"/t/", 10, 10, 2}, {"/t/a/", 5, 5, 1}, {"/t/b/", 5, 5, 1}});
    // Begun on the first scan's state: t and a are as they were, b went...
    HistoryStore::Recording late(*early, scan);
    late.add("/t/", 10, 10, 2);
    late.add("/t/a/", 5, 5, 1);
    // ...while another scan, recorded before it ends, changed t and a.
    meanwhile->record(scan, {{"/t/", 20, 20, 2}, {"/t/a/", 15, 15, 1}, {"/t/b/", 5, 5, 1}});
    // Against the first scan only b/ differs. Against the one recorded meanwhile, the tree goes
    // from 20 to 10, a/ from 15 to 5, and b/ is gone. Kept to the earlier comparison, this scan
    // would answer 20 and 15.
    const std::int64_t id = late.commit(scan);
    const std::vector<RecordedScan> scans = early->scansHolding("host", "/t/");
    ASSERT_EQ(scans.size(), 3u);
    EXPECT_EQ(scans.back().id, id);
    EXPECT_EQ(early->foldersAt(scans.back(), "/t/"), (std::vector<FolderFigures>{{"/t/", 10, 10, 2}, {"/t/a/", 5, 5, 1}}));
    EXPECT_EQ(early->foldersAt(scans[1], "/t/").at(0).size, 20) << "the scan between stays as it was";
}

INSTANTIATE_TEST_SUITE_P(Backends, HistoryStoreTest,
                         ::testing::Values(test::HistoryBackend::Sqlite, test::HistoryBackend::Postgres),
                         test::historyBackendName);

// A server that takes the connection and never answers it.
class SilentServer {
public:
    // libpq takes a host that starts with a slash as a folder and looks there for .s.PGSQL.5432,
    // 5432 being the default port. The kernel completes the connection from the listen backlog
    // with no accept() call, so the client connects and then waits for a reply that never comes.
    explicit SilentServer(const std::string& folder) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = folder + "/.s.PGSQL.5432";
        // The address was zeroed and the copy stops one byte short, so the path always ends in a
        // null byte.
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(fd_, 4) == 0;
    }
    ~SilentServer() { ::close(fd_); }
    bool listening() const { return listening_; }

private:
    int fd_ = -1;
    bool listening_ = false;
};

TEST(HistoryFeedTest, AScanThatEndsUnfinishedDoesNotWaitForAStoreThatDoesNotAnswer) {
    TempDir folder;
    SilentServer server(folder.path());
    ASSERT_TRUE(server.listening());
    const auto began = std::chrono::steady_clock::now();
    {
        // The timeout of 30 seconds is well above the 10 allowed below, so a destructor that sat
        // out the connection attempt would fail the test.
        HistoryFeed feed("postgresql:///db?host=" + folder.path() + "&connect_timeout=30", "host", "/t/", 1);
        feed.folderRecorded("/t/", 1, 1, 1);
    }  // cancelled while the store is being reached
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10))
        << "the recording waited for the store's answer";
}

}  // namespace
}  // namespace quarrion
