// The history on the command line: what `scan` records or leaves out, the
// answers of `history`, `growth` and `hosts` from an SQLite store and a
// PostgreSQL store alike (equal to `compare` of the same two scans), and the
// single message of a store that cannot be used.

#include "cli/command_line.h"
#include "command_line_fixture.h"
#include "postgres_server.h"
#include "platform/local_time.h"
#include "scan/history_feed.h"
#include "scan/scan_history.h"
#include "store/database.h"
#include "store/history_store_open.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

namespace quarrion {
namespace {

using test::TempDir;
using test::writeFile;

// A flat JSON object of one line, as the commands write them: each value as
// its text (strings unescaped; "null" for null).
std::map<std::string, std::string> jsonFields(const std::string& line) {
    // Reading starts behind the opening brace. The inner loops stop only at a quote, comma or
    // closing brace, not at the line's end, so pass a complete, flat object without spaces between
    // its parts. An empty line gives an empty map.
    std::map<std::string, std::string> fields;
    std::size_t i = 1;
    const auto readString = [&] {
        std::string text;
        // Entered with i on the opening quote and left with i just behind the closing one, which
        // is where the caller expects the colon, comma or brace.
        for (++i; line[i] != '"'; ++i) {
            if (line[i] == '\\') {
                ++i;
                if (line[i] == 'u') {
                    // The four hex digits become one byte, so this fits escapes up to 00ff. Adding
                    // 4 puts i on the last digit, and the loop's own step moves past it.
                    text += static_cast<char>(std::stoi(line.substr(i + 1, 4), nullptr, 16));
                    i += 4;
                    continue;
                }
            }
            // After a backslash the next character is taken as it stands: an escaped quote or
            // backslash comes out right, while an escaped n would give the letter n.
            text += line[i];
        }
        ++i;
        return text;
    };
    while (i < line.size() && line[i] == '"') {
        const std::string key = readString();
        ++i;  // ':'
        // A quoted value is unescaped, anything else is copied as written. The text "null" and a
        // bare null therefore look the same to the tests.
        std::string value;
        if (line[i] == '"') {
            value = readString();
        } else {
            while (line[i] != ',' && line[i] != '}') value += line[i++];
        }
        fields[key] = value;
        if (line[i] == ',') ++i;
    }
    return fields;
}

// getline drops each newline, and a newline at the very end adds no empty entry, so the size of
// the list is the number of lines printed.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> list;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) list.push_back(line);
    return list;
}

// An SQLite rollback journal whose header is written: the database file may
// hold changes that its next opener has to roll back.
bool isHotJournal(const std::string& path) {
    static const unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    unsigned char header[8] = {};
    // A journal that does not exist is simply not hot. The polling test relies on that, since it
    // asks before the file has appeared.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A file shorter than eight bytes gives a short read and counts as not hot, as does one whose
    // first bytes differ.
    const bool hot = ::pread(fd, header, sizeof header, 0) == sizeof header && std::memcmp(header, kMagic, 8) == 0;
    ::close(fd);
    return hot;
}

// Commands given no --store are expected to use history.db in the home folder. Scan databases and
// output files go to work, a folder apart from tree, so that writing them does not change what the
// next scan finds.
class HistoryCommands : public test::CommandLineTest {
protected:
    // A store named in the caller's environment must not take the place of the one in the scratch
    // home.
    void SetUp() override { ::unsetenv("QUARRION_STORE"); }

    // The folder must exist, or realpath has no path to give. The slash at the end belongs to the
    // key, and the expected host answer and the key lengths computed below count on it.
    std::string treeKey() const {
        char resolved[PATH_MAX];
        return std::string(realpath(tree.path().c_str(), resolved)) + "/";
    }
    std::string sqliteStore() const { return home / "history.db"; }
    // Adds up the scans of each host and folder pair, so two scans of one tree give 2. This opens
    // the store itself; where no store file may have been made, check for the file first.
    std::int64_t scansIn(const std::string& store) {
        std::int64_t scans = 0;
        for (const HostFolder& folder : openHistoryStore(store, false)->hosts()) scans += folder.scans;
        return scans;
    }

    TempDir tree, work;
};

// Scans a tree before and after a set of changes, records those two databases into both stores,
// then checks that the stores answer alike and that growth prints exactly what compare prints.
// Because both stores are fed from the same files, a difference in the answers cannot come from
// the scans.
TEST_F(HistoryCommands, SqliteAndPostgresGiveTheSameHistoryAndGrowthAndGrowthIsWhatCompareSays) {
    test::PostgresServer server;
    ASSERT_TRUE(server.running()) << server.problem();
    // Folders added, removed, grown, shrunk, unchanged, renamed, odd names.
    writeFile(tree / "gone/x", std::string(7, 'x'));
    // Together with deeper/d this makes grows 10 + 1 = 11 bytes in the first scan. After the
    // changes it is 10 + 25 + 6 = 41, a change of 30.
    writeFile(tree / "grows/a", std::string(10, 'a'));
    writeFile(tree / "grows/deeper/d", "1");
    writeFile(tree / "shrinks/big", std::string(100, 'b'));
    writeFile(tree / "same/z", "333");
    writeFile(tree / "old-name/y", std::string(12, 'y'));
    // Quotes, a comma and a byte that is not valid UTF-8 in one name, to put the escaping of the
    // output and the storing of paths to the test.
    writeFile(tree / "say \"hi\", \xff/two", "22");
    // Without --no-history the scan would record itself as well; here the recording is left to the
    // feeds below.
    ASSERT_EQ(quarrion({"scan", tree.path(), "--db", work / "old.db", "--no-history"}).status, kExitOk);
    const std::int64_t oldEnd = currentUnixTime();
    std::filesystem::remove_all(tree / "gone");
    std::filesystem::rename(tree / "old-name", tree / "new-name");
    writeFile(tree / "added/w", std::string(50, 'w'));
    writeFile(tree / "grows/b", std::string(25, 'b'));
    writeFile(tree / "grows/deeper/d", "123456");
    writeFile(tree / "shrinks/big", std::string(40, 'b'));
    ASSERT_EQ(quarrion({"scan", tree.path(), "--db", work / "new.db", "--no-history"}).status, kExitOk);

    // The very same two scans recorded into each store.
    const std::vector<std::string> stores = {sqliteStore(), server.url()};
    // The second scan is recorded as ending 60 seconds after the first, whatever the clock said,
    // so the two have distinct times in a known order without the test waiting.
    for (const std::string& store : stores)
        for (const auto& [file, end] : {std::pair{"old.db", oldEnd}, std::pair{"new.db", oldEnd + 60}}) {
            Database db;
            db.openReadOnly(work / file);
            // As a walk that gives no figures records: read from its database.
            HistoryFeed feed(store, historyHostName(), treeKey(), end - 1);
            feed.figuresNotGiven();
            // finish hands back a problem only when recording failed, so an empty result is the
            // good case.
            const auto problem = feed.finish(end, 0, db);
            ASSERT_FALSE(problem) << *problem;
        }

    std::map<std::string, std::string> growthOf, historyOf;
    for (const std::string& store : stores) {
        const auto growth = quarrion({"growth", tree.path(), "--json", "-n", "0", "--store", store});
        ASSERT_EQ(growth.status, kExitOk) << growth.err;
        growthOf[store] = growth.out;
        const auto history = quarrion({"history", (tree / "grows"), "--json", "--store", store});
        ASSERT_EQ(history.status, kExitOk) << history.err;
        historyOf[store] = history.out;
    }
    // The raw output is compared, so the order of lines and fields and the escaping must agree
    // too, not just the figures.
    EXPECT_EQ(growthOf[stores[0]], growthOf[stores[1]]);
    EXPECT_EQ(historyOf[stores[0]], historyOf[stores[1]]);

    const auto history = lines(historyOf[stores[0]]);
    ASSERT_EQ(history.size(), 2u);
    // The time and the allocated size depend on the run, so they are taken from the answer itself.
    // The comparison still fails if either field is missing or an extra one appears. The change is
    // null because no earlier scan exists to compare with.
    EXPECT_EQ(jsonFields(history[0]), (std::map<std::string, std::string>{
                                          {"time", jsonFields(history[0])["time"]},
                                          {"size", "11"},
                                          {"allocatedSize", jsonFields(history[0])["allocatedSize"]},
                                          {"change", "null"}}));
    EXPECT_EQ(jsonFields(history[1])["size"], "41");
    EXPECT_EQ(jsonFields(history[1])["change"], "30");

    const auto compared = quarrion({"compare", work / "old.db", work / "new.db", "--json", "-o", "-"});
    ASSERT_EQ(compared.status, kExitOk) << compared.err;
    EXPECT_EQ(growthOf[stores[0]], compared.out);
    // The renamed folder counts twice, as old-name and as new-name, and the unchanged one is
    // listed too. With gone, grows, shrinks, added and the oddly named folder that makes eight
    // directly below the top.
    EXPECT_EQ(lines(compared.out).size(), 10u) << "the folder, its eight folders and grows/deeper/";
}

TEST_F(HistoryCommands, ScanRecordsUnlessToldNotToAndHistoryOnlyKeepsNoDatabase) {
    writeFile(tree / "a/one.txt", "1");
    const struct {
        const char* what;
        std::vector<std::string> options;
        const char* settings;  // settings.ini, or null for none
        std::int64_t recorded;
        bool databaseKept;
    } cases[] = {
        {"by default", {}, nullptr, 1, true},
        {"--no-history", {"--no-history"}, nullptr, 0, true},
        {"keepHistory off", {}, "[APPLICATION_SETTINGS]\nkeepHistory=0\n", 0, true},
        {"--history-only, with keepHistory off", {"--history-only"}, "[APPLICATION_SETTINGS]\nkeepHistory=0\n", 1,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a store, settings or database from the one before, so the
        // number of scans found is what this one run recorded. Removing a file that is not there
        // is no error.
        std::filesystem::remove(sqliteStore());
        std::filesystem::remove(home / "settings.ini");
        if (c.settings) writeFile(home / "settings.ini", c.settings);
        const std::string db = work / "scan.db";
        std::filesystem::remove(db);
        std::vector<std::string> args = {"scan", tree.path(), "--no-owners"};
        // The case that keeps no database must not name one, because --history-only together with
        // --db is refused as a usage error.
        if (c.databaseKept) args.insert(args.end(), {"--db", db});
        args.insert(args.end(), c.options.begin(), c.options.end());
        // Taken after settings.ini is written and the store removed, so that what differs
        // afterwards was left by the scan.
        const auto before = test::folderEntries(home.path());
        const auto result = quarrion(args);
        ASSERT_EQ(result.status, kExitOk) << result.err;
        EXPECT_EQ(std::filesystem::exists(db), c.databaseKept);
        // A run that records nothing need not create the store, so a missing file counts as 0
        // scans instead of being opened.
        EXPECT_EQ(std::filesystem::exists(sqliteStore()) ? scansIn(sqliteStore()) : 0, c.recorded);
        if (!c.databaseKept) {
            auto after = test::folderEntries(home.path());
            std::erase(after, "history.db");
            EXPECT_EQ(after, before) << "no scan database left in the home folder";
        }
    }
}

TEST_F(HistoryCommands, TheStoreFileIsPrivateAndALinkInItsPlaceIsNeverWrittenThrough) {
    writeFile(tree / "a.txt", "a");
    ASSERT_EQ(quarrion({"scan", tree.path(), "--db", work / "1.db"}).status, kExitOk);
    struct stat info {};
    ASSERT_EQ(stat(sqliteStore().c_str(), &info), 0);
    // The mask leaves the permission bits alone: the owner may read and write, nobody else may do
    // anything.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::filesystem::remove(sqliteStore());
    writeFile(work / "victim", "precious");
    ASSERT_EQ(symlink((work / "victim").c_str(), sqliteStore().c_str()), 0);
    const auto result = quarrion({"scan", tree.path(), "--db", work / "2.db"});
    // The run reports failure because its history could not be recorded, yet the scan database
    // asked for must still be there, as the last check shows.
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_NE(result.err.find("symbolic link"), std::string::npos) << result.err;
    EXPECT_EQ(test::readFile(work / "victim"), "precious");
    EXPECT_TRUE(std::filesystem::exists(work / "2.db"));
}

TEST_F(HistoryCommands, AStoreThatCannotBeUsedGivesOneLineAndTheScanIsStillWritten) {
    test::PostgresServer server;
    ASSERT_TRUE(server.running()) << server.problem();
    writeFile(tree / "a.txt", "a");
    const struct {
        const char* what;
        std::string store;
        const char* said;
    } cases[] = {
        {"no server there", "postgresql:///postgres?host=" + work.path() + "nowhere", "cannot reach the history store"},
        {"the login refused", server.url("refused"), "rejects connection"},
        {"a password in the address", "postgresql://quarrion:s3cret@/postgres?host=" + work.path(),
         "a password in the history store's address is refused"},
        {"a password as a parameter", server.url() + "&password=s3cret",
         "a password in the history store's address is refused"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new name for each case, so that a database left by an earlier case cannot satisfy the
        // check that this scan was written.
        const std::string db = work / (std::to_string(n++) + ".db");
        const auto result = quarrion({"scan", tree.path(), "--db", db, "--store", c.store});
        EXPECT_EQ(result.status, kExitFailure);
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        // Exactly one newline means one message: the failure must not be reported again at a later
        // step of the scan.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.err.find("s3cret"), std::string::npos) << "a password is never shown";
        EXPECT_TRUE(std::filesystem::exists(db));
    }
    // The count is of tables named scans, not of rows. A result of 0 shows that no case got as far
    // as creating the store's tables on the running server, though the last one uses that server's
    // own address.
    EXPECT_EQ(server.query("SELECT count(*) FROM pg_tables WHERE tablename = 'scans'"), "0")
        << "nothing was recorded anywhere";
}

TEST_F(HistoryCommands, QuestionsNameTheirMistakesAsUsageErrors) {
    // The paths need not exist, because the mistake has to be found in the arguments themselves.
    // 2027-02-30 has the form of a date but is no day of the calendar, so checking the form alone
    // would let it through.
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"history"}, "history needs one PATH"},
        {{"history", "/a", "/b"}, "history needs one PATH"},
        {{"growth", "/a", "--since", "yesterday"}, "--since needs a date"},
        {{"growth", "/a", "--since", "2027-02-30"}, "--since needs a date"},
        {{"growth", "/a", "-n", "-3"}, "-n needs a number"},
        {{"hosts", "extra"}, "hosts takes no extra"},
        {{"history-prune"}, "history-prune needs --keep N or --older-than DAYS"},
        {{"history-prune", "--keep", "x"}, "--keep needs a number of scans"},
        {{"history", "/a", "--bogus"}, "unknown option --bogus"},
        {{"scan", "/tmp", "--history-only", "--no-history"}, "--no-history and --history-only exclude each other"},
        {{"scan", "/tmp", "--history-only", "--db", "x.db"}, "--history-only keeps no database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.said);
        const auto result = quarrion(c.args);
        EXPECT_EQ(result.status, kExitUsage);
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    }
}

TEST_F(HistoryCommands, HostsAndHistoryAnswerInTextAndJsonAndSayWhenNothingIsRecorded) {
    // Must come before the first scan, while the home folder has no store. Asking then is a
    // failure, not a usage error, since the command itself was well formed.
    const auto none = quarrion({"history", tree.path()});
    EXPECT_EQ(none.status, kExitFailure);
    EXPECT_NE(none.err.find("no history store at"), std::string::npos) << none.err;

    writeFile(tree / "a/one.txt", "12345");
    ASSERT_EQ(quarrion({"scan", tree.path(), "--db", work / "1.db"}).status, kExitOk);
    writeFile(tree / "a/two.txt", "12");
    ASSERT_EQ(quarrion({"scan", tree.path(), "--db", work / "2.db"}).status, kExitOk);

    const auto hosts = quarrion({"hosts", "--json"});
    ASSERT_EQ(hosts.status, kExitOk) << hosts.err;
    // Two scans of one folder on one host make one line with a count of 2, not two lines.
    ASSERT_EQ(lines(hosts.out).size(), 1u);
    auto host = jsonFields(lines(hosts.out)[0]);
    EXPECT_EQ(host["host"], historyHostName());
    EXPECT_EQ(host["folder"], treeKey());
    EXPECT_EQ(host["scans"], "2");

    const auto text = quarrion({"history", tree / "a", "-o", "-"});
    ASSERT_EQ(text.status, kExitOk) << text.err;
    const auto shown = lines(text.out);
    // One line comes ahead of the two scans, which follow oldest first: 5 bytes, then 5 + 2 = 7
    // with the change of +2.
    ASSERT_EQ(shown.size(), 3u) << text.out;
    EXPECT_NE(shown[1].find("5 bytes"), std::string::npos) << shown[1];
    EXPECT_NE(shown[2].find("7 bytes"), std::string::npos) << shown[2];
    EXPECT_NE(shown[2].find("+2 bytes"), std::string::npos) << shown[2];

    // The store does hold this folder, but for this machine, so the message must name the host
    // that was asked about.
    const auto elsewhere = quarrion({"history", tree / "a", "--host", "another-host"});
    EXPECT_EQ(elsewhere.status, kExitFailure);
    EXPECT_NE(elsewhere.err.find("no recorded scan of another-host holds"), std::string::npos) << elsewhere.err;

    const auto file = quarrion({"growth", tree.path(), "--json", "-o", work / "growth.json"});
    ASSERT_EQ(file.status, kExitOk) << file.err;
    EXPECT_EQ(file.out, "");
    // The first line is the scanned folder itself, which grew from 5 to 7 bytes.
    EXPECT_EQ(jsonFields(lines(test::readFile(work / "growth.json")).at(0))["change"], "2");
}

TEST_F(HistoryCommands, FoldersWhosePathsAreLongerThanAnyRealPathAreLeftOutOfTheHistoryAndSaidSo) {
    // Deep enough that the lower folders' paths pass 4,095 bytes.
    constexpr int kDepth = 2100;
    const test::Chain chain(tree / "chain", kDepth);
    const auto scan = quarrion({"scan", tree.path(), "--db", work / "1.db", "--no-owners"});
    ASSERT_EQ(scan.status, kExitOk) << scan.err;
    const std::size_t chainKey = treeKey().size() + std::string("chain/").size();
    int leftOut = 0;
    // Each level adds two bytes to the key, a one-letter name and a slash. With a chainKey of 25,
    // level 2035 gives 25 + 4070 = 4095 and is kept; levels 2036 to 2100 are too long, so leftOut
    // is 65.
    for (int level = 1; level <= kDepth; ++level) leftOut += chainKey + 2 * level > 4095 ? 1 : 0;
    // If no path were too long, the checks below would prove nothing.
    ASSERT_GT(leftOut, 0);
    EXPECT_NE(scan.err.find("the history leaves out " + std::to_string(leftOut) +
                            " folders whose paths are longer than 4095 bytes"),
              std::string::npos)
        << scan.err;

    Database store;
    store.openReadOnly(sqliteStore());
    // The cast makes length count bytes; on text SQLite counts characters, and the limit is one of
    // bytes.
    EXPECT_LE(valueInt(store.scalar("SELECT max(length(CAST(path AS BLOB))) FROM folderPaths")), 4095);
    // The folder, the chain's top and every level whose path is short enough.
    EXPECT_EQ(valueInt(store.scalar("SELECT count(*) FROM folderPaths")), 2 + kDepth - leftOut);
    const auto history = quarrion({"history", tree.path(), "--json"});
    ASSERT_EQ(history.status, kExitOk) << history.err;
    // The top folder's size must include the files in folders that have no entry of their own, so
    // all 2100 bytes are expected whatever leftOut is.
    EXPECT_EQ(jsonFields(lines(history.out).at(0))["size"], std::to_string(kDepth)) << "every file still counts";
}

TEST_F(HistoryCommands, AScanKilledWhileItRecordsLeavesAStoreThatAnswersWithoutIt) {
    writeFile(tree / "a/one.txt", "12345");
    // This finished scan is what the store must still answer with after the next one is killed.
    ASSERT_EQ(quarrion({"scan", tree.path(), "--db", work / "1.db", "--no-owners"}).status, kExitOk);
    // Enough new folders that recording them takes a while: the second scan
    // is killed once the store's rollback journal is hot (its header
    // written: the store file itself is being changed).
    for (int i = 0; i < 20000; ++i) test::makeDir(tree / ("wide/f" + std::to_string(i)));
    // SQLite names the rollback journal after the database file, with this ending.
    const std::string journal = sqliteStore() + "-journal";
    {
        test::RunningCommand scan({test::buildDir() + "quarrion", "--home", home.path(), "scan", tree.path(), "--db",
                                   work / "2.db", "--no-owners"},
                                  work / "scan.out");
        bool recording = false;
        // Polls every 50 microseconds or so, to catch the journal while the recording is still
        // going on. The sleeps alone allow about 30 seconds before the test gives up.
        for (int tries = 0; tries < 600000 && !recording; ++tries) {
            recording = isHotJournal(journal);
            if (!recording) usleep(50);
        }
        ASSERT_TRUE(recording) << "the store's journal never became hot";
        // SIGKILL cannot be caught, so the command gets no chance to roll back or tidy up. The
        // check after it makes sure the command died of the signal and had not already finished.
        const int status = scan.signalAndWait(SIGKILL);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    // This has to be the first use of the store after the kill: opening it is what rolls the
    // half-written changes back. The checks that follow, on the journal and through a read-only
    // connection, expect that to be done.
    const auto history = quarrion({"history", tree / "a", "--json"});
    ASSERT_EQ(history.status, kExitOk) << history.err;
    ASSERT_EQ(lines(history.out).size(), 1u) << history.out;
    EXPECT_EQ(jsonFields(lines(history.out)[0])["size"], "5") << history.out;
    EXPECT_FALSE(isHotJournal(journal));
    EXPECT_EQ(scansIn(sqliteStore()), 1);
    Database store;
    store.openReadOnly(sqliteStore());
    EXPECT_EQ(valueInt(store.scalar("SELECT count(*) FROM scans")), 1);
    // Looks in the tables themselves for traces of the killed scan, since leftover paths or folder
    // states without a scan would not have to show in the answers.
    EXPECT_EQ(valueInt(store.scalar("SELECT count(*) FROM folderPaths WHERE path LIKE '%/wide/%'")), 0);
    EXPECT_EQ(valueInt(store.scalar("SELECT count(*) FROM folderStates WHERE scanId NOT IN (SELECT scanId FROM scans)")),
              0);
    // And the next scan records as before.
    ASSERT_EQ(quarrion({"scan", tree.path(), "--db", work / "3.db", "--no-owners"}).status, kExitOk);
    // The first scan and this one make 2; the killed scan neither counts nor blocks a later
    // recording.
    EXPECT_EQ(scansIn(sqliteStore()), 2);
}

}  // namespace
}  // namespace quarrion
