// `quarrion compare`: two real scans of a tree changed in between, the report
// in each format, and the exit status and single message line of every refusal.

#include "cli/command_line.h"
#include "command_line_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

namespace quarrion {
namespace {

using test::TempDir;

// The tree is changed between two scans while work keeps the databases and reports out of it, so
// the second scan sees only the changes a test made. The order of change and scan matters, because
// a scan records the disk as it stands at that moment.
class CompareCommand : public test::CommandLineTest {
protected:
    // Scans the tree into work/NAME and gives the database's path.
    std::string scan(const std::string& name, const std::string& folder = {}) {
        const std::string db = work / name;
        const auto result = quarrion({"scan", folder.empty() ? treePath() : folder, "--db", db, "--no-owners"});
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that returns one. A failed scan is reported here and the path is still given
        // back.
        EXPECT_EQ(result.status, kExitOk) << result.err;
        return db;
    }
    // The tree as the scan records it: symbolic links in the temp folder resolved.
    std::string treePath() {
        // realpath needs the folder to exist, so a test that removes the tree must make it again
        // before asking for this path. The slash added at the end is the form in which the reports
        // write folders.
        char resolved[PATH_MAX];
        return std::string(realpath(tree.path().c_str(), resolved)) + "/";
    }
    // CSV lines (CR LF) into their fields, each unquoted.
    static std::vector<std::vector<std::string>> csvRows(const std::string& text) {
        std::vector<std::vector<std::string>> rows;
        // Lines are cut before quotes are looked at, so a name holding a line feed would be split
        // here; the tests use none.
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_EQ(line.back(), '\r');
            line.pop_back();
            std::vector<std::string> fields;
            std::string field;
            bool quoted = false;
            for (std::size_t i = 0; i < line.size(); ++i) {
                const char c = line[i];
                // Inside quotes a doubled quote is one quote of the text, and the extra step of i
                // skips its second half. The field "say ""hi""" thus opens at the first quote,
                // turns both pairs into single quotes and closes at the last, giving say "hi".
                if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else if (c == '"') {
                    quoted = !quoted;
                } else if (c == ',' && !quoted) {
                    // Only a comma outside quotes ends a field; one inside falls through to the
                    // last branch and is kept as text.
                    fields.push_back(field);
                    field.clear();
                } else {
                    field += c;
                }
            }
            fields.push_back(field);
            rows.push_back(fields);
        }
        return rows;
    }
    TempDir tree, work;
};

TEST_F(CompareCommand, GivesEachFolderItsSizeBeforeAndAfterWhateverHappenedToIt) {
    struct File {
        std::string name;
        std::size_t size;
    };
    // Sizes count everything below a folder: grows/ goes from 10 + 1 = 11 to 10 + 25 + 6 = 41, a
    // change of 30, with the 1 and the 6 coming from grows/deeper/. A folder absent from one scan
    // has an empty field there, not 0, but its change is still a number, counted from or to 0.
    const struct {
        const char* what;
        const char* folder;
        std::vector<File> before, after;  // files of the folder in each scan; none: no folder
        const char* beforeField;
        const char* afterField;
        const char* changeField;
    } cases[] = {
        {"added", "added/", {}, {{"w", 50}}, "", "50", "50"},
        {"removed", "gone/", {{"x", 7}}, {}, "7", "", "-7"},
        {"grown (grows/deeper/ counts in it)", "grows/", {{"a", 10}}, {{"a", 10}, {"b", 25}}, "11", "41", "30"},
        {"shrunk", "shrinks/", {{"big", 100}}, {{"big", 40}}, "100", "40", "-60"},
        {"renamed: the old name is removed", "old-name/", {{"y", 12}}, {}, "12", "", "-12"},
        {"renamed: the new name is new", "new-name/", {}, {{"y", 12}}, "", "12", "12"},
        {"unchanged", "same/", {{"z", 3}}, {{"z", 3}}, "3", "3", "0"},
        {"a file in place of a folder is a removed folder", "became-file/", {{"f", 4}}, {}, "4", "", "-4"},
        {"letter case makes another folder", "Case/", {{"c", 2}}, {}, "2", "", "-2"},
        {"letter case makes another folder, new", "case/", {}, {{"c", 2}}, "", "2", "2"},
        {"a folder below one that changed", "grows/deeper/", {{"d", 1}}, {{"d", 6}}, "1", "6", "5"},
    };
    // Starts from an empty tree, so a file the second list leaves out is really gone. Case/ and
    // case/ are therefore not on disk together.
    auto fill = [&](bool after) {
        std::filesystem::remove_all(tree.path());
        test::makeDir(tree.path());
        for (const auto& c : cases)
            for (const File& f : after ? c.after : c.before)
                test::writeFile(tree / (std::string(c.folder) + f.name), std::string(f.size, 'x'));
        // A plain file now takes the name of the earlier folder. It gets no row of its own, as the
        // rows are for folders.
        if (after) test::writeFile(tree / "became-file", "1234");
    };
    fill(false);
    const std::string oldDb = scan("old.db");
    fill(true);
    const std::string newDb = scan("new.db");

    const std::string out = work / "changes.csv";
    const auto result = quarrion({"compare", oldDb, newDb, "-o", out});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.err, "");
    const auto rows = csvRows(test::readFile(out));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Path", "Before", "After", "Change"}));
    std::map<std::string, std::vector<std::string>> byPath;
    // A path listed twice would collapse into one entry here; the count of the raw rows below
    // catches that.
    for (std::size_t i = 1; i < rows.size(); ++i) byPath[rows[i][0]] = rows[i];
    for (const auto& c : cases) {
        const auto row = byPath.find(treePath() + c.folder);
        ASSERT_NE(row, byPath.end()) << c.what;
        EXPECT_EQ(row->second, (std::vector<std::string>{row->first, c.beforeField, c.afterField, c.changeField}))
            << c.what;
    }
    // The scanned folder itself, then nothing else; largest growth first.
    EXPECT_EQ(byPath.count(treePath()), 1u);
    // The header, the 11 cases and the scanned folder make 13 rows, so a folder nobody expected
    // fails the test.
    EXPECT_EQ(rows.size(), 1 + std::size(cases) + 1);
    // Starts at 2 because row 0 is the header: the first pair compared is rows 1 and 2. Equal
    // changes may stand in either order.
    for (std::size_t i = 2; i < rows.size(); ++i)
        EXPECT_GE(std::stoll(rows[i - 1][3]), std::stoll(rows[i][3])) << rows[i][0];
}

TEST_F(CompareCommand, WritesTheCsvQuotedAsTheSizeReportWithOddNamesShownAsText) {
    test::writeFile(tree / "a/one", "1");
    test::writeFile(tree / "say \"hi\", \xff/two", "22");
    const std::string oldDb = scan("old.db");
    test::writeFile(tree / "a/more", "333");
    const std::string newDb = scan("new.db");
    const std::string out = work / "changes.csv";
    ASSERT_EQ(quarrion({"compare", oldDb, newDb, "-o", out}).status, kExitOk);
    const std::string root = treePath();
    // The root goes from 1 + 2 = 3 to 6 bytes and a/ from 1 to 4; both grew by 3, and the root
    // comes first. The quotes in the name come out doubled, and the bytes EF BF BD are the
    // replacement character shown for FF.
    EXPECT_EQ(test::readFile(out),
              "\"Path\",\"Before\",\"After\",\"Change\"\r\n"
              "\"" + root + "\",\"3\",\"6\",\"3\"\r\n"
              "\"" + root + "a/\",\"1\",\"4\",\"3\"\r\n"
              "\"" + root + "say \"\"hi\"\", \xef\xbf\xbd/\",\"2\",\"2\",\"0\"\r\n");
}

TEST_F(CompareCommand, WritesStandardOutputForADashAndJsonLinesOfTheCsvsFolders) {
    test::writeFile(tree / "kept/one", "1");
    test::writeFile(tree / "gone/two", "22");
    test::writeFile(tree / "say \"hi\" \\ \xff/x", "4444");
    const std::string oldDb = scan("old.db");
    std::filesystem::remove_all(tree / "gone");
    test::writeFile(tree / "new/three", "333");
    const std::string newDb = scan("new.db");
    ASSERT_EQ(quarrion({"compare", oldDb, newDb, "-o", work / "changes.csv"}).status, kExitOk);
    const std::string csv = test::readFile(work / "changes.csv");

    // A dash has no ending to choose a format by; without --json it gives CSV, byte for byte what
    // the file got.
    const auto toOutput = quarrion({"compare", oldDb, newDb, "-o", "-"});
    EXPECT_EQ(toOutput.status, kExitOk) << toOutput.err;
    EXPECT_EQ(toOutput.out, csv);

    // The JSON line of each CSV row, in the same order; a missing side is null.
    std::string expected;
    // The expected lines are built from the CSV rows, so both formats must agree on folders, order
    // and numbers. Only quotes and backslashes need escaping in these paths, as the odd byte is
    // already a replacement character in the CSV.
    const auto rows = csvRows(csv);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::string path;
        for (const char c : rows[i][0]) {
            if (c == '"' || c == '\\') path += '\\';
            path += c;
        }
        const auto size = [](const std::string& field) { return field.empty() ? std::string("null") : field; };
        expected += "{\"path\":\"" + path + "\",\"before\":" + size(rows[i][1]) + ",\"after\":" + size(rows[i][2]) +
                    ",\"change\":" + rows[i][3] + "}\n";
    }
    // new/ has no size before and gone/ none after. Without these two checks the comparison could
    // pass with no null having been tried.
    EXPECT_NE(expected.find("\"before\":null"), std::string::npos);
    EXPECT_NE(expected.find("\"after\":null"), std::string::npos);
    // --json decides over the name's ending, so even changes.csv gets JSON lines. Its earlier CSV
    // content is already held in csv, so it can be overwritten.
    for (const std::string& out : {std::string("-"), work / "changes.json", work / "changes.csv"}) {
        const auto json = quarrion({"compare", oldDb, newDb, "--json", "-o", out});
        EXPECT_EQ(json.status, kExitOk) << json.err;
        EXPECT_EQ(out == "-" ? json.out : test::readFile(out), expected) << out;
    }
}

TEST_F(CompareCommand, FolderPicksTheFoldersAtAndBelowIt) {
    test::writeFile(tree / "a/b/one", "1");
    // ab/ starts with the same letters as a/ without being below it, so choosing by bare prefix
    // would add a fourth row.
    test::writeFile(tree / "ab/two", "22");
    const std::string oldDb = scan("old.db");
    test::writeFile(tree / "a/b/more", "333");
    const std::string newDb = scan("new.db");
    const std::string out = work / "a.csv";
    // With and without the closing separator.
    for (const std::string& folder : {treePath() + "a", treePath() + "a/"}) {
        const auto result = quarrion({"compare", oldDb, newDb, "--folder", folder, "-o", out});
        ASSERT_EQ(result.status, kExitOk) << result.err;
        const auto rows = csvRows(test::readFile(out));
        ASSERT_EQ(rows.size(), 3u) << folder;
        EXPECT_EQ(rows[1][0], treePath() + "a/");
        EXPECT_EQ(rows[2][0], treePath() + "a/b/");
    }
}

TEST_F(CompareCommand, WritesTheHtmlPageOfTheSizeReportWithNewAndRemovedMarked) {
    test::writeFile(tree / "gone <b>/x", "1");
    const std::string oldDb = scan("old.db");
    std::filesystem::remove_all(tree / "gone <b>");
    test::writeFile(tree / "new & shiny/y", "22");
    const std::string newDb = scan("new.db");
    // The capitals check that the ending picks the HTML page whatever its letter case.
    const std::string out = work / "changes.HTML";
    ASSERT_EQ(quarrion({"compare", oldDb, newDb, "-o", out}).status, kExitOk);
    const std::string page = test::readFile(out);
    EXPECT_EQ(page.rfind("<HTML><HEAD><META charset=utf-8>", 0), 0u);
    EXPECT_NE(page.find("Before&nbsp;(Bytes)"), std::string::npos);
    const std::size_t added = page.find("new &amp; shiny/</td>");
    const std::size_t removed = page.find("gone &lt;b&gt;/</td>");
    ASSERT_NE(added, std::string::npos);
    ASSERT_NE(removed, std::string::npos);
    EXPECT_LT(added, removed);  // growth first
    // Seen from the folder's name, the first cell that opens must be the mark for a new folder, so
    // a mark in a later row does not count.
    EXPECT_EQ(page.substr(added).find("<td> new </td>"), page.substr(added).find("<td>"));
    EXPECT_NE(page.find("<td>+2 bytes</td>"), std::string::npos);
    EXPECT_NE(page.substr(removed).find("<td> removed </td>"), std::string::npos);
    EXPECT_NE(page.find("</TABLE>\r\n</P></BODY></HTML>\r\n"), std::string::npos);
}

TEST_F(CompareCommand, RefusesScansOfDifferentFoldersNamingBoth) {
    test::writeFile(tree / "a/one", "1");
    test::writeFile(tree / "b/two", "2");
    const std::string aDb = scan("a.db", treePath() + "a");
    const std::string bDb = scan("b.db", treePath() + "b");
    const std::string out = work / "changes.csv";
    test::writeFile(out, "earlier");
    const auto result = quarrion({"compare", aDb, bDb, "-o", out});
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_EQ(result.err, "quarrion: cannot compare scans of different folders: " + aDb + " holds " + treePath() +
                              "a/, " + bDb + " holds " + treePath() + "b/\n");
    EXPECT_EQ(test::readFile(out), "earlier");
    // The full listing of work also shows that no temporary file was left beside the report.
    EXPECT_EQ(test::folderEntries(work.path()), (std::vector<std::string>{"a.db", "b.db", "changes.csv"}));
}

TEST_F(CompareCommand, FailsWithOneLineAndLeavesAnEarlierReportAsItWas) {
    test::writeFile(tree / "a/one", "1");
    const std::string db = scan("scan.db");
    test::writeFile(work / "notes.txt", "not a database");
    const std::string out = work / "changes.csv";
    // Giving one database twice is allowed, which lets the --folder cases reach their own
    // messages. The last one names a file, a/one, which is in both scans but is no folder.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{db, work / "missing.db"}, "cannot read " + work / "missing.db" + ": it does not exist"},
        {{work / "notes.txt", db}, "cannot read " + work / "notes.txt" + ": it is not a scan database"},
        {{db, db, "--folder", "/elsewhere"}, "--folder /elsewhere is not inside the scanned folder " + treePath()},
        {{db, db, "--folder", treePath() + "nothing"}, "--folder " + treePath() + "nothing is a folder of neither scan"},
        {{db, db, "--folder", treePath() + "a/one"}, "--folder " + treePath() + "a/one is a folder of neither scan"},
    };
    for (const auto& c : cases) {
        test::writeFile(out, "earlier");
        std::vector<std::string> args = {"compare"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", out});
        const auto result = quarrion(args);
        EXPECT_EQ(result.status, kExitFailure) << c.message;
        EXPECT_EQ(result.err, "quarrion: " + c.message + "\n");
        EXPECT_EQ(test::readFile(out), "earlier") << c.message;
    }
    const std::string before = test::readFile(db);
    // The copy ends in .csv to get past the choice of format. The run then names its own second
    // input as the output, and must leave its bytes unchanged.
    std::filesystem::copy_file(db, work / "scan.csv");
    const auto overScan = quarrion({"compare", db, work / "scan.csv", "-o", work / "scan.csv"});
    EXPECT_EQ(overScan.status, kExitFailure);
    EXPECT_EQ(overScan.err, "quarrion: cannot write " + work / "scan.csv" + ": it is the scan database " +
                                work / "scan.csv" + "\n");
    EXPECT_EQ(test::readFile(work / "scan.csv"), before);
    const std::string unwritable = work / "no-folder/changes.csv";
    const auto failedWrite = quarrion({"compare", db, db, "-o", unwritable});
    EXPECT_EQ(failedWrite.status, kExitFailure);
    EXPECT_EQ(failedWrite.err, "quarrion: cannot write " + unwritable + ": No such file or directory\n");
}

TEST_F(CompareCommand, UsageErrorsGiveStatusTwoAndTheUsageLines) {
    // The test creates none of these databases: the arguments must be judged before the files are
    // read, or a missing one would be reported with another status. --detailed is an option that
    // report takes, yet compare refuses it.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"old.db", "-o", "x.csv"}, "compare needs two scan databases: OLD.db NEW.db"},
        {{"a.db", "b.db", "c.db", "-o", "x.csv"}, "compare needs two scan databases: OLD.db NEW.db"},
        {{"a.db", "b.db"}, "compare needs -o OUT.csv or -o OUT.html"},
        {{"a.db", "b.db", "-o"}, "-o needs a file"},
        {{"a.db", "b.db", "-o", "x.xml"}, "cannot tell the report format from x.xml: its name must end in .csv or .html"},
        {{"a.db", "b.db", "-o", "x.csv", "--folder"}, "--folder needs a folder"},
        {{"a.db", "b.db", "-o", "x.csv", "--folder", "rel/ative"}, "--folder needs an absolute path, not rel/ative"},
        {{"a.db", "b.db", "-o", "x.csv", "--detailed"}, "unknown option --detailed"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"compare"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = quarrion(args);
        EXPECT_EQ(result.status, kExitUsage) << c.message;
        // The message must open the output with the usage on the next line; what follows is only
        // searched for the line of compare.
        EXPECT_EQ(result.err.rfind("quarrion: " + c.message + "\nusage: quarrion", 0), 0u) << result.err;
        EXPECT_NE(result.err.find("compare OLD.db NEW.db [--folder PATH] -o OUT.csv|OUT.html"), std::string::npos);
    }
}

}  // namespace
}  // namespace quarrion
