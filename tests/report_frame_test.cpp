// The report frame: the statements, the title, and how one writer is driven
// over the records (empty result, progress, failures).

#include "export/report_frame.h"

#include "settings/error_log.h"
#include "views_db_test.h"

#include <gtest/gtest.h>

namespace quarrion {
namespace {

using test::MessageRecorder;
using test::ViewsDb;

constexpr std::int64_t kDec17_2006_023507PM = 1166384107;  // in America/New_York

// A writer that keeps what it is handed, and can fail at a chosen record.
class RecordingWriter final : public ReportWriter {
public:
    void begin(const std::string& t, std::int64_t count) override {
        title = t;
        begunWith = count;
    }
    void write(const ReportRecord& record) override {
        if (static_cast<int>(records.size()) == failAt) throw AppError(kErrPermissionDenied, "disk says no");
        records.push_back(record);
    }
    void end() override { ended = true; }

    std::string title;
    std::int64_t begunWith = -1;
    std::vector<ReportRecord> records;
    bool ended = false;
    int failAt = -1;
};

class CountingProgress final : public ReportProgress {
public:
    void start(std::int64_t t) override { total = t; }
    void advance() override { ++advanced; }
    void finish() override { ++finished; }
    std::int64_t total = -1, advanced = 0;
    int finished = 0;
};

// Four folders and three files of distinct sizes, recorded in no size order.
void fillSample(ViewsDb& v) {
    v.folder("/data/", 600);
    v.file("/data/small.txt", 10);
    v.folder("/data/b/", 90);
    v.file("/data/b/mid.bin", 90);
    v.folder("/data/a/", 500);
    v.file("/data/a/big.iso", 500);
    v.folder("/data/a/empty/", 0);
}

std::vector<std::string> pathsOf(const std::vector<ReportRecord>& records) {
    std::vector<std::string> paths;
    for (const ReportRecord& r : records) paths.push_back(r.pathText());
    return paths;
}

TEST(ReportStatement, SelectsAndOrdersTheRecordsOfEachFormatAndDetail) {
    ViewsDb v;
    fillSample(v);
    using Paths = std::vector<std::string>;
    const Paths allBySize = {"/data/", "/data/a/", "/data/a/big.iso", "/data/b/", "/data/b/mid.bin",
                             "/data/small.txt", "/data/a/empty/"};
    const Paths foldersBySize = {"/data/", "/data/a/", "/data/b/", "/data/a/empty/"};
    const struct {
        ReportFormat format;
        ReportDetail detail;
        Paths expected;
    } cases[] = {
        {ReportFormat::Html, ReportDetail::Detailed, allBySize},
        {ReportFormat::Csv, ReportDetail::Detailed, allBySize},
        {ReportFormat::Excel, ReportDetail::Detailed, allBySize},
        {ReportFormat::Html, ReportDetail::Summary, foldersBySize},
        {ReportFormat::Csv, ReportDetail::Summary, foldersBySize},
        {ReportFormat::Excel, ReportDetail::Summary, foldersBySize},
        // In document order: each folder before its subfolders, which follow in recorded order.
        {ReportFormat::Xml, ReportDetail::Summary, {"/data/", "/data/b/", "/data/a/", "/data/a/empty/"}},
    };
    for (const auto& c : cases) {
        RecordingWriter writer;
        MessageRecorder messages;
        ASSERT_EQ(runReport(v.database.db(), reportStatement(c.format, c.detail), c.detail, writer, nullptr, "t"),
                  ReportOutcome::Written);
        EXPECT_EQ(pathsOf(writer.records), c.expected)
            << "format " << static_cast<int>(c.format) << " detail " << static_cast<int>(c.detail);
    }
}

TEST(ReportStatement, OnlyTheXmlRecordsCarryTheirParentFolder) {
    ViewsDb v;
    fillSample(v);
    for (const ReportFormat format : {ReportFormat::Xml, ReportFormat::Html}) {
        RecordingWriter writer;
        runReport(v.database.db(), reportStatement(format, ReportDetail::Summary), ReportDetail::Summary, writer,
                  nullptr, "t");
        ASSERT_FALSE(writer.records.empty());
        EXPECT_EQ(writer.records.back().parentFolder, format == ReportFormat::Xml ? "/data/a/" : "");
    }
}

TEST(ReportRecords, CarryTheStoredValuesWithTypeAndPathTexts) {
    ViewsDb v;
    v.add({"/srv/x.log", 42, "host\\ann", /*modified*/ 1166384107, /*accessed*/ 1151985900, {}});
    v.add({"/srv/", 42, {}, {}, {}, {}});
    RecordingWriter writer;
    ASSERT_EQ(runReport(v.database.db(), reportStatement(ReportFormat::Csv, ReportDetail::Detailed),
                        ReportDetail::Detailed, writer, nullptr, "t"),
              ReportOutcome::Written);
    ASSERT_EQ(writer.records.size(), 2u);
    const ReportRecord& file = writer.records[0];
    EXPECT_EQ(file.drive, "/");
    EXPECT_EQ(file.fullPath, "srv/x.log");
    EXPECT_EQ(file.size, 42);
    EXPECT_EQ(file.owner, "host\\ann");
    EXPECT_EQ(file.dateModified, 1166384107);
    EXPECT_EQ(file.dateAccessed, 1151985900);
    EXPECT_EQ(file.typeText(), "File");
    const ReportRecord& folder = writer.records[1];
    EXPECT_EQ(folder.typeText(), "Folder");
    EXPECT_EQ(folder.owner, "");
    EXPECT_FALSE(folder.dateModified.has_value());
}

TEST(ReportRecords, OnlyAStoredValueWithTheText1IsAFolder) {
    const struct {
        Value stored;
        bool isFolder;
    } cases[] = {{std::int64_t{1}, true},   {std::string("1"), true}, {std::int64_t{0}, false},
                 {std::string(""), false},  {std::int64_t{-1}, false}, {std::string("1.0"), false},
                 {1.0, true},               {Value{}, false}};
    for (const auto& c : cases) EXPECT_EQ(storedIsFolder(c.stored), c.isFolder) << valueText(c.stored);
    ReportRecord record;
    EXPECT_EQ(record.typeText(), "File");
    record.isFolder = true;
    EXPECT_EQ(record.typeText(), "Folder");
}

TEST(ReportTitle, NamesTheDetailAndTheLocalTimeAndEndsWithABlank) {
    EXPECT_EQ(reportTitle(ReportDetail::Detailed, kDec17_2006_023507PM),
              "Quarrion - Detail Report (12/17/06 02:35 PM) ");
    EXPECT_EQ(reportTitle(ReportDetail::Summary, kDec17_2006_023507PM),
              "Quarrion - Summary Report (12/17/06 02:35 PM) ");
}

TEST(ReportDates, AreShortLocalTimesAndEmptyWhenMissing) {
    EXPECT_EQ(formattedReportDate(1151985900), "07/04/06 12:05 AM");
    EXPECT_EQ(formattedReportDate(std::nullopt), "");
}

TEST(LargeReport, StartsAbove10000Records) {
    EXPECT_FALSE(isLargeReport(10000));
    EXPECT_TRUE(isLargeReport(10001));
}

TEST(ReportFrame, AnEmptyResultSaysSoAndHandsTheWriterNothing) {
    ViewsDb v;
    RecordingWriter writer;
    CountingProgress progress;
    MessageRecorder messages;
    EXPECT_EQ(runReport(v.database.db(), reportStatement(ReportFormat::Html, ReportDetail::Detailed),
                        ReportDetail::Detailed, writer, &progress, "t"),
              ReportOutcome::NoData);
    EXPECT_EQ(messages.messages, std::vector<std::string>{"No data to export."});
    EXPECT_EQ(writer.begunWith, -1);
    EXPECT_EQ(progress.total, -1);
}

TEST(ReportFrame, CountsTheRecordsFirstAndAdvancesProgressOncePerRecord) {
    ViewsDb v;
    fillSample(v);
    RecordingWriter writer;
    CountingProgress progress;
    ASSERT_EQ(runReport(v.database.db(), reportStatement(ReportFormat::Csv, ReportDetail::Detailed) + ";",
                        ReportDetail::Detailed, writer, &progress, "t"),
              ReportOutcome::Written);
    EXPECT_EQ(writer.begunWith, 7);
    EXPECT_EQ(progress.total, 7);
    EXPECT_EQ(progress.advanced, 7);
    EXPECT_EQ(progress.finished, 1);
    EXPECT_TRUE(writer.ended);
    EXPECT_TRUE(writer.title.rfind("Quarrion - Detail Report (", 0) == 0) << writer.title;
}

TEST(ReportFrame, AFailureIsLoggedUnderTheWritersNameAndFinishesTheProgress) {
    ViewsDb v;
    fillSample(v);
    configureErrorLog(nullptr, v.dir.path());
    RecordingWriter writer;
    writer.failAt = 2;
    CountingProgress progress;
    MessageRecorder messages;
    EXPECT_EQ(runReport(v.database.db(), reportStatement(ReportFormat::Html, ReportDetail::Detailed),
                        ReportDetail::Detailed, writer, &progress, "exportHTMLSizeReport"),
              ReportOutcome::Failed);
    test::resetErrorLog();
    EXPECT_FALSE(writer.ended);
    EXPECT_EQ(progress.finished, 1);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].find("disk says no"), std::string::npos);
    EXPECT_NE(messages.messages[0].find("[modGlobal.exportHTMLSizeReport]"), std::string::npos);
    const std::string log = test::readFile(v.dir / "errorLog.txt");
    EXPECT_EQ(log.rfind("70\tdisk says no\tmodGlobal\texportHTMLSizeReport\t", 0), 0u) << log;
}

TEST(ReportFrame, AStatementThatCannotRunIsAFailureNotAnEmptyReport) {
    ViewsDb v;
    configureErrorLog(nullptr, v.dir.path());
    RecordingWriter writer;
    MessageRecorder messages;
    EXPECT_EQ(runReport(v.database.db(), "SELECT nothing FROM nowhere", ReportDetail::Summary, writer, nullptr, "x"),
              ReportOutcome::Failed);
    test::resetErrorLog();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0], "No data to export.");
}

}  // namespace
}  // namespace quarrion
