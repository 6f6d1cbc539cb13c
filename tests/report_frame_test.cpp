// The report frame: the statements, the title, and how one writer is driven
// over the records (empty result, progress, failures).

#include "export/report_frame.h"
#include "report_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace quarrion {
namespace {

using test::kDec17At1435;
using test::kJul4At0005;

// A writer that keeps what it is handed, and can fail at a chosen record.
class RecordingWriter final : public ReportWriter {
public:
    // Keeps the title and the count. A begunWith still at -1 afterwards shows that begin() was
    // never called.
    void begin(const std::string& t, std::int64_t count) override {
        title = t;
        begunWith = count;
    }
    void write(const ReportRecord& record) override {
        // failAt is compared with the number of records already kept: with 2, two are stored and
        // the third call throws. The default of -1 equals no size, so such a writer does not fail.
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

// Records the calls made to it. A total of -1 means start() never came, and finished is a count
// and not a flag so that a second finish() would show.
class CountingProgress final : public ReportProgress {
public:
    void start(std::int64_t t) override { total = t; }
    void advance() override { ++advanced; }
    void finish() override { ++finished; }
    std::int64_t total = -1, advanced = 0;
    int finished = 0;
};


// The fields of a record that every format shows, compared whole and
// printed whole when they differ.
struct RecordRow {
    std::string drive, fullPath;
    std::int64_t size = 0;
    std::string owner;
    std::optional<std::int64_t> modified, accessed;
    std::string type;
    // The defaulted comparison covers each field, so a field added to the struct is compared too,
    // once rowOf fills it.
    bool operator==(const RecordRow&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RecordRow.
void PrintTo(const RecordRow& r, std::ostream* out) {
    // "none" keeps a missing time apart from a stored time of 0.
    const auto time = [](const std::optional<std::int64_t>& t) { return t ? std::to_string(*t) : "none"; };
    *out << "{" << r.drive << "|" << r.fullPath << "|" << r.size << "|" << r.owner << "|" << time(r.modified) << "|"
         << time(r.accessed) << "|" << r.type << "}";
}

RecordRow rowOf(const ReportRecord& r) {
    // The values follow the field order of RecordRow. The two dates have the same type, so
    // swapping them would still compile.
    return {r.drive, r.fullPath, r.size, r.owner, r.dateModified, r.dateAccessed, r.typeText()};
}

std::vector<std::string> pathsOf(const std::vector<ReportRecord>& records) {
    std::vector<std::string> paths;
    for (const ReportRecord& r : records) paths.push_back(r.pathText());
    return paths;
}

// The shared fixture: fillSample() records a small tree and run() drives a writer over it. The
// aliases after the class give the tests their own suite names on the same fixture.
class ReportFrameTest : public test::ReportTest {
protected:
    // Four folders and three files of distinct sizes, recorded in no size order.
    void fillSample() {
        scan.folder("/data/", 600);
        scan.file("/data/small.txt", 10);
        scan.folder("/data/b/", 90);
        scan.file("/data/b/mid.bin", 90);
        scan.folder("/data/a/", 500);
        scan.file("/data/a/big.iso", 500);
        scan.folder("/data/a/empty/", 0);
    }
    // Drives writer over the statement of format and detail.
    ReportOutcome run(ReportFormat format, ReportDetail detail, ReportWriter& writer,
                      ReportProgress* progress = nullptr, const std::string& procedure = "t") {
        // Hands on the real statement for the format and detail, so selection and order are tested
        // through the records that reach the writer.
        return runReport(scan.database.db(), reportStatement(format, detail, SizeMeasure::Apparent), detail, writer, progress, messages,
                         procedure);
    }
};
using ReportStatement = ReportFrameTest;
using ReportRecords = ReportFrameTest;
using ReportFrame = ReportFrameTest;

TEST_F(ReportStatement, SelectsAndOrdersTheRecordsOfEachFormatAndDetail) {
    fillSample();
    using Paths = std::vector<std::string>;
    // Each subfolder ties with the file in it, 500 for a and 90 for b. On these ties the folder,
    // which was recorded first, is expected first.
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
        // A new writer for each case, since the records would otherwise pile up.
        RecordingWriter writer;
        ASSERT_EQ(run(c.format, c.detail, writer), ReportOutcome::Written);
        EXPECT_EQ(pathsOf(writer.records), c.expected)
            << "format " << static_cast<int>(c.format) << " detail " << static_cast<int>(c.detail);
    }
}

TEST_F(ReportStatement, OnlyTheXmlRecordsCarryTheirParentFolder) {
    fillSample();
    for (const ReportFormat format : {ReportFormat::Xml, ReportFormat::Html}) {
        RecordingWriter writer;
        run(format, ReportDetail::Summary, writer);
        // back() on an empty vector is undefined, so an empty result must end the test first.
        ASSERT_FALSE(writer.records.empty());
        // /data/a/empty/ comes last in both orders: last in the document for XML, and smallest
        // with size 0 for HTML. The same record is therefore compared in both formats.
        EXPECT_EQ(writer.records.back().parentFolder, format == ReportFormat::Xml ? "/data/a/" : "");
    }
}

TEST_F(ReportRecords, CarryTheStoredValuesWithTypeAndPathTexts) {
    scan.add({"/srv/x.log", 42, "host\\ann", /*modified*/ kDec17At1435, /*accessed*/ kJul4At0005, {}});
    scan.add({"/srv/", 42, {}, {}, {}, {}});
    RecordingWriter writer;
    ASSERT_EQ(run(ReportFormat::Csv, ReportDetail::Detailed, writer), ReportOutcome::Written);
    ASSERT_EQ(writer.records.size(), 2u);
    // The leading slash is stored as the drive and the path goes on without it.
    EXPECT_EQ(rowOf(writer.records[0]),
              (RecordRow{"/", "srv/x.log", 42, "host\\ann", kDec17At1435, kJul4At0005, "File"}));
    // An owner that was not given arrives as an empty text, while the missing dates stay without a
    // value and do not become 0.
    EXPECT_EQ(rowOf(writer.records[1]), (RecordRow{"/", "srv/", 42, "", std::nullopt, std::nullopt, "Folder"}));
}

TEST_F(ReportRecords, OnlyAStoredValueWithTheText1IsAFolder) {
    // What counts is the text the value turns into: the number 1.0 has the text "1" and is a
    // folder, while the string "1.0" keeps its own text and is not. A null value is no folder.
    const struct {
        Value stored;
        bool isFolder;
    } cases[] = {{std::int64_t{1}, true},   {std::string("1"), true}, {std::int64_t{0}, false},
                 {std::string(""), false},  {std::int64_t{-1}, false}, {std::string("1.0"), false},
                 {1.0, true},               {Value{}, false}};
    for (const auto& c : cases) EXPECT_EQ(storedIsFolder(c.stored), c.isFolder) << valueText(c.stored);
    // A record that was never filled in counts as a file.
    ReportRecord record;
    EXPECT_EQ(record.typeText(), "File");
    record.isFolder = true;
    EXPECT_EQ(record.typeText(), "Folder");
}

TEST(ReportTitle, NamesTheDetailAndTheLocalTimeAndEndsWithABlank) {
    // The stored time is 19:35:07 UTC, five hours ahead of New York in December. The seconds are
    // not shown, and the blank after the bracket belongs to the title.
    EXPECT_EQ(reportTitle(ReportDetail::Detailed, kDec17At1435),
              "Quarrion - Detail Report (12/17/06 02:35 PM) ");
    EXPECT_EQ(reportTitle(ReportDetail::Summary, kDec17At1435),
              "Quarrion - Summary Report (12/17/06 02:35 PM) ");
}

TEST(ReportDates, AreShortLocalTimesAndEmptyWhenMissing) {
    // The stored time is 04:05 UTC, with only four hours' difference in summer. The hour after
    // midnight is written as 12 AM and not as 00.
    EXPECT_EQ(formattedReportDate(kJul4At0005), "07/04/06 12:05 AM");
    EXPECT_EQ(formattedReportDate(std::nullopt), "");
}

TEST(LargeReport, StartsAbove10000Records) {
    // 10000 itself is not yet large.
    EXPECT_FALSE(isLargeReport(10000));
    EXPECT_TRUE(isLargeReport(10001));
}

TEST_F(ReportFrame, AnEmptyResultSaysSoAndHandsTheWriterNothing) {
    RecordingWriter writer;
    CountingProgress progress;
    EXPECT_EQ(run(ReportFormat::Html, ReportDetail::Detailed, writer, &progress), ReportOutcome::NoData);
    EXPECT_EQ(messages.messages, std::vector<std::string>{"No data to export."});
    // Both values are still at their start of -1, so the empty result was noticed before begin()
    // and start() were called.
    EXPECT_EQ(writer.begunWith, -1);
    EXPECT_EQ(progress.total, -1);
}

TEST_F(ReportFrame, CountsTheRecordsFirstAndAdvancesProgressOncePerRecord) {
    fillSample();
    RecordingWriter writer;
    CountingProgress progress;
    // The added semicolon checks that a statement which ends in one can still be counted and run.
    ASSERT_EQ(runReport(scan.database.db(), reportStatement(ReportFormat::Csv, ReportDetail::Detailed, SizeMeasure::Apparent) + ";",
                        ReportDetail::Detailed, writer, &progress, messages, "t"),
              ReportOutcome::Written);
    // The count is handed over in begin(), before any record, so the writer knows the total from
    // the start.
    EXPECT_EQ(writer.begunWith, 7);
    EXPECT_EQ(progress.total, 7);
    EXPECT_EQ(progress.advanced, 7);
    // Exactly one finish() is expected, after the seven advances.
    EXPECT_EQ(progress.finished, 1);
    EXPECT_TRUE(writer.ended);
    EXPECT_TRUE(writer.title.rfind("Quarrion - Detail Report (", 0) == 0) << writer.title;
}

TEST_F(ReportFrame, AFailureIsLoggedUnderTheWritersNameAndFinishesTheProgress) {
    fillSample();
    RecordingWriter writer;
    // Two records are accepted and the third throws, so the failure falls in the middle of the
    // report.
    writer.failAt = 2;
    CountingProgress progress;
    EXPECT_EQ(run(ReportFormat::Html, ReportDetail::Detailed, writer, &progress, "exportHTMLSizeReport"),
              ReportOutcome::Failed);
    // end() must not follow a failed write, or the writer would complete a report that lacks
    // records.
    EXPECT_FALSE(writer.ended);
    // The progress is finished on failure as well, once, so that it does not stay open.
    EXPECT_EQ(progress.finished, 1);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].find("disk says no"), std::string::npos);
    // The procedure name given to run() appears in the message and again in the log.
    EXPECT_NE(messages.messages[0].find("[modGlobal.exportHTMLSizeReport]"), std::string::npos);
    const std::string log = errorLog();
    // The log line starts with the error number, the text, the module and the procedure, separated
    // by tabs. 70 is the number the writer threw as kErrPermissionDenied.
    EXPECT_EQ(log.rfind("70\tdisk says no\tmodGlobal\texportHTMLSizeReport\t", 0), 0u) << log;
}

TEST_F(ReportFrame, AStatementThatCannotRunIsAFailureNotAnEmptyReport) {
    RecordingWriter writer;
    // The table does not exist, so the statement fails before it can give a record.
    EXPECT_EQ(runReport(scan.database.db(), "SELECT nothing FROM nowhere", ReportDetail::Summary, writer, nullptr,
                        messages, "x"),
              ReportOutcome::Failed);
    ASSERT_EQ(messages.messages.size(), 1u);
    // The wording comes from the database, so the test only requires that it is not the message
    // for an empty result.
    EXPECT_NE(messages.messages[0], "No data to export.");
}

}  // namespace
}  // namespace quarrion
