// `quarrion report`: each format from a database written by `quarrion scan`,
// and the exit status and single message line of every failure.

#include "cli/command_line.h"
#include "platform/file_system.h"
#include "platform/temporary_file.h"
#include "store/database.h"
#include "command_line_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace quarrion {
namespace {

using test::TempDir;

// Runs `quarrion report` on small databases and checks the status, the message and the files left
// behind. Most tests take their database from scannedDb(), which scans a small tree on first use;
// others build one by hand through Database or copy 001.dat, which has the tables but no rows.
// Commands go through the fixture's quarrion() call, except in the memory and signal tests, which
// start the built program because they need a process of its own to measure or to signal.
class ReportCommand : public test::CommandLineTest {
protected:
    // A scan database of a small tree: two folders, three files.
    const std::string& scannedDb() {
        // The fixture object is new for each test, so the scan runs once per test that asks for it
        // and later calls in that test get the same file. The sizes 5, 10 and 2 add up to the 17
        // bytes looked for in the summary.
        if (scanned_.empty()) {
            test::writeFile(tree / "a/one.txt", "12345");
            test::writeFile(tree / "a/two & <three>.txt", "1234567890");
            test::writeFile(tree / "top.txt", "12");
            scanned_ = work / "scan.db";
            const auto result = quarrion({"scan", tree.path(), "--db", scanned_, "--no-owners"});
            // An ASSERT cannot stand here, because it returns without a value and this function
            // returns a reference.
            EXPECT_EQ(result.status, kExitOk) << result.err;
        }
        return scanned_;
    }
    // Counts line ends, so a text whose last line has none counts one fewer.
    static std::size_t lineCount(const std::string& text) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    TempDir tree, work;

private:
    std::string scanned_;
};

TEST_F(ReportCommand, WritesEachFormatFromTheDatabaseAndLeavesTheDatabaseAsItWas) {
    const std::string db = scannedDb();
    const std::string before = test::readFile(db);
    const struct {
        const char* format;
        const char* fileStart;
    } cases[] = {
        {"html", "<HTML><HEAD>"},
        {"csv", "\"Path\",\"Size (Bytes)\""},
        {"xml", "<?xml"},
        {"xlsx", "PK"},  // a zip container
    };
    for (const auto& c : cases) {
        const std::string out = work / (std::string("report.") + c.format);
        const auto result = quarrion({"report", c.format, "--db", db, "-o", out});
        EXPECT_EQ(result.status, kExitOk) << c.format << ": " << result.err;
        // A report that succeeds says nothing on the error stream.
        EXPECT_EQ(result.err, "") << c.format;
        // Searching backwards from position 0 can match at the very start or not at all, so this
        // is a "starts with" test.
        EXPECT_EQ(test::readFile(out).rfind(c.fileStart, 0), 0u) << c.format;
    }
    // The comparison is byte for byte, so it would catch a write that leaves the rows alone too.
    EXPECT_EQ(test::readFile(db), before);
}

TEST_F(ReportCommand, ADatabaseWrittenBeforeDiskUsageWasRecordedReportsTheSame) {
    const std::string db = scannedDb();
    const std::string old = work / "old.db";
    copyFileReplacing(db, old, kPrivateFileMode);
    {
        // The block ends the life of this Database before the reports read the file. Inside it the
        // index has to go before the column, since SQLite refuses to drop a column that an index
        // uses.
        Database file;
        file.open(old);
        // Such a file had no index of subfolders either (it holds that column).
        file.execute("DROP INDEX details_subfolders; ALTER TABLE details DROP COLUMN allocatedSize");
    }
    for (const char* format : {"csv", "html", "xml"}) {
        std::string reports[2];
        // Round 0 reports from the database as scanned and round 1 from the copy without the
        // column, so reports[0] is the standard for reports[1].
        for (int i = 0; i < 2; ++i) {
            const std::string out = work / ("report-" + std::to_string(i) + "." + format);
            const auto result = quarrion({"report", format, "--db", i == 0 ? db : old, "--detailed", "-o", out});
            EXPECT_EQ(result.status, kExitOk) << format << ": " << result.err;
            reports[i] = test::readFile(out);
        }
        EXPECT_FALSE(reports[0].empty()) << format;
        // The other formats carry the time they were written in their title.
        if (std::string(format) == "csv") {
            EXPECT_EQ(reports[1], reports[0]);
        } else {
            // Counting lines leaves the differing time out of the comparison and still shows a row
            // lost or added.
            EXPECT_EQ(lineCount(reports[1]), lineCount(reports[0])) << format;
        }
    }
}

TEST_F(ReportCommand, TheSummaryHasTheFoldersAndDetailedEveryEntry) {
    const std::string db = scannedDb();
    const std::string summary = work / "summary.csv", detailed = work / "detailed.csv";
    ASSERT_EQ(quarrion({"report", "csv", "--db", db, "-o", summary}).status, kExitOk);
    // This call also covers an option placed before the format word and the --db=path spelling.
    ASSERT_EQ(quarrion({"report", "--detailed", "csv", "--db=" + db, "-o", detailed}).status, kExitOk);
    const std::string top = tree.path().substr(0, tree.path().size() - 1);
    const std::string summaryText = test::readFile(summary);
    // One heading line and two folders: the root of the tree and a.
    EXPECT_EQ(lineCount(summaryText), 1u + 2);
    // The leading line end ties the match to the start of a row. 17 is the size of the whole tree,
    // 15 bytes in a plus 2 in top.txt, so a folder's size includes its subfolders.
    EXPECT_NE(summaryText.find("\r\n\"" + tree.path() + "\",\"17\","), std::string::npos) << summaryText;
    const std::string detailedText = test::readFile(detailed);
    // The heading again, then two folders and three files.
    EXPECT_EQ(lineCount(detailedText), 1u + 5);
    EXPECT_NE(detailedText.find("\"" + tree.path() + "a/two & <three>.txt\",\"10\""), std::string::npos);
}

TEST_F(ReportCommand, XmlIsAlwaysTheSummary) {
    const std::string db = scannedDb();
    const std::string out = work / "r.xml";
    // With xml, --detailed is accepted and has no effect: the command succeeds and the file names
    // stay out.
    ASSERT_EQ(quarrion({"report", "xml", "--detailed", "--db", db, "-o", out}).status, kExitOk);
    const std::string text = test::readFile(out);
    EXPECT_NE(text.find("Summary Report"), std::string::npos);
    EXPECT_EQ(text.find("top.txt"), std::string::npos) << "no file entries";
}

TEST_F(ReportCommand, AUsageErrorNamesTheWordThatIsWrong) {
    // This file is not created. A missing database would give kExitFailure, so the kExitUsage
    // expected below shows that the words are checked before the database is looked at.
    const std::string db = work / "any.db";
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"report", "html", "--db", db, "-o", "x.html", "extra"},
         "quarrion: unexpected word extra: the report format is already html"},
        {{"report", "html", "csv", "--db", db, "-o", "x"}, "quarrion: more than one format given: html and csv"},
        {{"report", "pdf", "--db", db, "-o", "x"}, "quarrion: unknown report format pdf (html, csv, xml or xlsx)"},
        {{"report", "html", "--owners", "--no-owners", "--db", db, "-o", "x"},
         "quarrion: --owners and --no-owners exclude each other"},
    };
    for (const auto& c : cases) {
        const auto result = quarrion(c.args);
        EXPECT_EQ(result.status, kExitUsage) << c.message;
        // The usage lines follow the message, so the comparison takes the text up to the first
        // line end.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.message);
    }
}

TEST_F(ReportCommand, OwnersFollowTheSettingUnlessAFlagSaysOtherwise) {
    const std::string db = scannedDb();
    // A flag beats the setting in both directions, and with no settings file owners are shown.
    const struct {
        const char* setting;  // lookUpOwners in settings.ini; null: no file
        std::vector<std::string> flags;
        bool owners;
    } cases[] = {
        {nullptr, {}, true},
        {"1", {}, true},
        {"0", {}, false},
        {"0", {"--owners"}, true},
        {"1", {"--no-owners"}, false},
        {nullptr, {"--no-owners"}, false},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.setting ? c.setting : "none") + " " +
                                 (c.flags.empty() ? std::string() : c.flags.front());
        // The home folder is shared by the rows, so a row without a setting must remove the file
        // that the row before it wrote: the last row would otherwise run with the "1" of the
        // fifth.
        if (c.setting)
            test::writeFile(home / "settings.ini",
                            std::string("[Application_Settings]\r\ngetOwnerInfo=") + c.setting + "\r\n");
        else
            std::remove((home / "settings.ini").c_str());
        const std::string html = work / "r.html", xml = work / "r.xml";
        std::vector<std::string> htmlArgs = {"report", "html", "--db", db, "-o", html};
        std::vector<std::string> xmlArgs = {"report", "xml", "--db", db, "-o", xml};
        htmlArgs.insert(htmlArgs.end(), c.flags.begin(), c.flags.end());
        xmlArgs.insert(xmlArgs.end(), c.flags.begin(), c.flags.end());
        ASSERT_EQ(quarrion(htmlArgs).status, kExitOk) << what;
        ASSERT_EQ(quarrion(xmlArgs).status, kExitOk) << what;
        EXPECT_EQ(test::readFile(html).find(">Owner<") != std::string::npos, c.owners) << what;
        // A cell that spans the table must follow its width: 7 columns with the owner column, 6
        // without it.
        EXPECT_EQ(test::readFile(html).find("colspan=" + std::string(c.owners ? "7" : "6")) != std::string::npos,
                  true)
            << what;
        EXPECT_EQ(test::readFile(xml).find("<owner") != std::string::npos, c.owners) << what;
    }
}

TEST_F(ReportCommand, UsageErrorsExitWith2AndTheUsageLines) {
    const std::string db = work / "any.db";
    // The rows cover a missing or unknown format, two formats, a missing --db or -o, an option
    // that ends the line without its value, an empty value and an unknown option.
    const std::vector<std::vector<std::string>> cases = {
        {"report"},
        {"report", "pdf", "--db", db, "-o", "x"},
        {"report", "html", "csv", "--db", db, "-o", "x"},
        {"report", "html", "-o", "x"},
        {"report", "html", "--db", db},
        {"report", "html", "--db"},
        {"report", "html", "--db", db, "-o"},
        {"report", "html", "--db=", "-o", "x"},
        {"report", "html", "--db", db, "-o", "x", "--summary"},
    };
    for (const auto& args : cases) {
        const auto result = quarrion(args);
        EXPECT_EQ(result.status, kExitUsage) << args.back();
        EXPECT_EQ(result.err.rfind("quarrion: ", 0), 0u) << result.err;
        // The line end in front makes sure that the usage text starts on a line of its own, after
        // the message.
        EXPECT_NE(result.err.find("\n" + usageText("report")), std::string::npos) << result.err;
    }
}

TEST_F(ReportCommand, ABadDatabaseIsAOneLineFailureThatSaysWhatIsWrongAndWritesNothing) {
    const std::string text = work / "notes.txt";
    test::writeFile(text, "not a database at all, just some words to read");
    const std::string empty = work / "empty.txt";
    // SQLite takes a file of no bytes for a new, empty database, so opening it is no proof of a
    // scan database. The reason expected is the same as for the text file, not the one about a
    // missing table.
    test::writeFile(empty, "");
    const std::string otherDb = work / "other.db";
    {
        Database other;
        other.open(otherDb);
        other.execute("CREATE TABLE things (x)");
    }
    const std::string noOwnerDb = work / "no-owner.db";
    {
        Database other;
        // fileName is missing from this table too, yet the reason expected below names owner
        // alone.
        other.open(noOwnerDb);
        other.execute("CREATE TABLE details (drive, fullPath, size, dateAccessed, dateModified, isFolder, "
                      "parentFolder)");
    }
    const std::string folder = work / "folder.db";
    test::makeDir(folder);
    const std::string missing = work / "missing.db";
    const struct {
        std::string db, reason;
    } cases[] = {
        {text, "it is not a scan database"},
        {empty, "it is not a scan database"},
        {otherDb, "it has no table \"details\""},
        {noOwnerDb, "its table \"details\" has no column \"owner\""},
        {folder, "it is a folder"},
        {missing, "it does not exist"},
    };
    for (const auto& c : cases) {
        const std::string out = work / "out.html";
        const auto result = quarrion({"report", "html", "--db", c.db, "-o", out});
        EXPECT_EQ(result.status, kExitFailure) << c.db;
        // Comparing the whole error text also proves that it is a single line with no usage lines
        // after it.
        EXPECT_EQ(result.err, "quarrion: cannot read " + c.db + ": " + c.reason + "\n");
        // The rows share one output path, so a report left by one of them would fail the check in
        // the rows after it as well.
        EXPECT_FALSE(fileExists(out));
    }
    EXPECT_FALSE(fileExists(missing)) << "a read-only open creates no file";
}

TEST_F(ReportCommand, ANamedPipeAsTheDatabaseIsRefusedWithoutOpeningIt) {
    const std::string fifo = work / "scan.db";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A reader that opens the pipe is let go by opening and closing its
    // other end, and recorded: the command must never be one.
    std::atomic<bool> finished{false}, openedByReader{false};
    std::thread watcher([&] {
        while (!finished) {
            // Opening a pipe for writing with O_NONBLOCK fails at once while nobody has it open
            // for reading, so success means that a reader is there. Without the flag this call
            // would itself wait for a reader, and the thread could not end.
            const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                openedByReader = true;
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const std::string out = work / "out.html";
    const auto result = quarrion({"report", "html", "--db", fifo, "-o", out});
    // The watcher loops until this is set, so it has to come before the join, and the join before
    // openedByReader is checked, so that a last round is still counted.
    finished = true;
    watcher.join();
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_EQ(result.err, "quarrion: cannot read " + fifo + ": it is a named pipe, not a scan database\n");
    EXPECT_FALSE(openedByReader);
    EXPECT_FALSE(fileExists(out));
}

// Runs argv (argv[0] a path) with its output thrown away; its exit status and
// its peak resident memory in kilobytes.
std::pair<int, long> runMeasured(const std::vector<std::string>& argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        std::vector<char*> args;
        // execv wants pointers to non-const characters but does not change them. They point into
        // argv, which outlives the call.
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached when execv fails; 127 then tells the caller that the program did not start.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child. The total over past children would carry the peak
    // of an earlier run into a later one.
    if (wait4(pid, &status, 0, &usage) != pid) return {-1, 0};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

// A scan database holding one chain of folders `depth` deep, /chain/d/d/.../,
// recorded deepest first as a scan records them.
void makeFolderChain(const std::string& path, int depth) {
    copyFileReplacing(test::buildDir() + "001.dat", path, kPrivateFileMode);
    Database db;
    db.open(path);
    // The recursion stops at k = depth - 1, which gives depth rows. For depth 3 the paths are
    // chain/, chain/d/ and chain/d/d/, inserted in the reverse order. A parent is the path without
    // its last two characters, the "d/": chain/d/d/ has the parent /chain/d/. The first folder has
    // no "d/" to cut, so its parent is set to "/".
    db.execute("WITH RECURSIVE chain(k, p) AS (SELECT 0, 'chain/' UNION ALL SELECT k + 1, p || 'd/' FROM chain "
               "WHERE k < ?) "
               "INSERT INTO details (drive, fullPath, fileName, size, dateAccessed, dateModified, owner, parentFolder, "
               "isFolder) SELECT '/', p, 'd/', k, 1166384107, 1166384107, 'host\\ann', "
               "CASE WHEN k = 0 THEN '/' ELSE '/' || substr(p, 1, length(p) - 2) END, 1 FROM chain ORDER BY k DESC",
               {std::int64_t{depth - 1}});
}

TEST_F(ReportCommand, AnXmlReportOfAFolderChainThousandsDeepTakesLessMemoryThanItWrites) {
    const std::string small = work / "small.db", deep = work / "deep.db";
    // The report of a single folder measures what the program needs in any case. Subtracting its
    // peak leaves the memory that the depth of 3000 adds, and that is what is held against the
    // size of the file.
    makeFolderChain(small, 1);
    makeFolderChain(deep, 3000);
    const std::string quarrionPath = test::buildDir() + "quarrion";
    const auto [smallStatus, smallPeak] =
        runMeasured({quarrionPath, "--home", home.path(), "report", "xml", "--db", small, "-o", work / "small.xml"});
    const auto [deepStatus, deepPeak] =
        runMeasured({quarrionPath, "--home", home.path(), "report", "xml", "--db", deep, "-o", work / "deep.xml"});
    ASSERT_EQ(smallStatus, kExitOk);
    ASSERT_EQ(deepStatus, kExitOk);
    struct stat written {};
    ASSERT_EQ(stat((work / "deep.xml").c_str(), &written), 0);
    // The whole document in memory took several times the file's size.
    EXPECT_LT((deepPeak - smallPeak) * 1024, written.st_size)
        << "peak " << deepPeak << " KB against " << smallPeak << " KB for one folder; " << written.st_size
        << " bytes written";

    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_file((work / "deep.xml").c_str()));
    int nesting = 0;
    pugi::xml_node innermost = parsed.child("root");
    // Steps down one nested path element at a time and stops with innermost at the last one, whose
    // name is checked below. A missing root would be an empty node and give a nesting of 0.
    for (pugi::xml_node next; (next = innermost.child("path")); innermost = next) ++nesting;
    EXPECT_EQ(nesting, 3000);
    // "/chain/" has 7 characters and each of the 2999 folders below it adds "d/", so the innermost
    // path is 7 + 5998 = 6005 characters long.
    EXPECT_EQ(std::string(innermost.child_value("pathName")).size(), std::string("/chain/").size() + 2 * 2999);
}

TEST_F(ReportCommand, AnEmptyDatabaseSaysNoDataAndKeepsAnEarlierReport) {
    const std::string db = work / "empty.db";
    copyFileReplacing(test::buildDir() + "001.dat", db, kPrivateFileMode);
    for (const char* format : {"html", "csv", "xml", "xlsx"}) {
        const std::string out = work / (std::string("earlier.") + format);
        test::writeFile(out, "good");
        const auto result = quarrion({"report", format, "--db", db, "-o", out});
        EXPECT_EQ(result.status, kExitFailure) << format;
        EXPECT_EQ(result.err, "quarrion: No data to export.\n") << format;
        // The old content must survive, so the output may not be replaced before there is known to
        // be something to export.
        EXPECT_EQ(test::readFile(out), "good") << format;
    }
}

TEST_F(ReportCommand, AReportOverItsOwnDatabaseIsRefusedAndTheDatabaseKept) {
    const std::string db = scannedDb();
    const std::string before = test::readFile(db);
    // The second path names the same file with different text, so comparing the two strings would
    // not be enough to refuse it.
    for (const std::string& out : {db, work / "./scan.db"}) {
        const auto result = quarrion({"report", "csv", "--db", db, "-o", out});
        EXPECT_EQ(result.status, kExitFailure) << out;
        EXPECT_EQ(lineCount(result.err), 1u) << result.err;
        EXPECT_NE(result.err.find("cannot write " + out), std::string::npos) << result.err;
    }
    EXPECT_EQ(test::readFile(db), before);
}

TEST_F(ReportCommand, AnUnwritableReportIsAOneLineFailureNamingIt) {
    // The folders above the report do not exist, and the command is expected to fail instead of
    // creating them.
    const std::string out = work / "no/such/folder/r.csv";
    const auto result = quarrion({"report", "csv", "--db", scannedDb(), "-o", out});
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_EQ(lineCount(result.err), 1u) << result.err;
    EXPECT_NE(result.err.find("cannot write " + out), std::string::npos) << result.err;
}

TEST_F(ReportCommand, AnInterruptOrTerminationEndsTheReportWith128PlusTheSignalAndLeavesNoTemporary) {
    // 300,000 more files, so that the detailed report is still being written
    // when the signal comes.
    const std::string db = scannedDb();
    {
        Database big;
        big.open(db);
        // Adds the files to the folder a, whose stored name is "a/". Its fullPath lacks the drive,
        // so the new rows put the drive in front to get their parentFolder. For i = 7 the file is
        // f7.txt with 7 bytes.
        big.execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
            "INSERT INTO details (drive, fullPath, fileName, extension, size, parentFolder, isFolder) "
            "SELECT drive, fullPath || 'f' || i || '.txt', 'f' || i || '.txt', '.txt', i, drive || fullPath, 0 "
            "FROM n, (SELECT drive, fullPath FROM details WHERE fileName = 'a/')");
    }
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        // New folders for each signal keep the leavings of the first run out of the second. The
        // output log has its own folder because out must be empty at the end.
        TempDir out, logs;
        test::RunningCommand report({test::buildDir() + "quarrion", "--home", home.path(), "report", "csv",
                                     "--detailed", "--db", db, "-o", out / "r.csv"},
                                    logs / "output");
        // The signal waits until the temporary file is there; sent earlier, it could arrive before
        // there is anything to clean up.
        ASSERT_TRUE(report.waitForTemporary(out.path(), "r.csv"));
        const int status = report.signalAndWait(signal);
        // The program must catch the signal and exit by itself: 130 for SIGINT (2) and 143 for
        // SIGTERM (15). Being killed by the signal would skip its cleanup.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_EQ(test::readFile(logs / "output"), "quarrion: interrupted\n");
        // An empty folder rules out both the temporary file and a half-written r.csv.
        EXPECT_TRUE(test::folderEntries(out.path()).empty());
    }
}

}  // namespace
}  // namespace quarrion
