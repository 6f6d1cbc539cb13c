// The window-free pieces of the whole-list copies: the text builder, the
// comma-separated clipboard lines and the cells of the sheet.

#include "export/list_copy_text.h"
#include "export/xlsx_list_sheet.h"
#include "platform/errors.h"

#include "test_support.h"
#include "xlsx_reader.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>

namespace quarrion {
namespace {

TEST(TextBuilder, BuildsTheTextOfAllPiecesInOrder) {
    TextBuilder text;
    EXPECT_EQ(text.text(), "");
    text.append("");
    EXPECT_EQ(text.text(), "");
    text.append("ab");
    // One piece of 20000 bytes between two short ones checks that a long piece is neither split
    // nor reordered, and the total is 2 + 20000 + 2 = 20004 bytes.
    text.append(std::string(20000, 'x'));
    text.append("cd");
    ASSERT_EQ(text.text().size(), 20004u);
    EXPECT_EQ(text.text().substr(0, 3), "abx");
    // Bytes 0 and 1 are "ab", 2 to 20001 the run of x, 20002 and 20003 "cd", so the tail from
    // 20001 shows the last x joined to the final piece.
    EXPECT_EQ(text.text().substr(20001), "xcd");
}

TEST(TextBuilder, KeepsBytesThatAreNoText) {
    TextBuilder text;
    // The length is passed explicitly because a view made from the literal alone would end at the
    // zero byte.
    text.append(std::string_view("a\0b", 3));
    // 0xff occurs in no valid UTF-8, yet the builder has to keep it as it is; replacing bad bytes
    // is left to the sheet, as KeepsEveryTextWellFormed shows.
    text.append("\xff");
    EXPECT_EQ(text.text(), std::string("a\0b\xff", 4));
}

TEST(TextBuilder, GrowsGeometricallySoManySmallPiecesStayCheap) {
    // A million appends of a short piece reallocate a few dozen times, not
    // once per 15000 characters.
    TextBuilder text;
    int reallocations = 0;
    // A changed data pointer is taken as the sign of a reallocation, which works only while text()
    // shows the builder's own storage and not a copy.
    const char* storage = text.text().data();
    for (int i = 0; i < 1000000; ++i) {
        text.append("1,024.0 Kb,");
        if (text.text().data() != storage) {
            ++reallocations;
            storage = text.text().data();
        }
    }
    EXPECT_EQ(text.text().size(), 11000000u);
    // The piece has 11 characters, so a million make 11,000,000. Doubling gets there in about 24
    // steps and growth by half in about 40, both below 64, while steps of a fixed 15000 characters
    // would take over 700.
    EXPECT_LT(reallocations, 64);
}

// Inner quotes are doubled and the whole value is then enclosed, so a single quote becomes four
// characters. A lone line feed or a lone carriage return is enough to need quoting, but a tab, a
// space or a backslash is not.
TEST(CsvField, QuotesOnlyValuesHoldingACommaAQuoteOrALineBreak) {
    const struct {
        const char* value;
        const char* field;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"with space", "with space"},
        {"1,024.0 Kb", "\"1,024.0 Kb\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
        {"host\\ann", "host\\ann"},
        {"tab\there", "tab\there"},
    };
    for (const auto& c : cases) {
        TextBuilder text;
        appendCsvField(text, c.value);
        EXPECT_EQ(text.text(), c.field) << c.value;
        // Quoting is the only change these values can undergo, so a field that differs from its
        // value is exactly one that needed quotes. A value starting like a formula would not fit
        // this table, as it also gains an apostrophe in CsvLines.
        EXPECT_EQ(csvNeedsQuotes(c.value), std::string(c.value) != c.field) << c.value;
    }
}

TEST(CsvLines, JoinsFieldsByCommasAndLinesByCrLfWithNoBreakAtTheEnd) {
    CsvLines lines;
    lines.addLine({"Name", "Size", "Owner"});
    lines.addLine({"a.txt", "1,024.0 Kb", "host\\ann"});
    // A line built field by field has to come out just like one given to addLine, including the
    // empty field in the middle, which leaves two commas in a row.
    lines.startLine();
    lines.addField("b \"c\"");
    lines.addField("");
    lines.addField("x");
    EXPECT_EQ(lines.text(),
              "Name,Size,Owner\r\n"
              "a.txt,\"1,024.0 Kb\",host\\ann\r\n"
              "\"b \"\"c\"\"\",,x");
}

// A leading "=", "@", tab or carriage return gets the apostrophe. A leading sign gets it only when
// no plain amount follows: "-rf" and "+1+1" do, "+1" and "-1.5 Mb" do not. The apostrophe goes
// inside the quotes, so "=SUM(A1,B1)" is quoted for its comma with the apostrophe as the first
// character within.
TEST(CsvLines, AValueASpreadsheetWouldTakeForAFormulaGetsALeadingApostrophe) {
    const struct {
        const char* value;
        const char* field;
    } cases[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"=1+1", "'=1+1"},
        {"+1+1", "'+1+1"},
        {"-rf", "'-rf"},
        {"+1", "+1"},
        {"-1.5 Mb", "-1.5 Mb"},
        {"-1,024.0 Kb", "\"-1,024.0 Kb\""},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tname", "'\tname"},
        {"\rname", "\"'\rname\""},
        {"=SUM(A1,B1)", "\"'=SUM(A1,B1)\""},
        {"a=1", "a=1"},
        {" =1", " =1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        CsvLines lines;
        lines.addLine({c.value});
        EXPECT_EQ(lines.text(), c.field) << c.value;
    }
}

// Whether a comma is due must depend on a field having been started, not on text having been
// written, or the empty first value would lose its column. A line without fields still counts as a
// line and leaves two breaks in a row.
TEST(CsvLines, AnEmptyFirstValueStillGetsItsComma) {
    CsvLines lines;
    lines.addLine({"", "Size"});
    lines.addLine({});
    lines.addLine({"only"});
    EXPECT_EQ(lines.text(), ",Size\r\n\r\nonly");
}

// 3999 gives 39.99 and 4000 reaches the cap exactly; 12000 would be 120 and is cut to 40. Negative
// widths become 0.
TEST(ExcelColumnWidth, IsTwipsOverAHundredCappedAtForty) {
    const struct {
        double twips;
        float width;
    } cases[] = {{3120, 31.2f}, {1440, 14.4f}, {3999, 39.99f}, {4000, 40.f}, {12000, 40.f}, {0, 0.f}, {-50, 0.f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(excelColumnWidth(c.twips), c.width) << c.twips;
}

// A text is refused when turning it into a number would lose something or need guessing: "007"
// would lose its zeros, and "1,23" or "1234,567" are not grouped in threes. Grouped numbers carry
// a format that shows the separators again, with as many decimals as the text had; ungrouped ones
// need none. Sixteen nines lie above 2^53, where a double no longer holds every whole number.
TEST(SpreadsheetNumber, ReadsPlainAndGroupedNumbersOnly) {
    const NumberFormat us;  // "." and ","
    const struct {
        const char* text;
        bool isNumber;
        double value;
        const char* numberFormat;
    } cases[] = {
        {"0", true, 0, ""},
        {"42", true, 42, ""},
        {"-17", true, -17, ""},
        {"12.5", true, 12.5, ""},
        {"0.25", true, 0.25, ""},
        {"1,234", true, 1234, "#,##0"},
        {"12,345,678", true, 12345678, "#,##0"},
        {"1,234.50", true, 1234.5, "#,##0.00"},
        {"999999999999999", true, 999999999999999.0, ""},
        {"9999999999999999", false, 0, ""},  // 16 digits: not exact as a number
        {"007", false, 0, ""},
        {"0,123", false, 0, ""},
        {"1,23", false, 0, ""},
        {"1,2345", false, 0, ""},
        {"1234,567", false, 0, ""},
        {"1.", false, 0, ""},
        {".5", false, 0, ""},
        {"-", false, 0, ""},
        {"", false, 0, ""},
        {"1e5", false, 0, ""},
        {" 42", false, 0, ""},
        {"42 ", false, 0, ""},
        {"1,024.0 Kb", false, 0, ""},
        {"512 bytes", false, 0, ""},
        {"03/07/2006", false, 0, ""},
        {"=1+1", false, 0, ""},
        {"+5", false, 0, ""},
    };
    for (const auto& c : cases) {
        const auto number = spreadsheetNumber(c.text, us);
        ASSERT_EQ(number.has_value(), c.isNumber) << c.text;
        // The optional is empty for the refused texts, so the checks below must not dereference
        // it.
        if (!number) continue;
        EXPECT_DOUBLE_EQ(number->value, c.value) << c.text;
        EXPECT_EQ(number->numberFormat, c.numberFormat) << c.text;
    }
}

TEST(SpreadsheetNumber, FollowsTheSeparatorsOfTheUsersFormat) {
    NumberFormat german;
    german.decimalPoint = ",";
    german.thousandsSeparator = ".";
    NumberFormat french;
    french.decimalPoint = ",";
    french.thousandsSeparator = "\u202f";  // narrow no-break space, three bytes
    EXPECT_DOUBLE_EQ(spreadsheetNumber("1.234,5", german)->value, 1234.5);
    // With a comma as decimal point this would have a group separator among its decimals, so it is
    // refused and not read as the number a US format would give.
    EXPECT_FALSE(spreadsheetNumber("1,234.5", german));
    // The separator has to be matched and stepped over as a whole string; code that takes it for a
    // single char would fail here.
    EXPECT_DOUBLE_EQ(spreadsheetNumber("1\u202f234\u202f567", french)->value, 1234567);
    EXPECT_DOUBLE_EQ(spreadsheetNumber("0,75", french)->value, 0.75);
}

// Both helpers read the finished file from disk at each call, so a test must close() its sheet
// first. A member that cannot be read gives an empty string, which then fails the checks on its
// content.
class XlsxListSheetTest : public ::testing::Test {
protected:
    std::string sheetXml() { return test::zipMember(file, "xl/worksheets/sheet1.xml").value_or(""); }
    std::string stylesXml() { return test::zipMember(file, "xl/styles.xml").value_or(""); }

    test::TempDir dir;
    // Declared after dir because its initializer uses it; members are initialized in the order of
    // their declaration.
    std::string file = dir / "list.xlsx";
    NumberFormat us;
};

// Row 1 holds the title merged over all columns, row 2 has a format but no cells, row 3 holds the
// headers, and data starts at row 4. The other tests rely on this when they look for entry k in
// row 4 + k.
TEST_F(XlsxListSheetTest, WritesTitleHeadersAndRowsWithTheirFormats) {
    {
        XlsxListSheet sheet(file, "Details - /home/ann/", {{"Name", 3120}, {"Size", 1500}, {"Count", 6000}}, us);
        sheet.addRow({"a,b.txt", "1,024.0 Kb", "1,234"});
        sheet.addRow({"=SUM(A1:A3)", "12", "007"});
        sheet.close();
    }
    const auto cells = test::sheetCells(sheetXml());
    const std::string styles = stylesXml();
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(test::mergedRanges(sheetXml()), std::vector<std::string>{"A1:C1"});

    const test::CellStyle title = test::cellStyle(styles, cells.at("A1").style);
    EXPECT_EQ(cells.at("A1").text, "Details - /home/ann/");
    EXPECT_TRUE(title.bold);
    EXPECT_EQ(title.fontSize, 14);
    EXPECT_EQ(title.horizontal, "center");
    // Row 2 has no cells that could show its format, so the row element itself is searched for a
    // style attribute.
    EXPECT_NE(sheetXml().find("<row r=\"2\" s=\""), std::string::npos) << "row 2 carries a format";
    EXPECT_EQ(cells.count("A2"), 0u);

    const char* headers[] = {"Name", "Size", "Count"};
    const char* refs[] = {"A3", "B3", "C3"};
    for (int k = 0; k < 3; ++k) {
        const test::SheetCell& cell = cells.at(refs[k]);
        EXPECT_EQ(cell.text, headers[k]);
        EXPECT_FALSE(cell.isNumber);
        EXPECT_TRUE(test::cellStyle(styles, cell.style).bold);
        EXPECT_EQ(test::cellStyle(styles, cell.style).fontSize, 8);
    }

    EXPECT_EQ(cells.at("A4").text, "a,b.txt");
    EXPECT_EQ(cells.at("B4").text, "1,024.0 Kb");
    EXPECT_FALSE(cells.at("B4").isNumber);
    ASSERT_TRUE(cells.at("C4").isNumber);
    // The cell stores the bare number; the comma of "1,234" comes back only through the number
    // format checked next.
    EXPECT_EQ(cells.at("C4").text, "1234");
    EXPECT_EQ(test::cellStyle(styles, cells.at("C4").style).numberFormat, "#,##0");
    EXPECT_EQ(cells.at("A5").text, "=SUM(A1:A3)");
    EXPECT_FALSE(cells.at("A5").isNumber);
    EXPECT_EQ(sheetXml().find("<f>"), std::string::npos) << "no formulas";
    EXPECT_TRUE(cells.at("B5").isNumber);
    EXPECT_FALSE(cells.at("C5").isNumber);
    for (const char* ref : {"A4", "B4", "C4", "A5", "B5", "C5"}) {
        EXPECT_FALSE(test::cellStyle(styles, cells.at(ref).style).bold) << ref;
        EXPECT_EQ(test::cellStyle(styles, cells.at(ref).style).fontSize, 8) << ref;
    }

    const std::vector<double> widths = test::shownColumnWidths(sheetXml());
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_NEAR(widths[0], 31.2, 1.0 / 7);
    EXPECT_NEAR(widths[1], 15.0, 1.0 / 7);
    // 6000 twips would be a width of 60 and is capped at 40; the tolerance of a seventh, about
    // 0.14, allows for rounding of the stored widths.
    EXPECT_NEAR(widths[2], 40.0, 1.0 / 7);
}

TEST_F(XlsxListSheetTest, KeepsEveryTextWellFormed) {
    {
        XlsxListSheet sheet(file, "Owners - /d/\xff/", {{"Owner", 2000}}, us);
        sheet.addRow({"<tag> & \"quote\""});
        sheet.addRow({"bad \xfe byte"});
        sheet.close();
    }
    const auto cells = test::sheetCells(sheetXml());
    EXPECT_EQ(cells.at("A1").text, "Owners - /d/\uFFFD/");
    EXPECT_EQ(cells.at("A4").text, "<tag> & \"quote\"");
    EXPECT_EQ(cells.at("A5").text, "bad \uFFFD byte");
    EXPECT_TRUE(test::mergedRanges(sheetXml()).empty()) << "one column: nothing to merge";
}

TEST_F(XlsxListSheetTest, CharactersXmlForbidsGiveASheetThatParsesWithTheXmlReportsText) {
    // U+FFFE and U+FFFF are valid UTF-8 but no XML characters, like most controls.
    const struct {
        // Each forbidden character becomes one U+FFFD, so two controls give two. Tab and 0x7f are
        // allowed in XML 1.0 and stay.
        std::string text, shown;
    } cases[] = {
        {"a\xef\xbf\xbe", "a\uFFFD"},
        {"b\xef\xbf\xbf", "b\uFFFD"},
        {"c\x01\x1f", "c\uFFFD\uFFFD"},
        {"d\x0b\x0c\x7f", "d\uFFFD\uFFFD\x7f"},
        {"tab\tkept", "tab\tkept"},
    };
    {
        XlsxListSheet sheet(file, "title \xef\xbf\xbf", {{"head \xef\xbf\xbe", 2000}}, us);
        for (const auto& c : cases) sheet.addRow({c.text});
        sheet.close();
    }
    pugi::xml_document parsed;
    // load_string parses its own copy of the text, so the temporary string may go at the end of
    // the statement.
    const pugi::xml_parse_result result = parsed.load_string(sheetXml().c_str());
    ASSERT_TRUE(result) << result.description() << " at " << result.offset;
    // A successful parse alone does not prove that every character is allowed, so the text is
    // searched for forbidden ones as well.
    EXPECT_EQ(test::firstNonXmlCharacter(sheetXml()), std::string::npos);
    const auto cells = test::sheetCells(sheetXml());
    EXPECT_EQ(cells.at("A1").text, "title \uFFFD");
    EXPECT_EQ(cells.at("A3").text, "head \uFFFD");
    for (std::size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(cells.at("A" + std::to_string(4 + k)).text, cases[k].shown) << k;
}

// Unlike the comma-separated lines, the sheet adds no apostrophe: the cell's type already says
// that it is text. "+1" stays text too, because a leading plus is not read as a number.
TEST_F(XlsxListSheetTest, NamesASpreadsheetWouldTakeForFormulasAreTextCellsShownUnchanged) {
    const std::vector<std::string> names = {"=HYPERLINK(\"http://x\")", "=1+1", "+1", "-rf", "@SUM(A1)", "\tname"};
    {
        XlsxListSheet sheet(file, "t", {{"Name", 2000}}, us);
        for (const std::string& name : names) sheet.addRow({name});
        sheet.close();
    }
    const auto cells = test::sheetCells(sheetXml());
    for (std::size_t k = 0; k < names.size(); ++k) {
        const test::SheetCell& cell = cells.at("A" + std::to_string(4 + k));
        EXPECT_FALSE(cell.isNumber) << names[k];
        EXPECT_EQ(cell.text, names[k]);
    }
    EXPECT_EQ(sheetXml().find("<f>"), std::string::npos) << "no formulas";
}

// The whole part of the serial counts days and the fraction is the time of day: 02:35:07 PM is
// 52507 of 86400 seconds, about 0.60772. 12:00:00 AM is hour 0 and adds nothing, while 12:30:00 PM
// adds 12.5 / 24. Texts with an impossible day, month, hour or minute stay as they are.
TEST_F(XlsxListSheetTest, DateTextsOfTheListsBecomeDatesShownAsTheListShowsThem) {
    const struct {
        const char* text;
        double serial;  // 0: stays text
        const char* numberFormat;
    } cases[] = {
        {"12/17/2006 02:35:07 PM", 39068.607719907406, "mm/dd/yyyy hh:mm:ss AM/PM"},
        {"01/01/2006 12:00:00 AM", 38718, "mm/dd/yyyy hh:mm:ss AM/PM"},
        {"01/01/2006 12:30:00 PM", 38718.520833333336, "mm/dd/yyyy hh:mm:ss AM/PM"},
        {"02/29/2008", 39507, "mm/dd/yyyy"},
        {"12/31/9999", 2958465, "mm/dd/yyyy"},
        {"02/29/2007", 0, ""},               // no such day
        {"13/01/2006", 0, ""},
        {"12/17/2006 13:35:07 PM", 0, ""},
        {"12/17/2006 02:60:07 PM", 0, ""},
        {"12/17/2006 02:35:07", 0, ""},
        {"12/31/1899", 0, ""},               // before the first sheet date
        {"1/2/2006", 0, ""},                 // not the lists' form
        {"12/17/2006 02:35:07 PM x", 0, ""},
    };
    {
        XlsxListSheet sheet(file, "t", {{"Modified", 2000}}, us);
        for (const auto& c : cases) sheet.addRow({c.text});
        sheet.close();
    }
    const auto cells = test::sheetCells(sheetXml());
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].text);
        const test::SheetCell& cell = cells.at("A" + std::to_string(4 + k));
        if (cases[k].serial == 0) {
            EXPECT_FALSE(cell.isNumber);
            EXPECT_EQ(cell.text, cases[k].text);
            continue;
        }
        ASSERT_TRUE(cell.isNumber);
        // A billionth of a day is less than a tenth of a millisecond, so a time off by even one
        // second would fail.
        EXPECT_NEAR(std::stod(cell.text), cases[k].serial, 1e-9);
        const test::CellStyle style = test::cellStyle(stylesXml(), cell.style);
        EXPECT_EQ(style.numberFormat, cases[k].numberFormat);
        EXPECT_EQ(style.fontSize, 8);
    }
}

TEST_F(XlsxListSheetTest, AFullSheetRefusesFurtherRowsAndKeepsThoseItHolds) {
    // The last argument limits the data rows alone; title and headers do not count towards the 2.
    XlsxListSheet sheet(file, "t", {{"a", 100}}, us, 2);
    sheet.addRow({"1"});
    sheet.addRow({"2"});
    EXPECT_TRUE(sheet.full());
    // The refusal must leave the sheet usable, since close() still has to write the two rows
    // already taken.
    EXPECT_THROW(sheet.addRow({"3"}), AppError);
    sheet.close();
    const auto cells = test::sheetCells(sheetXml());
    EXPECT_EQ(cells.at("A5").text, "2");
    EXPECT_EQ(cells.count("A6"), 0u);
    // Title, empty row and headers take three rows of the sheet, so a larger limit asked for is
    // cut to what remains.
    EXPECT_EQ(XlsxListSheet(dir / "other.xlsx", "t", {}, us, kSheetRowLimit).maxDataRows(), kSheetRowLimit - 3);
}

TEST_F(XlsxListSheetTest, AnAbandonedSheetLeavesNoFile) {
    {
        XlsxListSheet sheet(file, "t", {{"a", 100}, {"b", 100}}, us);
        // The scope ends without close(), so destroying the sheet has to drop what was added
        // instead of writing it.
        sheet.addRow({"x", "y"});
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(XlsxListSheetTest, AnUnwritableFolderIsAnErrorAndLeavesNoFile) {
    const std::string missing = dir / "no/such/folder/list.xlsx";
    XlsxListSheet sheet(missing, "t", {{"a", 100}}, us);
    sheet.addRow({"x"});
    // Creating the sheet and adding rows succeed even though the folder is missing; the error
    // appears only here, so a caller must not take a sheet as written before close() has returned.
    EXPECT_THROW(sheet.close(), AppError);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace quarrion
