// `quarrion report`: each format from a database written by `quarrion scan`,
// and the exit status and single message line of every failure.

#include "app/command_line.h"
#include "platform/file_system.h"
#include "store/database.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quarrion {
namespace {

using test::TempDir;

class ReportCommand : public ::testing::Test {
protected:
    test::ProcessResult quarrion(std::vector<std::string> args) {
        args.insert(args.begin(), {test::buildDir() + "quarrion", "--home", home.path()});
        return test::runProcess(args);
    }
    // A scan database of a small tree: two folders, three files.
    const std::string& scannedDb() {
        if (scanned_.empty()) {
            test::writeFile(tree / "a/one.txt", "12345");
            test::writeFile(tree / "a/two & <three>.txt", "1234567890");
            test::writeFile(tree / "top.txt", "12");
            scanned_ = work / "scan.db";
            const auto result = quarrion({"scan", tree.path(), "--db", scanned_, "--no-owners"});
            EXPECT_EQ(result.status, kExitOk) << result.err;
        }
        return scanned_;
    }
    static std::size_t lineCount(const std::string& text) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    TempDir home, tree, work;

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
        EXPECT_EQ(result.err, "") << c.format;
        EXPECT_EQ(test::readFile(out).rfind(c.fileStart, 0), 0u) << c.format;
    }
    EXPECT_EQ(test::readFile(db), before);
}

TEST_F(ReportCommand, TheSummaryHasTheFoldersAndDetailedEveryEntry) {
    const std::string db = scannedDb();
    const std::string summary = work / "summary.csv", detailed = work / "detailed.csv";
    ASSERT_EQ(quarrion({"report", "csv", "--db", db, "-o", summary}).status, kExitOk);
    ASSERT_EQ(quarrion({"report", "--detailed", "csv", "--db=" + db, "-o", detailed}).status, kExitOk);
    const std::string top = tree.path().substr(0, tree.path().size() - 1);
    const std::string summaryText = test::readFile(summary);
    EXPECT_EQ(lineCount(summaryText), 1u + 2);
    EXPECT_NE(summaryText.find("\r\n\"" + tree.path() + "\",\"17\","), std::string::npos) << summaryText;
    const std::string detailedText = test::readFile(detailed);
    EXPECT_EQ(lineCount(detailedText), 1u + 5);
    EXPECT_NE(detailedText.find("\"" + tree.path() + "a/two & <three>.txt\",\"10\""), std::string::npos);
}

TEST_F(ReportCommand, XmlIsAlwaysTheSummary) {
    const std::string db = scannedDb();
    const std::string out = work / "r.xml";
    ASSERT_EQ(quarrion({"report", "xml", "--detailed", "--db", db, "-o", out}).status, kExitOk);
    const std::string text = test::readFile(out);
    EXPECT_NE(text.find("Summary Report"), std::string::npos);
    EXPECT_EQ(text.find("top.txt"), std::string::npos) << "no file entries";
}

TEST_F(ReportCommand, UsageErrorsExitWith2AndTheUsageLines) {
    const std::string db = work / "any.db";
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
        EXPECT_NE(result.err.find("\n" + usageText()), std::string::npos) << result.err;
    }
}

TEST_F(ReportCommand, ABadDatabaseIsAOneLineFailureThatWritesNothing) {
    const std::string text = work / "notes.txt";
    test::writeFile(text, "not a database at all, just some words to read");
    const std::string otherDb = work / "other.db";
    {
        Database other;
        other.open(otherDb);
        other.Execute("CREATE TABLE things (x)");
    }
    const std::string missing = work / "missing.db";
    const struct {
        std::string db, message;
    } cases[] = {
        {text, "quarrion: " + text + " is not a Quarrion scan database\n"},
        {otherDb, "quarrion: " + otherDb + " is not a Quarrion scan database\n"},
        {missing, ""},  // the engine's words for it
    };
    for (const auto& c : cases) {
        const std::string out = work / "out.html";
        const auto result = quarrion({"report", "html", "--db", c.db, "-o", out});
        EXPECT_EQ(result.status, kExitFailure) << c.db;
        EXPECT_EQ(lineCount(result.err), 1u) << result.err;
        if (!c.message.empty()) {
            EXPECT_EQ(result.err, c.message);
        }
        EXPECT_FALSE(fileExists(out));
    }
    EXPECT_FALSE(fileExists(missing)) << "a read-only open creates no file";
}

TEST_F(ReportCommand, AnEmptyDatabaseSaysNoDataAndKeepsAnEarlierReport) {
    const std::string db = work / "empty.db";
    copyFileReplacing(test::buildDir() + "001.dat", db);
    for (const char* format : {"html", "csv", "xml", "xlsx"}) {
        const std::string out = work / (std::string("earlier.") + format);
        test::writeFile(out, "good");
        const auto result = quarrion({"report", format, "--db", db, "-o", out});
        EXPECT_EQ(result.status, kExitFailure) << format;
        EXPECT_EQ(result.err, "quarrion: No data to export.\n") << format;
        EXPECT_EQ(test::readFile(out), "good") << format;
    }
}

TEST_F(ReportCommand, AReportOverItsOwnDatabaseIsRefusedAndTheDatabaseKept) {
    const std::string db = scannedDb();
    const std::string before = test::readFile(db);
    for (const std::string& out : {db, work / "./scan.db"}) {
        const auto result = quarrion({"report", "csv", "--db", db, "-o", out});
        EXPECT_EQ(result.status, kExitFailure) << out;
        EXPECT_EQ(lineCount(result.err), 1u) << result.err;
        EXPECT_NE(result.err.find("cannot write " + out), std::string::npos) << result.err;
    }
    EXPECT_EQ(test::readFile(db), before);
}

TEST_F(ReportCommand, AnUnwritableReportIsAOneLineFailureNamingIt) {
    const std::string out = work / "no/such/folder/r.csv";
    const auto result = quarrion({"report", "csv", "--db", scannedDb(), "-o", out});
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_EQ(lineCount(result.err), 1u) << result.err;
    EXPECT_NE(result.err.find("cannot write " + out), std::string::npos) << result.err;
}

}  // namespace
}  // namespace quarrion
