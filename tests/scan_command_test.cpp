// `quarrion scan`: the database it writes, its messages and exit codes.
#include "cli/command_line.h"
#include "cli/scan_command.h"
#include "display/display_formats.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "store/database.h"
#include "command_line_fixture.h"
#include "test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <future>
#include <memory>
#include <regex>

namespace quarrion {
namespace {

using test::TempDir;

// The scanned tree and the output folder are separate temporary folders, so a database written to
// out is not part of its own scan and leftovers can be checked without the tree's files.
class ScanCommand : public test::CommandLineTest {
protected:
    // Opens the file afresh for each query, so it sees what the finished scan left on disk. The
    // query has to give a single number.
    std::int64_t count(const std::string& dbPath, const std::string& sql) {
        Database db;
        db.open(dbPath);
        return valueInt(db.scalar(sql));
    }
    // Each name keeps the line feed that fgets leaves on it, which is why expected names end in
    // "\n". Hidden files are listed too. The folder goes to the shell unquoted, so its path must
    // not contain spaces or shell characters.
    std::vector<std::string> leftovers(const std::string& folder) {
        std::vector<std::string> names;
        const std::string command = "ls -A " + folder;
        FILE* pipe = popen(command.c_str(), "r");
        char line[4096];
        while (pipe && fgets(line, sizeof line, pipe)) names.emplace_back(line);
        if (pipe) pclose(pipe);
        return names;
    }
    TempDir tree, out;
};

TEST_F(ScanCommand, WritesDetailsAndANodesTreeAndEndsWithTheFinishingText) {
    test::writeFile(tree / "a/one.txt", "12345");
    test::writeFile(tree / "two.txt", "12");
    const auto result = quarrion({"scan", tree.path(), "--db", out / "scan.db", "--no-owners"});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    // The dots of the path are escaped so that they match only themselves. The path stands on a
    // line of its own after the finishing text.
    EXPECT_TRUE(std::regex_match(result.out, std::regex("Finished in [0-9.]+ (seconds|minutes)\\.\n" +
                                                        std::regex_replace(out / "scan.db", std::regex("\\."), "\\.") +
                                                        "\n")))
        << result.out;
    EXPECT_EQ(result.err, "") << "no progress when standard error is no terminal";
    const std::string db = out / "scan.db";
    // The four records are the scanned folder itself, a/ and the two files.
    EXPECT_EQ(count(db, "SELECT count(*) FROM details"), 4);
    // A folder's size is the sum of what it holds: a/ has only the five bytes of one.txt.
    EXPECT_EQ(count(db, "SELECT size FROM details WHERE fileName = 'a/'"), 5);
    EXPECT_EQ(count(db, "SELECT count(*) FROM details WHERE owner IS NOT NULL"), 0);
    // A node's key keeps the folder's final slash while its text is shown without it.
    const std::string top = tree.path().substr(0, tree.path().size() - 1);
    Database nodes;
    nodes.open(db);
    EXPECT_EQ(valueText(nodes.scalar("SELECT nodeText FROM nodes WHERE nodeKey = 'ROOT' AND parentIndex = -1 "
                                     "AND expanded = 1")),
              "My Computer");
    EXPECT_EQ(valueText(nodes.scalar("SELECT nodeText FROM nodes WHERE selected = 1 AND parentKey = 'ROOT' "
                                     "AND parentIndex = 1 AND nodeKey = ?",
                                     {tree.path()})),
              top);
    // The top folder has exactly one child placeholder, whose key is the folder's own key with
    // DUMMY appended.
    EXPECT_EQ(valueInt(nodes.scalar("SELECT count(*) FROM nodes WHERE nodeKey = ?", {tree.path() + "DUMMY"})), 1);
    // The database must be the only entry, so a temporary or journal file left behind would fail
    // the test.
    EXPECT_EQ(leftovers(out.path()), (std::vector<std::string>{"scan.db\n"}));
}

TEST_F(ScanCommand, OwnersAreRecordedByDefault) {
    test::writeFile(tree / "one.txt", "1");
    const auto result = quarrion({"scan", tree.path(), "--db", out / "scan.db"});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(count(out / "scan.db", "SELECT count(*) FROM details WHERE owner IS NULL"), 0);
}

TEST_F(ScanCommand, TheDefaultNameIsTheDateAndTimeInTheCurrentFolder) {
    test::writeFile(tree / "x", "1");
    const std::string binary = test::buildDir() + "quarrion";
    // The shell is there only to change the current folder; exec then replaces it, so the status
    // is the program's own.
    const auto result = test::runProcess(
        {"/bin/sh", "-c", "cd '" + out.path() + "' && exec '" + binary + "' --home '" + home.path() + "' scan '" +
                              tree.path() + "' --no-owners"});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    const auto names = leftovers(out.path());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex("\\d\\d-\\d\\d-\\d{4}-\\d\\d-\\d\\d-\\d\\d\\.db\n"))) << names[0];
}

// Parameters are created before any fixture has its temporary folder, so "TREE" stands for the
// path and is replaced when the test runs. The message is given without the program's name in
// front.
struct UsageCase {
    std::vector<std::string> args;
    const char* message;
};

class ScanUsage : public ScanCommand, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(ScanUsage, IsAUsageErrorWithTheUsageLines) {
    std::vector<std::string> args = {"scan"};
    for (const auto& a : GetParam().args) args.push_back(a == "TREE" ? tree.path() : a);
    const auto result = quarrion(args);
    EXPECT_EQ(result.status, kExitUsage);
    // The message must open the error output and be followed at once by the usage line; the rest
    // of the usage text is left open.
    EXPECT_EQ(result.err.rfind(std::string("quarrion: ") + GetParam().message + "\nusage: quarrion", 0), 0u)
        << result.err;
    EXPECT_EQ(result.out, "");
}

// An option at the end of the line has no value to take. For --exclude an empty pattern counts as
// none, whether attached with "=" or given as its own argument.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ScanUsage,
    ::testing::Values(UsageCase{{}, "scan needs a PATH"}, UsageCase{{"TREE", "--db"}, "--db needs a file"},
                      UsageCase{{"TREE", "--owners", "--no-owners"}, "--owners and --no-owners exclude each other"},
                      UsageCase{{"TREE", "--fast"}, "unknown option --fast"},
                      UsageCase{{"TREE", "TREE"}, "more than one PATH given"},
                      UsageCase{{"TREE", "--exclude"}, "--exclude needs a pattern"},
                      UsageCase{{"TREE", "--exclude="}, "--exclude needs a pattern"},
                      UsageCase{{"TREE", "--exclude", ""}, "--exclude needs a pattern"},
                      UsageCase{{"TREE", "-x", "--cross-file-systems"}, "-x and --cross-file-systems exclude each other"}));

TEST_F(ScanCommand, AMissingPathIsAOneLineFailure) {
    const auto result = quarrion({"scan", tree / "nowhere", "--db", out / "scan.db"});
    EXPECT_EQ(result.status, kExitFailure);
    // The / operator binds tighter than +, so the path is joined first and then placed between the
    // texts.
    EXPECT_EQ(result.err, "quarrion: cannot scan " + tree / "nowhere" + ": No such file or directory\n");
    EXPECT_TRUE(leftovers(out.path()).empty());
}

TEST_F(ScanCommand, APathWithALineBreakStillFailsInOneLine) {
    const auto result = quarrion({"scan", tree / "no\nwhere", "--db", out / "scan.db"});
    EXPECT_EQ(result.status, kExitFailure);
    // The line break in the name is shown as a space, which keeps the message on one line.
    EXPECT_EQ(result.err, "quarrion: cannot scan " + tree / "no where" + ": No such file or directory\n");
}

TEST_F(ScanCommand, AFileIsNoFolderToScan) {
    test::writeFile(tree / "file", "x");
    const auto result = quarrion({"scan", tree / "file", "--db", out / "scan.db"});
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_EQ(result.err, "quarrion: cannot scan " + tree / "file" + ": Not a directory\n");
}

TEST_F(ScanCommand, AnUnwritableDatabaseIsAOneLineFailure) {
    test::writeFile(tree / "x", "1");
    // Two different causes are tried: here the folder for the database does not exist, below the
    // given path is itself a folder.
    const auto missingFolder = quarrion({"scan", tree.path(), "--db", out / "no/such/folder.db"});
    EXPECT_EQ(missingFolder.status, kExitFailure);
    EXPECT_EQ(missingFolder.err,
              "quarrion: cannot write the database " + out / "no/such/folder.db" + ": No such file or directory\n");

    const auto aFolder = quarrion({"scan", tree.path(), "--db", out.path()});
    EXPECT_EQ(aFolder.status, kExitFailure);
    EXPECT_EQ(aFolder.err, "quarrion: cannot write the database " + out.path() + ": Is a directory\n");
}

TEST_F(ScanCommand, AFailedScanLeavesAnEarlierDatabaseInPlace) {
    // The content is no database, and any write to the file before the scan fails would change it.
    test::writeFile(out / "scan.db", "the earlier result");
    const auto result = quarrion({"scan", tree / "nowhere", "--db", out / "scan.db"});
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_EQ(test::readFile(out / "scan.db"), "the earlier result");
}

TEST_F(ScanCommand, TheDatabaseIsReadableByTheUserAlone) {
    test::writeFile(tree / "x", "1");
    // The program inherits this mask, which alone would leave a new file readable by others; 0600
    // therefore has to come from the program itself. The old mask is put back before the first
    // ASSERT, so a failure cannot carry it into later tests.
    const mode_t previous = umask(022);
    const auto result = quarrion({"scan", tree.path(), "--db", out / "scan.db", "--no-owners"});
    umask(previous);
    ASSERT_EQ(result.status, kExitOk) << result.err;
    struct stat info {};
    ASSERT_EQ(stat((out / "scan.db").c_str(), &info), 0);
    // 07777 removes the file type from the mode but keeps the set-id and sticky bits, so those
    // must be clear as well.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(ScanCommand, TheSettingsThatChangeWhatIsRecordedAreNamedInOneLineUnlessTurnedOff) {
    test::writeFile(tree / "keep.txt", "1");
    test::writeFile(tree / "skip.tmp", "1");
    const std::string settings = home / "settings.ini";
    const std::string prefix = "quarrion: settings of " + settings + " apply: ";
    // The note names only what still applies: an option that turns a setting off takes it out of
    // the line, and with both off, or with -q, there is no line. oneFileSystem comes first when
    // both apply. In the pattern list, "\\n" puts a backslash and an n into the file, and that
    // pair separates two patterns.
    const struct {
        const char* settings;  // the application section
        std::vector<std::string> options;
        std::string note;  // "" for none
    } cases[] = {
        {"", {}, ""},
        {"excludePatterns=*.tmp\\n*.bak\n", {}, prefix + "excludePatterns '*.tmp', '*.bak' (--no-exclude turns it off)\n"},
        {"oneFileSystem=1\n", {}, prefix + "oneFileSystem (--cross-file-systems turns it off)\n"},
        {"oneFileSystem=1\nexcludePatterns=*.tmp\n", {},
         prefix + "oneFileSystem (--cross-file-systems turns it off), excludePatterns '*.tmp' (--no-exclude turns it off)\n"},
        {"oneFileSystem=1\nexcludePatterns=*.tmp\n", {"--no-exclude"},
         prefix + "oneFileSystem (--cross-file-systems turns it off)\n"},
        {"oneFileSystem=1\nexcludePatterns=*.tmp\n", {"--cross-file-systems", "--no-exclude"}, ""},
        {"oneFileSystem=1\nexcludePatterns=*.tmp\n", {"-q"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        // The whole file is rewritten for each case, so no setting carries over from the one
        // before.
        test::writeFile(settings, std::string("[Application_Settings]\n") + c.settings);
        std::vector<std::string> args = {"scan", tree.path(), "--db", out / "s.db", "--no-owners"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto result = quarrion(args);
        EXPECT_EQ(result.status, kExitOk);
        EXPECT_EQ(result.err, c.note);
    }
}

// Scans of a tree wide enough to be signalled while they walk.
class SignalledScan : public ScanCommand {
protected:
    // Scans tree into out/scan.db and sends signal once the walk is under
    // way; returns the ended scan, not reaped yet (its process id stays
    // taken until reap()), or null when no scan was signalled before it
    // wrote its database. On a busy machine this test may wait longer than
    // a whole walk lasts: a scan that ended before the signal, or wrote its
    // database first, is cleared away and run again.
    std::unique_ptr<test::RunningCommand> scanSignalledWhileWalking(int signal) {
        // 3000 folders with one file each make the walk last long enough for a signal to reach it.
        for (int i = 0; i < 3000; ++i) test::writeFile(tree / ("d" + std::to_string(i) + "/f"), "x");
        for (int attempt = 0; attempt < 20; ++attempt) {
            // The temporary of an earlier attempt would otherwise be taken for that of the scan
            // about to start.
            for (const std::string& name : test::folderEntries(out.path())) std::remove((out / name).c_str());
            auto scan = std::make_unique<test::RunningCommand>(
                std::vector<std::string>{test::buildDir() + "quarrion", "--home", home.path(), "scan", tree.path(),
                                         "--db", out / "scan.db", "--no-owners"},
                logs / "output");
            // No temporary was seen, so there is no walk to signal; the next attempt starts with a
            // new process.
            if (!scan->waitForTemporary(out.path(), "scan.db")) continue;
            const int status = scan->signalAndWaitUnreaped(signal);
            // Exit status 0 means that the scan finished in spite of the signal, and an existing
            // scan.db that it was already past the walk. Neither shows an interrupted walk, so
            // both lead to another attempt.
            if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) && !fileExists(out / "scan.db")) return scan;
        }
        return nullptr;
    }
    // The program's output goes here and not into out, whose entries the tests compare exactly.
    TempDir logs;
};

TEST_F(SignalledScan, AnInterruptTerminationOrHangUpEndsTheScanWith128PlusTheSignalAndLeavesNothing) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const auto scan = scanSignalledWhileWalking(signal);
        ASSERT_NE(scan, nullptr) << "the walk was signalled";
        const int status = scan->reap();
        // The process must have exited by itself, not been ended by the signal: it has to catch
        // the signal to remove its temporary and print the message. The statuses are then 130 for
        // SIGINT, 143 for SIGTERM and 129 for SIGHUP.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_EQ(test::readFile(logs / "output"), "quarrion: interrupted; " + out / "scan.db" + " was not written\n");
        EXPECT_TRUE(leftovers(out.path()).empty());
    }
}

// The next scan into the same database removes the leftover; one into
// another file there leaves it (it may be of a file still being written).
TEST_F(SignalledScan, TheLeftoverOfAKilledScanGoesWhenTheNextScanWritesTheSameDatabase) {
    // SIGKILL cannot be caught, so the scan gets no chance to remove its temporary.
    const auto killed = scanSignalledWhileWalking(SIGKILL);
    ASSERT_NE(killed, nullptr) << "the walk was killed";
    const std::vector<std::string> left = leftovers(out.path());
    ASSERT_FALSE(left.empty()) << "kill -9 leaves the temporary behind";
    // Named like a temporary, but for a file called notes, so neither of the scans below may
    // remove it.
    test::writeFile(out / "notes.partial-1-abc", "not ours");
    auto result = quarrion({"scan", tree.path(), "--db", out / "other.db", "--no-owners"});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    // The killed scan's files must all still be there after a scan into another database of the
    // same folder.
    std::vector<std::string> expected = left;
    expected.insert(expected.end(), {"notes.partial-1-abc\n", "other.db\n"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(leftovers(out.path()), expected);
    // Only now does the killed scan's process id come free: a busy machine
    // goes through its ids within seconds, and the leftover of an id that a
    // running process has taken meanwhile stays.
    const int status = killed->reap();
    // The scan must have died from the signal itself; one that exited normally would have had the
    // chance to clean up.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    result = quarrion({"scan", tree.path(), "--db", out / "scan.db", "--no-owners"});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    // Only the temporary that belongs to scan.db is gone; the look-alike and the other database
    // remain.
    EXPECT_EQ(leftovers(out.path()), (std::vector<std::string>{"notes.partial-1-abc\n", "other.db\n", "scan.db\n"}));
}

// Runs `quarrion scan PATH` without --db in folder; its result.
test::ProcessResult scanWithTheDefaultName(const std::string& home, const std::string& folder, const std::string& path) {
    // The values are passed as the shell's own arguments, with the program as $0, so the paths
    // need no quoting inside the command text.
    return test::runProcess({"/bin/sh", "-c", "cd \"$1\" && exec \"$0\" --home \"$2\" scan \"$3\" --no-owners",
                             test::buildDir() + "quarrion", folder, home, path});
}

std::string lastLine(const std::string& text) {
    // Line feeds at the end are skipped, so the last line that has text counts. A text that is
    // empty or holds nothing but line feeds gives "".
    const auto end = text.find_last_not_of('\n');
    if (end == std::string::npos) return {};
    const auto start = text.rfind('\n', end);
    // For "ab\ncd\n" end is 4 and the line feed before it is at 2, so the result starts at 3 and
    // is 4 - 3 + 1 = 2 characters long: "cd". Without an earlier line feed it starts at 0.
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

TEST_F(ScanCommand, ADefaultNameThatIsTakenGetsANumberAndIsTheLastLineOfOutput) {
    test::writeFile(tree / "one.txt", "1");
    // The names of this second and the next few are taken already.
    const std::int64_t now = currentUnixTime();
    std::vector<std::string> taken;
    // The program takes its name from its own clock a moment later, so five seconds in a row are
    // occupied to cover the time it needs to start.
    for (std::int64_t second = now; second < now + 5; ++second) {
        taken.push_back(defaultScanDatabaseName(second));
        test::writeFile(out / taken.back(), "mine");
    }
    const auto result = scanWithTheDefaultName(home.path(), out.path(), tree.path());
    ASSERT_EQ(result.status, kExitOk) << result.err;
    const std::string written = lastLine(result.out);
    // The number goes before the extension, and the first one tried for a taken name is 2.
    EXPECT_TRUE(std::regex_match(written, std::regex("[0-9-]+-2\\.db"))) << written;
    EXPECT_EQ(std::find(taken.begin(), taken.end(), written), taken.end());
    EXPECT_EQ(count(out / written, "SELECT count(*) FROM details WHERE fileName = 'one.txt'"), 1);
    // Being given another name is not enough: the files that held the names must keep their
    // content too.
    for (const std::string& name : taken) EXPECT_EQ(test::readFile(out / name), "mine") << name;
}

TEST_F(ScanCommand, ScansStartedTogetherWithTheDefaultNameEachKeepTheirOwnDatabase) {
    test::writeFile(tree / "one.txt", "1");
    std::vector<std::future<test::ProcessResult>> runs;
    // Each thread starts its own process, so several scans are likely to want the name of the same
    // second.
    for (int i = 0; i < 4; ++i)
        runs.push_back(std::async(std::launch::async, [&] { return scanWithTheDefaultName(home.path(), out.path(), tree.path()); }));
    std::vector<std::string> written;
    for (auto& run : runs) {
        const test::ProcessResult result = run.get();
        EXPECT_EQ(result.status, kExitOk) << result.err;
        written.push_back(lastLine(result.out));
    }
    // The results come in the order the scans were started, not by name. Sorting allows the
    // comparison with the folder's entries and brings equal names together, which std::unique
    // needs to find them.
    std::sort(written.begin(), written.end());
    // Equal lists mean that every reported database exists and that no temporary or extra file
    // remains.
    EXPECT_EQ(test::folderEntries(out.path()), written);
    EXPECT_EQ(std::unique(written.begin(), written.end()), written.end());
}

// The database a scan writes inside the tree it scans (under its own name,
// a name of its choosing, or over an older file) is no entry of the scan:
// neither it, its temporary, nor the file it replaces.
TEST_F(ScanCommand, ADatabaseWrittenInsideTheScannedTreeLeavesItselfOut) {
    test::writeFile(tree / "one.txt", "1");
    test::writeFile(tree / "old.db", "an older scan");
    // All three scans run, in this order, before the first check, so later scans see the databases
    // of earlier ones. The checks therefore ask only for the database's own name. The second scan
    // replaces a file that was in the tree when it started.
    for (const auto& result : {quarrion({"scan", tree.path(), "--db", tree / "new.db", "--no-owners"}),
                               quarrion({"scan", tree.path(), "--db", tree / "old.db", "--no-owners"}),
                               scanWithTheDefaultName(home.path(), tree.path(), tree.path())}) {
        ASSERT_EQ(result.status, kExitOk) << result.err;
        const std::string db = lastLine(result.out);
        SCOPED_TRACE(db);
        // With --db the path is printed in full; with the default name only the file name is,
        // relative to the folder the scan ran in, which here is the tree.
        const std::string written = db.front() == '/' ? db : tree / db;
        EXPECT_EQ(count(written, "SELECT count(*) FROM details WHERE fileName = '" +
                                     written.substr(written.rfind('/') + 1) + "'"),
                  0);
        EXPECT_EQ(count(written, "SELECT count(*) FROM details WHERE fileName LIKE '%.partial-%'"), 0);
        // The ordinary file is recorded, so the zeros above do not come from an empty scan.
        EXPECT_EQ(count(written, "SELECT count(*) FROM details WHERE fileName = 'one.txt'"), 1);
    }
}

TEST_F(ScanCommand, AMissingTemplateIsNamedInOneLine) {
    // A copy of the program in a folder without 001.dat.
    const std::string lonely = out / "quarrion";
    // The copy sits alone in out, and the expected message shows that the template is looked for
    // beside the program.
    ASSERT_EQ(std::system(("cp '" + test::buildDir() + "quarrion' '" + lonely + "'").c_str()), 0);
    test::writeFile(tree / "x", "1");
    const auto result = test::runProcess({lonely, "--home", home.path(), "scan", tree.path(), "--db", out / "s.db"});
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_EQ(result.err, "quarrion: the template database " + out / "001.dat" + " is missing\n") << result.err;
    // The failure must leave no database behind, not even an empty one.
    EXPECT_FALSE(fileExists(out / "s.db"));
}

}  // namespace
}  // namespace quarrion
