// What the HTML and CSV reports leave on disk: nothing for an empty result,
// and an earlier report untouched when a new one fails half-way.

#include "export/csv_report.h"
#include "export/size_report.h"
#include "export/html_report.h"

#include "report_fixture.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>

#include <functional>

namespace quarrion {
namespace {

using Export = std::function<bool(Database&, const std::string& sql, ReportDetail detail, const std::string& path,
                                  UserMessages& messages)>;

// The request's writer run over sql, as the entry point runs it over its own statement.
bool runWriter(Database& db, const std::string& sql, const SizeReportRequest& request, UserMessages& messages) {
    // The format in the request picks the writer, while the statement comes from the caller. That
    // lets a test run the real writer over a statement that fails midway.
    const std::unique_ptr<ReportWriter> writer = makeReportWriter(request);
    return runReport(db, sql, request.detail, *writer, nullptr, messages, reportProcedure(request.format)) ==
           ReportOutcome::Written;
}

// One report format under test. The name serves both as the file extension and as the label in
// failure messages.
struct Format {
    const char* name;
    ReportFormat format;
    Export run;
};

// Every test loops over this table, so a format added here is put through all the failure cases.
// The expected folder listings name each extension and must then grow with it.
const Format kFormats[] = {
    {"html", ReportFormat::Html,
     [](Database& db, const std::string& sql, ReportDetail detail, const std::string& path, UserMessages& messages) {
         return runWriter(db, sql, {ReportFormat::Html, detail, path, true, SizeMeasure::Apparent}, messages);
     }},
    {"csv", ReportFormat::Csv,
     [](Database& db, const std::string& sql, ReportDetail detail, const std::string& path, UserMessages& messages) {
         return runWriter(db, sql, {ReportFormat::Csv, detail, path, true, SizeMeasure::Apparent}, messages);
     }},
};

class ReportFiles : public test::ReportTest {
protected:
    // The detailed report of the format over its own statement.
    bool writeDetailed(const Format& f, const std::string& path) {
        return f.run(scan.database.db(), reportStatement(f.format, ReportDetail::Detailed, SizeMeasure::Apparent), ReportDetail::Detailed,
                     path, messages);
    }
    // A folder apart from the scan database, so that a listing of it shows only what the reports
    // left behind.
    test::TempDir out;
};

TEST_F(ReportFiles, AnEmptyResultWritesNoFileAndKeepsAnEarlierOne) {
    for (const Format& f : kFormats) {
        // The recorder lives for the whole test, so it is emptied before each format to keep the
        // message checks exact.
        messages.messages.clear();
        const std::string fresh = out / (std::string("fresh.") + f.name);
        EXPECT_FALSE(writeDetailed(f, fresh)) << f.name;
        EXPECT_EQ(messages.messages, std::vector<std::string>{"No data to export."});
        const std::string earlier = out / (std::string("earlier.") + f.name);
        test::writeFile(earlier, "good");
        EXPECT_FALSE(writeDetailed(f, earlier)) << f.name;
        EXPECT_EQ(test::readFile(earlier), "good") << f.name;
    }
    // The "fresh" names are missing, so an empty result created neither the report nor a temporary
    // file.
    EXPECT_EQ(test::folderEntries(out.path()), (std::vector<std::string>{"earlier.csv", "earlier.html"}));
}

TEST_F(ReportFiles, AStatementFailingHalfWayLeavesTheEarlierReportAndNoTemporaryFile) {
    for (int i = 0; i < 50; ++i) scan.file("/big/f" + std::to_string(i), 1000 + i);
    // Size 1 sorts behind the sizes 1000 to 1049, which makes this the last row. The CASE calls
    // json() on the malformed text only for this row, so 50 records are read before the error.
    scan.file("/big/tiny", 1);
    // The last row in size order cannot be computed: the statement fails
    // after the report file was begun and the other records written.
    const std::string sql =
        "SELECT drive, fullPath, size, CASE WHEN size = 1 THEN json('not json') END AS dateAccessed,"
        " dateModified, owner, isFolder FROM details ORDER BY size DESC";
    for (const Format& f : kFormats) {
        const std::string target = out / (std::string("report.") + f.name);
        test::writeFile(target, "good");
        messages.messages.clear();
        EXPECT_FALSE(f.run(scan.database.db(), sql, ReportDetail::Detailed, target, messages)) << f.name;
        EXPECT_EQ(test::readFile(target), "good") << f.name;
        ASSERT_EQ(messages.messages.size(), 1u);
        // The message must come from the statement's own error. This rules out a failure for some
        // other reason, such as the target.
        EXPECT_NE(messages.messages[0].find("JSON"), std::string::npos) << messages.messages[0];
    }
    EXPECT_EQ(test::folderEntries(out.path()), (std::vector<std::string>{"report.csv", "report.html"}));
}

TEST_F(ReportFiles, AWriteFailureLeavesTheEarlierReportAndNoTemporaryFile) {
    // The names alone come to more than 50000 bytes, far beyond the limit of 4096 set below, so
    // the write must fail in either format.
    for (int i = 0; i < 2000; ++i) scan.file("/big/file-with-a-longer-name-" + std::to_string(i), i + 1);
    for (const Format& f : kFormats) {
        const std::string target = out / (std::string("report.") + f.name);
        test::writeFile(target, "good");
        messages.messages.clear();
        bool written;
        {
            // The limit object lives only for the export, so reading the results and preparing the
            // next format happen after it is gone.
            test::FileSizeLimit small(4096);
            written = writeDetailed(f, target);
        }
        EXPECT_FALSE(written) << f.name;
        EXPECT_EQ(test::readFile(target), "good") << f.name;
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_NE(messages.messages[0].find("cannot write " + target), std::string::npos) << messages.messages[0];
    }
    EXPECT_EQ(test::folderEntries(out.path()), (std::vector<std::string>{"report.csv", "report.html"}));
    // Both formats log to the same file, so it is read once after the loop. The CSV report is
    // logged under exportTextSizeReport.
    const std::string log = errorLog();
    EXPECT_NE(log.find("\tmodGlobal\texportHTMLSizeReport\t"), std::string::npos) << log;
    EXPECT_NE(log.find("\tmodGlobal\texportTextSizeReport\t"), std::string::npos) << log;
}

TEST_F(ReportFiles, ATargetInAMissingFolderFailsWithoutCreatingIt) {
    // Without a record both formats would stop at "No data to export.", which also returns false
    // with one message, and the missing folder would never be tried.
    scan.file("/a", 1);
    for (const Format& f : kFormats) {
        messages.messages.clear();
        EXPECT_FALSE(writeDetailed(f, out / "missing/report")) << f.name;
        EXPECT_EQ(messages.messages.size(), 1u);
    }
    // Neither the folder "missing" nor a temporary file beside it may appear.
    EXPECT_TRUE(test::folderEntries(out.path()).empty());
}

}  // namespace
}  // namespace quarrion
