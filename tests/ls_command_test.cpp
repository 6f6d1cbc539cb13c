// `quarrion ls`: a folder's entries of a scan database in the terminal, and
// of a folder scanned on the spot.
#include "cli/command_line.h"
#include "display/display_formats.h"
#include "display/folder_listing.h"
#include "platform/file_system.h"
#include "platform/json_text.h"
#include "store/database.h"
#include "command_line_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

namespace quarrion {
namespace {

using test::TempDir;

// Runs ls as a child process over small trees with known sizes and compares its text, JSON and
// error output with what is expected, mostly to the byte. A test normally calls scannedDb() to
// fill the tree and scan it into a database, then passes that path to ls(). jsonOfRow() reads the
// same database, so it needs scannedDb() to have run first. Tests that need other names or sizes
// write their own files and scan into a database of their own. The last test skips the command and
// holds FolderListingReader against a sorted SQL query.
class LsCommand : public test::CommandLineTest {
protected:
    // tree: big/ (a.bin 5000, b.bin 3000, sub/c.bin 2000), mid.txt 4000,
    // small/ (d 100, e 50), tiny.txt 10: 14,160 bytes in 10 rows.
    const std::string& scannedDb() {
        // An empty db_ means nothing has been scanned yet, so the first call in a test writes the
        // files and scans, and later calls return the same path. The fixture object is new for
        // each test, so no database carries over from one to the next.
        if (db_.empty()) {
            test::writeFile(tree / "big/a.bin", std::string(5000, 'a'));
            test::writeFile(tree / "big/b.bin", std::string(3000, 'b'));
            test::writeFile(tree / "big/sub/c.bin", std::string(2000, 'c'));
            test::writeFile(tree / "mid.txt", std::string(4000, 'm'));
            test::writeFile(tree / "small/d", std::string(100, 'd'));
            test::writeFile(tree / "small/e", std::string(50, 'e'));
            test::writeFile(tree / "tiny.txt", std::string(10, 't'));
            db_ = work / "scan.db";
            // The database goes into work rather than tree, so the scan cannot count its own file
            // among the 10 rows. A failed scan is reported with EXPECT because ASSERT cannot be
            // used in a function that returns a value.
            const auto result = quarrion({"scan", tree.path(), "--db", db_, "--no-owners"});
            EXPECT_EQ(result.status, kExitOk) << result.err;
        }
        return db_;
    }
    // ls in the C locale (bars of "#").
    test::ProcessResult ls(std::vector<std::string> args, std::vector<std::string> env = {"LC_ALL=C"}) const {
        // args is a copy, so the caller's list keeps its words. The program's name and --home have
        // to stand before ls, and the test's own words follow it.
        args.insert(args.begin(), {test::buildDir() + "quarrion", "--home", home.path(), "ls"});
        return test::runProcess(args, env);
    }
    // The JSON line ls writes for a details row of the database.
    std::string jsonOfRow(const std::string& path) {
        // The expected values are read back from the database rather than written out in the
        // tests, because the allocated size depends on the file system the test runs on.
        Database db;
        db.open(db_);
        // The inner count takes the rows whose parentFolder starts with this folder's path, so it
        // covers all levels below it. For big/ these are a.bin, b.bin and sub/ directly, and c.bin
        // through big/sub/, which makes 4.
        Statement row = db.prepare(
            "SELECT size, allocatedSize, isFolder, (SELECT count(*) FROM details AS below WHERE below.parentFolder >= "
            "details.drive || details.fullPath AND below.parentFolder < details.drive || details.fullPath || "
            "char(255)) FROM details WHERE drive || fullPath = ?");
        row.bind(1, path);
        EXPECT_TRUE(row.step()) << path;
        std::string line = "{\"path\":";
        appendJsonString(line, path);
        // The query counts for files too, but a file's entries must be written as null, not 0, so
        // that an empty folder and a file stay distinct.
        const bool folder = row.columnInt(2) != 0;
        line += ",\"size\":" + std::to_string(row.columnInt(0)) + ",\"allocatedSize\":" +
                std::to_string(row.columnInt(1)) + ",\"isFolder\":" + (folder ? "true" : "false") +
                ",\"entries\":" + (folder ? std::to_string(row.columnInt(3)) : std::string("null")) + "}\n";
        return line;
    }
    // tree is what gets scanned; databases and written listings go to work, so they never change
    // the sizes under test.
    TempDir tree, work;

private:
    std::string db_;
};

// Bars have 20 cells, rounded to the nearest: mid.txt has 28.2% of 14160, which is 5.65 cells and
// shows as 6. Below a listed folder the share is of that folder, so a.bin has 50.0% of big/, while
// with --files it is of the top folder, 35.3%. A limit of 0 lists all entries. Otherwise the rest
// is summed in a last line, as in 4000 + 150 + 10 = 4160 for three entries; --files has no such
// line.
TEST_F(LsCommand, ListsTheEntriesLargestFirstWithSharesBarsAndEntriesBelowEachFolder) {
    const std::string db = scannedDb();
    const std::string top = tree.path();
    const struct {
        std::vector<std::string> options;
        std::string listing;
    } cases[] = {
        {{"--bytes", "-n", "0"},
         "14160 100.0% [####################] 10  " + top + "\n"
         "10000  70.6% [##############      ]  4  big/\n"
         " 4000  28.2% [######              ]     mid.txt\n"
         "  150   1.1% [                    ]  2  small/\n"
         "   10   0.1% [                    ]     tiny.txt\n"},
        {{"--bytes", "-n", "2"},
         "14160 100.0% [####################] 10  " + top + "\n"
         "10000  70.6% [##############      ]  4  big/\n"
         " 4000  28.2% [######              ]     mid.txt\n"
         "  160   1.1% [                    ]     (2 more entries)\n"},
        {{"-n", "1"},
         " 14K 100.0% [####################] 10  " + top + "\n"
         "9.8K  70.6% [##############      ]  4  big/\n"
         "4.1K  29.4% [######              ]     (3 more entries)\n"},
        {{"--bytes", "-d", "2", "-n", "0"},
         "14160 100.0% [####################] 10  " + top + "\n"
         "10000  70.6% [##############      ]  4  big/\n"
         " 5000  50.0% [##########          ]       a.bin\n"
         " 3000  30.0% [######              ]       b.bin\n"
         " 2000  20.0% [####                ]  1    sub/\n"
         " 4000  28.2% [######              ]     mid.txt\n"
         "  150   1.1% [                    ]  2  small/\n"
         "  100  66.7% [#############       ]       d\n"
         "   50  33.3% [#######             ]       e\n"
         "   10   0.1% [                    ]     tiny.txt\n"},
        {{"--bytes", "--files", "-n", "3"},
         "14160 100.0% [####################] 10  " + top + "\n"
         " 5000  35.3% [#######             ]     big/a.bin\n"
         " 4000  28.2% [######              ]     mid.txt\n"
         " 3000  21.2% [####                ]     big/b.bin\n"},
        {{"--bytes", "big"},
         "10000 100.0% [####################] 4  " + top + "big/\n"
         " 5000  50.0% [##########          ]    a.bin\n"
         " 3000  30.0% [######              ]    b.bin\n"
         " 2000  20.0% [####                ] 1  sub/\n"},
        {{"--bytes", top + "small/", "-n", "5"},
         "150 100.0% [####################] 2  " + top + "small/\n"
         "100  66.7% [#############       ]    d\n"
         " 50  33.3% [#######             ]    e\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--db", db};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto result = ls(args);
        EXPECT_EQ(result.status, kExitOk) << result.err;
        // The first and last option are printed on a mismatch, which is enough to tell the cases
        // apart.
        EXPECT_EQ(result.out, c.listing) << c.options.front() << " " << c.options.back();
        EXPECT_EQ(result.err, "");
    }
}

// Block characters divide a cell into eighths. big/ fills 14.12 cells, so 14 full blocks and one
// eighth; mid.txt fills 5.65, so 5 and five eighths. The remaining 160 bytes fill 0.23 of a cell,
// shown as two eighths where the "#" bar stays blank.
TEST_F(LsCommand, BarsAreBlockCharactersInAUtf8Locale) {
    const auto result = ls({"--db", scannedDb(), "--bytes", "-n", "2"}, {"LC_ALL=", "LC_CTYPE=C.UTF-8"});
    EXPECT_EQ(result.out,
              "14160 100.0% [████████████████████] 10  " + tree.path() + "\n"
              "10000  70.6% [██████████████▏     ]  4  big/\n"
              " 4000  28.2% [█████▋              ]     mid.txt\n"
              "  160   1.1% [▎                   ]     (2 more entries)\n");
}

// JSON output has no line for the listed folder itself and none for the entries left out. The
// limit holds for each folder separately: with -n 2 and -d 2, big/ gives a.bin and b.bin but not
// sub/, and the top level still goes on to mid.txt.
TEST_F(LsCommand, JsonGivesOneObjectPerEntryWithTheValuesOfItsRow) {
    const std::string db = scannedDb();
    const std::string top = tree.path();
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> paths;  // the rows, in the order listed
    } cases[] = {
        {{"--json", "-n", "0"}, {top + "big/", top + "mid.txt", top + "small/", top + "tiny.txt"}},
        {{"--json", "-n", "2", "-d", "2"}, {top + "big/", top + "big/a.bin", top + "big/b.bin", top + "mid.txt"}},
        {{"--json", "--files", "-n", "4"}, {top + "big/a.bin", top + "mid.txt", top + "big/b.bin", top + "big/sub/c.bin"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--db", db};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto result = ls(args);
        EXPECT_EQ(result.status, kExitOk) << result.err;
        std::string expected;
        // The lines are joined in the order of paths and compared as one string, so a wrong order
        // or an extra line fails as well as a wrong value.
        for (const std::string& path : c.paths) expected += jsonOfRow(path);
        EXPECT_EQ(result.out, expected);
    }
}

TEST_F(LsCommand, DiskUsageOrdersAndShowsTheBytesOnDisk) {
    const std::string db = scannedDb();
    Database rows;
    rows.open(db);
    // Small files often take up the same number of blocks, so ties are likely here and the name
    // has to settle their order for the comparison to be stable.
    Statement children = rows.prepare("SELECT fileName, allocatedSize FROM details WHERE parentFolder = ? "
                                      "ORDER BY allocatedSize DESC, fileName");
    children.bind(1, tree.path());
    std::string expected;
    while (children.step()) expected += std::to_string(children.columnInt(1)) + " " + children.columnText(0) + "\n";
    const auto result = ls({"--db", db, "--disk-usage", "--bytes", "-n", "0"});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    std::string listed;  // the size and name of each line after the folder's
    // Starting after the first newline skips the folder's own line. Each turn cuts out one line
    // and moves past its newline.
    for (std::size_t start = result.out.find('\n') + 1; start < result.out.size();) {
        const std::size_t end = result.out.find('\n', start);
        const std::string line = result.out.substr(start, end - start);
        const std::size_t first = line.find_first_not_of(' ');
        // The size is the first word after the padding, and the name is what follows the last pair
        // of spaces, so "10000  70.6% [...]  4  big/" becomes "10000 big/". This works because no
        // name in the tree holds two spaces in a row.
        listed += line.substr(first, line.find(' ', first) - first) + " " + line.substr(line.rfind("  ") + 2) + "\n";
        start = end + 1;
    }
    EXPECT_EQ(listed, expected);
}

// The sizes 4, 3, 2 and 1 fix the order and add up to 10 bytes; the 5 entries are three files, the
// folder with the tab and the file in it. In the text a newline or tab becomes "?", and each of
// the two bytes that are not UTF-8 becomes one replacement character, U+FFFD.
TEST_F(LsCommand, OddNamesAreShownAsTheViewsShowThemAndStayValidJson) {
    test::writeFile(tree / "line\nbreak", "12");
    test::writeFile(tree / "bad\xff\xfe name", "1234");
    test::writeFile(tree / "quote \" and \\ back", "123");
    test::writeFile(tree / "tab\there/x", "1");
    ASSERT_EQ(quarrion({"scan", tree.path(), "--db", work / "odd.db", "--no-owners"}).status, kExitOk);
    const auto text = ls({"--db", work / "odd.db", "--bytes"});
    EXPECT_EQ(text.out,
              "10 100.0% [####################] 5  " + tree.path() + "\n"
              " 4  40.0% [########            ]    bad\xEF\xBF\xBD\xEF\xBF\xBD name\n"
              " 3  30.0% [######              ]    quote \" and \\ back\n"
              " 2  20.0% [####                ]    line?break\n"
              " 1  10.0% [##                  ] 1  tab?here/\n");
    const auto json = ls({"--db", work / "odd.db", "--json", "-n", "2"});
    // Cutting at the first size key leaves just the path of the first object, so the check does
    // not depend on the allocated size that follows.
    EXPECT_EQ(json.out.substr(0, json.out.find(",\"size\"")),
              "{\"path\":\"" + tree.path() + "bad\xEF\xBF\xBD\xEF\xBF\xBD name\"");
    EXPECT_NE(json.out.find("\"path\":\"" + tree.path() + "quote \\\" and \\\\ back\""), std::string::npos)
        << json.out;
}

TEST_F(LsCommand, APathIsScannedIntoATemporaryDatabaseThatIsRemovedAfterwards) {
    // This call fills the tree before it is scanned by path further down; the database it makes
    // gives the listing to compare with.
    scannedDb();
    TempDir temporary;
    const auto fromDatabase = ls({"--db", scannedDb(), "--bytes", "-d", "2"});
    // TMPDIR points to a folder that starts out empty, so a temporary database left behind by ls
    // would show up as an entry in it.
    const auto scanned = ls({tree.path(), "--bytes", "-d", "2"}, {"LC_ALL=C", "TMPDIR=" + temporary.path()});
    EXPECT_EQ(scanned.status, kExitOk) << scanned.err;
    EXPECT_EQ(scanned.out, fromDatabase.out);
    EXPECT_EQ(scanned.err, "");
    EXPECT_TRUE(test::folderEntries(temporary.path()).empty());
    const auto missing = ls({work / "missing"}, {"TMPDIR=" + temporary.path()});
    EXPECT_EQ(missing.status, kExitFailure);
    // The / of a TempDir binds more tightly than +, so work / "missing" is joined to a path before
    // the text around it is added.
    EXPECT_EQ(missing.err, "quarrion: cannot scan " + work / "missing" + ": No such file or directory\n");
    EXPECT_TRUE(test::folderEntries(temporary.path()).empty());
}

TEST_F(LsCommand, AnInterruptedScanOfAPathLeavesNoDatabaseAndExits130) {
    // 3,000 folders with a file each give the scan enough work that the signal can arrive while it
    // is still running.
    for (int i = 0; i < 3000; ++i) test::writeFile(tree / ("d" + std::to_string(i) + "/f"), "x");
    TempDir temporary, logs;
    const std::string binary = test::buildDir() + "quarrion";
    // exec replaces the shell with quarrion in the same process, so the signal reaches quarrion
    // itself and the status is its own, not the shell's.
    const std::string command = "TMPDIR='" + temporary.path() + "' exec '" + binary + "' --home '" + home.path() +
                                "' ls '" + tree.path() + "'";
    test::RunningCommand listing({"/bin/sh", "-c", command}, logs / "output");
    // The signal must wait until the temporary database exists; sent earlier, the empty folder at
    // the end would not show that the database was removed.
    ASSERT_TRUE(listing.waitForTemporary(temporary.path(), "quarrion-ls.db"));
    const int status = listing.signalAndWait(SIGINT);
    // The program has to catch the signal and exit by itself. 130 is the usual 128 plus SIGINT's
    // number, 2. WTERMSIG only has a meaning if a signal ended the process, hence the check in the
    // message.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 130);
    // The output holds the one message and nothing of a listing. It is kept in logs because the
    // temporary folder must end up empty.
    EXPECT_EQ(test::readFile(logs / "output"), "quarrion: interrupted\n");
    EXPECT_TRUE(test::folderEntries(temporary.path()).empty());
}

TEST_F(LsCommand, WritesStandardOutputForADashAndAFileForOut) {
    const std::string db = scannedDb();
    const auto toOutput = ls({"--db", db, "-o", "-"});
    const auto toFile = ls({"--db", db, "-o", work / "listing.txt"});
    EXPECT_EQ(toFile.status, kExitOk) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(test::readFile(work / "listing.txt"), toOutput.out);
    EXPECT_EQ(toOutput.out, ls({"--db", db}).out);
    // The output path is the database being read, so writing the listing would overwrite its own
    // source; ls has to refuse this.
    const auto overItself = ls({"--db", db, "-o", db});
    EXPECT_EQ(overItself.status, kExitFailure);
    EXPECT_EQ(overItself.err, "quarrion: cannot write " + db + ": it is the scan database the listing reads\n");
}

TEST_F(LsCommand, AFolderOutsideTheScanIsAOneLineFailure) {
    const std::string db = scannedDb();
    // The three words fail for different reasons: a name the scan does not hold, an absolute path
    // outside it, and a path that is in the scan but is a file. The message repeats the word as it
    // was typed.
    for (const std::string& folder : {std::string("nothing"), std::string("/elsewhere"), std::string("mid.txt")}) {
        const auto result = ls({"--db", db, folder});
        EXPECT_EQ(result.status, kExitFailure);
        EXPECT_EQ(result.err, "quarrion: " + folder + " is no folder of the scan in " + db + "\n");
    }
}

// The test never creates x.db, so these errors have to come from the words alone, before a
// database is opened. In the case of -d -1 the -1 is read as the value of -d and refused, not
// taken for an option.
TEST_F(LsCommand, UsageErrorsGiveStatusTwoAndTheUsageOfLs) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "ls needs a PATH to scan or --db FILE"},
        {{"--db", "x.db", "-n"}, "-n needs a number"},
        {{"--db", "x.db", "-n", "many"}, "-n needs a number, not many"},
        {{"--db", "x.db", "-d", "-1"}, "-d needs a number, not -1"},
        {{"--db", "x.db", "a", "b"}, "unexpected word b: ls lists one folder"},
        {{"--db", "x.db", "--exclude", "*.o"},
         "-x, --cross-file-systems, --exclude and --no-exclude are for a scan: give PATH without --db"},
        {{"--db", "x.db", "--files", "-d", "2"}, "--files and -d exclude each other"},
        {{"/tmp", "-x", "--cross-file-systems"}, "-x and --cross-file-systems exclude each other"},
        {{"--db", "x.db", "--size"}, "unknown option --size"},
    };
    for (const auto& c : cases) {
        const auto result = ls(c.args);
        EXPECT_EQ(result.status, kExitUsage) << c.message;
        EXPECT_EQ(result.err, "quarrion: " + c.message + "\n" + usageText("ls"));
    }
}

// The largest files below a folder, found by visiting its largest folders
// first or by reading every row below it, are the rows a query sorted by
// size gives.
TEST_F(LsCommand, TheLargestFilesBelowAFolderAreThoseOfTheRowsWhicheverWayTheyAreFound) {
    // Sizes that tie, and folders whose sizes say little about their files.
    for (int f = 0; f < 8; ++f)
        for (int i = 0; i < 6; ++i)
            test::writeFile(tree / ("f" + std::to_string(f) + "/s" + std::to_string(f % 3) + "/file" + std::to_string(i)),
                            std::string(static_cast<std::size_t>(100 * ((f * 7 + i * 3) % 5) + 1), 'x'));
    // The 48 files share five sizes, from 1 to 401 bytes: f = 1 and i = 1 give (7 + 3) % 5 = 0, so
    // 1 byte. A limit of 5 therefore cuts through a group of equal sizes, where only the path
    // decides which files are kept.
    ASSERT_EQ(quarrion({"scan", tree.path(), "--db", work / "ties.db", "--no-owners"}).status, kExitOk);
    Database db;
    db.open(work / "ties.db");
    // One reader serves all the combinations, so anything it kept from an earlier call that
    // changed a later answer would show.
    FolderListingReader reader(db);
    for (const SizeMeasure measure : {SizeMeasure::Apparent, SizeMeasure::DiskUsage})
        for (const std::string& folder : {tree.path(), tree / "f3/"})
            for (const std::size_t limit : {std::size_t{1}, std::size_t{5}, std::size_t{1000}}) {
                // A column name cannot be bound as a parameter, so it is joined into the SQL text;
                // the values are bound.
                const std::string column = sizeColumn(measure);
                Statement rows = db.prepare("SELECT drive || fullPath FROM details WHERE isFolder = 0 AND "
                                            "parentFolder >= ? AND parentFolder < ? ORDER BY " +
                                            column + " DESC, drive || fullPath LIMIT ?");
                rows.bind(1, folder);
                // The byte 0xff does not occur in UTF-8 and sorts after all bytes that do, so the
                // range takes in the folder and all the folders below it.
                rows.bind(2, folder + "\xff");
                rows.bindInt(3, static_cast<std::int64_t>(limit));
                std::vector<std::string> expected;
                while (rows.step()) expected.push_back(rows.columnText(0));
                // The tree has 17 folders, counting the top one: 0 allows no visits, 2 runs out
                // early and 4096 is more than enough. The answer must be the same for each.
                for (const std::size_t visits : {std::size_t{0}, std::size_t{2}, std::size_t{4096}}) {
                    std::vector<std::string> found;
                    for (const ListedEntry& file : reader.largestFilesBelow(folder, measure, limit, visits))
                        found.push_back(file.path);
                    EXPECT_EQ(found, expected) << column << " " << folder << " " << limit << " " << visits;
                }
            }
}

}  // namespace
}  // namespace quarrion
