// The Excel size report: one sheet of a real .xlsx, read back from the file,
// and its limits and consent question.

#include "display/display_formats.h"
#include "export/size_report.h"
#include "export/excel_report.h"
#include "export/spreadsheet_text.h"
#include "report_fixture.h"
#include "store/database.h"
#include "xlsx_reader.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace quarrion {
namespace {

using test::kDec17At1435;
// The whole part counts days and the fraction is the local time of day: 14:35:07 is 52507 seconds,
// and 52507 / 86400 gives 0.60772.
constexpr double kDec17At1435Serial = 39068.607719907406;  // the same as a sheet date
const std::string kTooMuch = "There is too much data to export.  Please choose a different format.";
const std::string kAskToContinue =
    "There are more than 10,000 items to export.  This can take a couple of minutes. Do you want to continue?";

// Tests export through writeSizeReport, the entry point, and then unpack single members of the
// written .xlsx. The limits, the question and the error handling are therefore part of what runs
// here.
class ExcelReportTest : public test::ReportTest {
protected:

    // The target is taken from out at the time of the call, so a test can point out elsewhere
    // first.
    bool exportReport(ReportDetail detail) {
        return writeSizeReport(scan.database.db(), {ReportFormat::Excel, detail, out, true, SizeMeasure::Apparent},
                               nullptr, messages);
    }
    // A member or file that cannot be read gives an empty text, so the checks that follow fail in
    // place of an access to an empty optional.
    std::string member(const std::string& name) { return test::zipMember(out, name).value_or(""); }
    std::string sheetXml() { return member("xl/worksheets/sheet1.xml"); }
    // A cell carries only a style number. Its font, alignment and number format are looked up
    // under that number in xl/styles.xml.
    test::CellStyle style(const test::SheetCell& cell) { return test::cellStyle(member("xl/styles.xml"), cell.style); }
    // count files of one byte each, in one transaction.
    void addFiles(int count) {
        // Committing every insert by itself would make the tests with 65500 files very slow.
        Transaction batch(scan.database.db());
        for (int k = 0; k < count; ++k) scan.file("/bulk/f" + std::to_string(k), 1);
        batch.commit();
    }

    // scan belongs to the base class and is constructed before this member, so its folder already
    // exists here.
    std::string out = scan.dir / "report.xlsx";
};

TEST_F(ExcelReportTest, TheSheetHoldsTitleHeadersAndOneRowPerRecordLargestFirst) {
    // Entries: path, size, owner, modified, accessed.
    scan.add({"/data/", 1536, "host\\ann", {}, kDec17At1435, {}});
    // The larger entry is recorded second, so only sorting by size can bring it to the first data
    // row.
    scan.add({"/data/big.iso", 3 * 1048576, "", kDec17At1435, {}, {}});
    ASSERT_TRUE(exportReport(ReportDetail::Detailed));
    const std::string sheet = sheetXml();
    // The cells are keyed by reference. A blank cell has no entry, which is why absence is tested
    // with count() and why at() throws for a cell that should be there.
    const auto cells = test::sheetCells(sheet);

    EXPECT_EQ(test::mergedRanges(sheet), std::vector<std::string>{"A1:G1"});
    const std::string title = cells.at("A1").text;
    // The title holds the time of the run, so only its fixed start and its end are compared.
    EXPECT_EQ(title.rfind("Quarrion - Detail Report (", 0), 0u) << title;
    EXPECT_EQ(title.substr(title.size() - 2), ") ");
    EXPECT_TRUE(style(cells.at("A1")).bold);
    EXPECT_EQ(style(cells.at("A1")).fontSize, 14);
    EXPECT_EQ(style(cells.at("A1")).horizontal, "center");
    // This format sits on the row element and not on a cell, so it is searched for in the raw XML.
    EXPECT_NE(sheet.find("<row r=\"2\" s=\""), std::string::npos) << "row 2 carries the bold format";

    // The title takes row 1 and the headers row 3, so the first record lands in row 4. The "bytes"
    // in B3 is lower case, unlike the CSV header.
    const std::vector<std::pair<std::string, std::string>> headers = {
        {"A3", "Path"},          {"B3", "Size (bytes)"}, {"C3", "Size"}, {"D3", "Date Accessed"},
        {"E3", "Date Modified"}, {"F3", "Owner"},        {"G3", "Type"}};
    for (const auto& [ref, text] : headers) {
        EXPECT_EQ(cells.at(ref).text, text);
        EXPECT_TRUE(style(cells.at(ref)).bold) << ref;
        EXPECT_EQ(style(cells.at(ref)).fontSize, 8) << ref;
    }

    // Largest first: the file, then the folder. The dates are sheet dates
    // (numbers), checked apart from the texts.
    using Texts = std::vector<std::string>;
    // The letters name the columns to read. Each row leaves out the column that holds its date: E
    // for the file, D for the folder.
    EXPECT_EQ(test::sheetRowTexts(cells, 4, "ABCDFG"), (Texts{"/data/big.iso", "3145728", "3.0 Mb", "", "", "File"}));
    EXPECT_EQ(test::sheetRowTexts(cells, 5, "ABCEFG"), (Texts{"/data/", "1536", "1.5 Kb", "", "host\\ann", "Folder"}));
    EXPECT_TRUE(cells.at("B4").isNumber);
    EXPECT_FALSE(cells.at("C4").isNumber);
    EXPECT_EQ(cells.count("D4"), 0u) << "no access time: a blank cell";
    EXPECT_EQ(cells.count("F4"), 0u);
    EXPECT_EQ(cells.count("E5"), 0u);
    ASSERT_TRUE(cells.at("E4").isNumber) << "a date is a sheet date";
    // The tolerance of 1e-6 days is about 0.09 seconds, so a time wrong by one second would fail.
    EXPECT_NEAR(std::stod(cells.at("E4").text), kDec17At1435Serial, 1e-6);
    EXPECT_EQ(style(cells.at("E4")).numberFormat, "mm/dd/yy hh:mm AM/PM");
    EXPECT_NEAR(std::stod(cells.at("D5").text), kDec17At1435Serial, 1e-6);
    // D4, F4 and E5 are left out because they are blank, and at() would throw for them.
    for (const char* ref : {"A4", "B4", "C4", "E4", "G4", "A5", "B5", "C5", "D5", "F5", "G5"}) {
        EXPECT_FALSE(style(cells.at(ref)).bold) << ref;
        EXPECT_EQ(style(cells.at(ref)).fontSize, 8) << ref;
    }
    EXPECT_EQ(cells.count("A6"), 0u);

    const std::vector<double> widths = test::shownColumnWidths(sheet);
    const std::vector<double> wanted = {38, 11, 8, 14, 14, 20, 6};
    // Both lists are indexed together below, so a different length has to end the test here.
    ASSERT_EQ(widths.size(), wanted.size());
    for (std::size_t k = 0; k < wanted.size(); ++k) EXPECT_NEAR(widths[k], wanted[k], 1.0 / 7) << k;
    EXPECT_NE(member("xl/workbook.xml").find("name=\"Detail Report\""), std::string::npos);
}

TEST_F(ExcelReportTest, ASummaryHoldsFoldersOnlyOnASheetOfThatName) {
    scan.folder("/data/", 10);
    // The file has the size of its folder, so only its type can keep it out of the summary.
    scan.file("/data/a.txt", 10);
    ASSERT_TRUE(exportReport(ReportDetail::Summary));
    const auto cells = test::sheetCells(sheetXml());
    EXPECT_EQ(cells.at("A1").text.rfind("Quarrion - Summary Report (", 0), 0u);
    EXPECT_EQ(cells.at("A4").text, "/data/");
    EXPECT_EQ(cells.count("A5"), 0u);
    const std::string workbook = member("xl/workbook.xml");
    EXPECT_NE(workbook.find("name=\"Summary Report\""), std::string::npos);
    // A sheet left under a default name such as Sheet1 would match this search.
    EXPECT_EQ(workbook.find("<sheet name=\"Sheet"), std::string::npos) << "the report sheet is the only one";
}

TEST_F(ExcelReportTest, NamesThatAreNoUtf8AndFormulaLikeTextsStayText) {
    // The sizes 2 and 1 fix which record is in row 4 and which in row 5.
    scan.file("/d/bad\xff name", 2);
    scan.file("/d/=SUM(A1)", 1);
    ASSERT_TRUE(exportReport(ReportDetail::Detailed));
    const std::string sheet = sheetXml();
    const auto cells = test::sheetCells(sheet);
    EXPECT_EQ(cells.at("A4").text, "/d/bad\uFFFD name");
    EXPECT_EQ(cells.at("A5").text, "/d/=SUM(A1)");
    // A formula would be stored in an f element, and the cell's text alone might not reveal it.
    EXPECT_EQ(sheet.find("<f>"), std::string::npos);
}

TEST_F(ExcelReportTest, ACharacterEscapeInANameShowsLiterallyAndATooLongPathIsCutWithAMark) {
    // The path has 40003 characters. Its size of 2 puts it in row 4, ahead of the escape case.
    const std::string longPath = "/d/" + std::string(40000, 'p');
    scan.file(longPath, 2);
    scan.file("/d/a_x0041_b", 1);
    ASSERT_TRUE(exportReport(ReportDetail::Detailed)) << errorLog();
    const auto cells = test::sheetCells(sheetXml());
    // The mark counts as one character, so the cut keeps one less than the limit and the cell is
    // exactly full.
    EXPECT_EQ(cells.at("A4").text, longPath.substr(0, kWorkbookCellCharacters - 1) + "\u2026");
    // A spreadsheet decodes _x0041_ to "A". Writing the first underscore as _x005F_ breaks that
    // pattern, and decoding then gives back the name as stored.
    EXPECT_EQ(cells.at("A5").text, "/d/a_x005F_x0041_b") << "read by a spreadsheet as /d/a_x0041_b";
}

TEST_F(ExcelReportTest, CharactersXmlForbidsGiveAWorkbookThatParses) {
    // This is well-formed UTF-8, so replacing bad bytes would leave it in place, yet XML 1.0 does
    // not allow the character.
    scan.file("/d/\xef\xbf\xbe name", 2);  // U+FFFE
    scan.add({"/d/x", 1, "host\\\xef\xbf\xbf\x01", {}, {}, {}});  // U+FFFF and a control in the owner
    ASSERT_TRUE(exportReport(ReportDetail::Detailed));
    pugi::xml_document parsed;
    const pugi::xml_parse_result result = parsed.load_string(sheetXml().c_str());
    ASSERT_TRUE(result) << result.description() << " at " << result.offset;
    // Checked apart from the parse, since a parser may let such characters through.
    EXPECT_EQ(test::firstNonXmlCharacter(sheetXml()), std::string::npos);
    const auto cells = test::sheetCells(sheetXml());
    EXPECT_EQ(cells.at("A4").text, "/d/\uFFFD name");
    // The forbidden character and the control character are each replaced by one mark, not merged
    // or dropped.
    EXPECT_EQ(cells.at("F5").text, "host\\\uFFFD\uFFFD");
}

// One record count with the replies queued for the question, and what is expected of it: the
// result, whether the question appears, and whether the refusal appears.
struct LimitCase {
    std::int64_t records;
    std::vector<bool> answers;
    bool proceeds;
    bool asks;
    bool tooMuch;
};

TEST(ExcelReportLimitsTest, AboveTenThousandAsksAndAboveTheMaximumRefuses) {
    // Both limits are tested on each side: 10000 passes silently and 10001 asks, 65500 asks and
    // 65501 is refused. The last case has a "yes" queued, yet no question may be asked, so the
    // maximum has to be checked before the question.
    const LimitCase cases[] = {
        {1, {}, true, false, false},          {10000, {}, true, false, false},
        {10001, {true}, true, true, false},   {10001, {false}, false, true, false},
        {65500, {true}, true, true, false},   {65501, {true}, false, false, true},
    };
    for (const LimitCase& c : cases) {
        // A new recorder for each case keeps the questions and messages of one from counting in
        // the next.
        test::MessageRecorder messages;
        messages.answers = c.answers;
        EXPECT_EQ(excelReportMayProceed(c.records, messages), c.proceeds) << c.records;
        EXPECT_EQ(messages.questions, c.asks ? std::vector<std::string>{kAskToContinue} : std::vector<std::string>{})
            << c.records;
        EXPECT_EQ(messages.messages, c.tooMuch ? std::vector<std::string>{kTooMuch} : std::vector<std::string>{})
            << c.records;
    }
}

TEST_F(ExcelReportTest, DecliningTheQuestionWritesNothingAndLogsNothing) {
    // 10001 is the smallest count that brings up the question.
    addFiles(10001);
    messages.answers = {false};
    EXPECT_FALSE(exportReport(ReportDetail::Detailed));
    EXPECT_EQ(messages.questions, std::vector<std::string>{kAskToContinue});
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(errorLog(), "");
}

TEST_F(ExcelReportTest, TheMaximumIsWrittenToTheLastRowAndOneMoreIsTooMuch) {
    addFiles(65500);
    messages.answers = {true};
    ASSERT_TRUE(exportReport(ReportDetail::Detailed));
    const std::string sheet = sheetXml();  // too long for the cell reader's patterns
    // 65500 records below three heading rows end in row 65503.
    EXPECT_NE(sheet.find("<c r=\"A65503\""), std::string::npos);
    EXPECT_EQ(sheet.find("<row r=\"65504\""), std::string::npos);
    // The next export must leave no file, which could not be told if this one were still there.
    std::filesystem::remove(out);

    // This makes 65501 records, one above the maximum.
    scan.file("/bulk/one-more", 1);
    messages.answers = {true};
    EXPECT_FALSE(exportReport(ReportDetail::Detailed));
    // The recorder is the same for both exports, so this also shows that the first one gave no
    // message.
    EXPECT_EQ(messages.messages, std::vector<std::string>{kTooMuch});
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(errorLog(), "");
}

TEST_F(ExcelReportTest, AnEmptyResultSaysSoBeforeAnyLimit) {
    // The scan has a record, but a summary selects only folders, so its result is empty.
    scan.file("/d/a", 1);
    EXPECT_FALSE(exportReport(ReportDetail::Summary));
    EXPECT_EQ(messages.messages, std::vector<std::string>{"No data to export."});
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(ExcelReportTest, AFailedWorkbookIsLoggedAndKeepsTheFileThatWasThere) {
    scan.file("/d/a", 1);
    const std::string blocker = scan.dir / "blocker";
    test::writeFile(blocker, "a file, not a folder");
    // A path that runs through a regular file cannot be opened whatever the user's permissions
    // are, so the failure does not depend on who runs the test.
    out = blocker + "/report.xlsx";
    EXPECT_FALSE(exportReport(ReportDetail::Detailed));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].find("[modGlobal.exportXLSSizeReport]"), std::string::npos);
    EXPECT_NE(errorLog().find("\texportXLSSizeReport\t"), std::string::npos);
    EXPECT_EQ(test::readFile(blocker), "a file, not a folder");
}

TEST_F(ExcelReportTest, AWrittenReportReplacesAnOldFileAndLeavesNoTemporary) {
    scan.file("/d/a", 1);
    test::writeFile(out, "old");
    ASSERT_TRUE(exportReport(ReportDetail::Detailed));
    EXPECT_EQ(test::sheetCells(sheetXml()).at("A4").text, "/d/a");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scan.dir.path()))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no defined order, so the names are sorted before they are compared.
    // The three main.dat files belong to the open scan database.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"main.dat", "main.dat-shm", "main.dat-wal", "report.xlsx"}));
}

}  // namespace
}  // namespace quarrion
