// The text (CSV) size report: header and record lines, the qualifier doubled
// inside values, other qualifiers and delimiters, names that are not UTF-8.

#include "export/csv_report.h"
#include "export/size_report.h"
#include "report_fixture.h"

#include <gtest/gtest.h>

namespace quarrion {
namespace {

using test::kDec17At1435;
using test::kJul4At0005;

// Each test records entries in the scratch scan, then report() runs the CSV statement and writer
// over them and returns the finished file as text. A test can thus compare the whole file, down to
// the CR LF line ends.
class CsvReport : public test::ReportTest {
protected:
    std::string report(ReportDetail detail, const std::string& qualifier = "\"", const std::string& delimiter = ",") {
        const std::string out = scan.dir / "report.csv";
        CsvReportWriter writer(out, qualifier, delimiter, SizeMeasure::Apparent);
        // EXPECT and not ASSERT: ASSERT returns without a value, which a function returning a
        // string cannot do. After a failure the file is still read and the caller's comparison
        // runs too.
        EXPECT_EQ(runReport(scan.database.db(), reportStatement(ReportFormat::Csv, detail, SizeMeasure::Apparent), detail,
                            writer, nullptr, messages, reportProcedure(ReportFormat::Csv)),
                  ReportOutcome::Written);
        return test::readFile(out);
    }
};

const std::string kHeader =
    "\"Path\",\"Size (Bytes)\",\"Size\",\"Date Accessed\",\"Date Modified\",\"Owner\",\"Type\"\r\n";

TEST_F(CsvReport, IsAHeaderAndALinePerRecordWithEveryFieldQualified) {
    // One byte short of 1 Mb: 1048575 / 1024 is 1023.999, which rounds to 1,024.0 but keeps the Kb
    // unit.
    scan.add({"/srv/big.iso", 1048575, "host\\ann", /*modified*/ kDec17At1435, /*accessed*/ kJul4At0005, {}});
    scan.add({"/srv/", 1048575, {}, {}, {}, {}});
    // The accessed date comes before the modified one here, the reverse of the order in which the
    // entry gives them.
    EXPECT_EQ(report(ReportDetail::Detailed), kHeader +
                                                  "\"/srv/big.iso\",\"1048575\",\"1,024.0 Kb\",\"07/04/06 12:05 AM\","
                                                  "\"12/17/06 02:35 PM\",\"host\\ann\",\"File\"\r\n"
                                                  "\"/srv/\",\"1048575\",\"1,024.0 Kb\",\"\",\"\",\"\",\"Folder\"\r\n");
}

TEST_F(CsvReport, TheSummaryHasOnlyFolders) {
    scan.file("/srv/a", 5);
    scan.folder("/srv/", 5);
    EXPECT_EQ(report(ReportDetail::Summary), kHeader + "\"/srv/\",\"5\",\"5 bytes\",\"\",\"\",\"\",\"Folder\"\r\n");
}

TEST_F(CsvReport, AQualifierInsideAValueIsDoubled) {
    // The path also holds a comma, which needs no treatment of its own because the qualifiers
    // enclose it.
    scan.file("/q/say \"hi\", ok.txt", 1, "o\"wn");
    EXPECT_EQ(report(ReportDetail::Detailed),
              kHeader + "\"/q/say \"\"hi\"\", ok.txt\",\"1\",\"1 byte\",\"\",\"\",\"o\"\"wn\",\"File\"\r\n");
}

TEST_F(CsvReport, AnotherQualifierAndDelimiterChangeEveryLine) {
    scan.file("/t/it's", 2);
    EXPECT_EQ(report(ReportDetail::Detailed, "'", "\t"),
              "'Path'\t'Size (Bytes)'\t'Size'\t'Date Accessed'\t'Date Modified'\t'Owner'\t'Type'\r\n"
              "'/t/it''s'\t'2'\t'2 bytes'\t''\t''\t''\t'File'\r\n");
}

TEST_F(CsvReport, NamesThatAreNotUtf8AreShownWithReplacementCharacters) {
    // 0xFF never occurs in UTF-8, and 0xE9 opens a sequence that "v" does not continue. One
    // replacement character stands for each such byte, and the letters after it survive.
    scan.file(std::string("/b/na\xFFme"), 1, std::string("\xE9ve"));
    const std::string text = report(ReportDetail::Detailed);
    // Text that lossyUtf8 returns unchanged had nothing left to replace.
    EXPECT_EQ(lossyUtf8(text), text) << "the file is valid UTF-8";
    EXPECT_NE(text.find("\"/b/na\xEF\xBF\xBDme\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"\xEF\xBF\xBDve\""), std::string::npos) << text;
}

TEST_F(CsvReport, AValueASpreadsheetWouldEvaluateStaysTextAndASizeStaysAsItIs) {
    scan.file("/d/a", 1, "=1+1");
    scan.file("/d/b", 2, "@SUM(A1)");
    // A leading minus alone does not earn the apostrophe that marks text: this owner reads as a
    // size. The sizes 1, 2 and 3 put the three records in reverse order in the file.
    scan.file("/d/c", 3, "-1.5 Mb");
    EXPECT_EQ(report(ReportDetail::Detailed),
              kHeader + "\"/d/c\",\"3\",\"3 bytes\",\"\",\"\",\"-1.5 Mb\",\"File\"\r\n"
                        "\"/d/b\",\"2\",\"2 bytes\",\"\",\"\",\"'@SUM(A1)\",\"File\"\r\n"
                        "\"/d/a\",\"1\",\"1 byte\",\"\",\"\",\"'=1+1\",\"File\"\r\n");
}

TEST(CsvField, EnclosesTheTextAndDoublesTheQualifierInIt) {
    // The qualifier is doubled first and then put around the result: a"b" becomes a""b"" and ends
    // up with three quotes in a row at its end. The apostrophe before a formula does not depend on
    // a qualifier, as the "-2+3" case with an empty one shows.
    const struct {
        std::string text, qualifier, expected;
    } cases[] = {
        {"plain", "\"", "\"plain\""},
        {"", "\"", "\"\""},
        {"\"", "\"", "\"\"\"\""},
        {"a\"b\"", "\"", "\"a\"\"b\"\"\""},
        {"a,b", "\"", "\"a,b\""},
        {"x'y", "'", "'x''y'"},
        {"a\"b", "", "a\"b"},          // no qualifier: as it is
        {"1||2", "||", "||1||||2||"},  // a qualifier of several characters
        {"=1+1", "\"", "\"'=1+1\""},   // a formula stays text
        {"-2+3", "", "'-2+3"},
        {"-1.5 Mb", "\"", "\"-1.5 Mb\""},  // a size is no formula
    };
    for (const auto& c : cases) EXPECT_EQ(csvField(c.text, c.qualifier), c.expected) << c.text;
}

}  // namespace
}  // namespace quarrion
