// The one rule for text a spreadsheet opens: what it would evaluate as a
// formula (and so gets an apostrophe), and a workbook cell's text that shows
// character escapes literally and fits the cell.
#include "export/spreadsheet_text.h"

#include <gtest/gtest.h>

namespace quarrion {
namespace {

// A leading equals sign, at sign, tab or carriage return is enough to make a formula. A leading
// plus or minus is harmless only if a number follows, with at most a unit and one word in
// brackets: "+2.0 Gb (new)" passes, while "-1.5 Mb (x)(y)" does not. Commas, spaces and no-break
// spaces may group the digits.
TEST(SpreadsheetFormula, IsWhatASpreadsheetWouldEvaluateNotAPlainNumberOrSize) {
    // The literal with the no-break space is split in two because a hexadecimal escape would
    // otherwise swallow the digits 234 after it.
    const struct {
        std::string value;
        bool formula;
    } cases[] = {
        {"=1+1", true},
        {"=HYPERLINK(\"http://x\")", true},
        {"@SUM(A1)", true},
        {"+1+1", true},
        {"-2+3", true},
        {"-rf", true},
        {"+A1", true},
        {"-1 SUM(A1)", true},
        {"-1.5 Mb (x)(y)", true},
        {"-cmd|' /C calc'!A0", true},
        {"\tname", true},
        {"\rname", true},
        {"-1.5 Mb", false},
        {"+1.5 Mb", false},
        {"+3", false},
        {"-5", false},
        {"-1,024.0 Kb", false},
        {"+2.0 Gb (new)", false},
        {"-1,024.0 Kb (removed)", false},
        {"-1 234,5 Mb", false},
        {"-1\xC2\xA0" "234,5 Mb", false},
        {"+12 bytes", false},
        {"a=1", false},
        {" =1", false},
        {"/srv/=1+1", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(evaluatesAsSpreadsheetFormula(c.value), c.formula) << c.value;
        // Text that is no formula must come back unchanged, so ordinary sizes gain no apostrophe.
        EXPECT_EQ(inertSpreadsheetText(c.value), c.formula ? "'" + c.value : c.value) << c.value;
    }
}

TEST(WorkbookCellText, ShowsCharacterEscapesLiterallyAndCutsATooLongTextWithAMark) {
    const std::string longest(kWorkbookCellCharacters, 'a');
    // The mark is itself one character, U+2026, so one letter fewer is kept and the cut text has
    // exactly the permitted length.
    const std::string cut = std::string(kWorkbookCellCharacters - 1, 'a') + "\xE2\x80\xA6";
    const struct {
        const char* what;
        std::string text, cell;
    } cases[] = {
        {"a plain name", "report.txt", "report.txt"},
        {"an escape of a character", "a_x0041_b", "a_x005F_x0041_b"},
        {"an escape of the escape", "_x005F_", "_x005F_x005F_"},
        {"two escapes", "_x00e9__x000D_", "_x005F_x00e9__x005F_x000D_"},
        {"no escape: too few digits", "_x041_", "_x041_"},
        {"no escape: not hexadecimal", "_x00G1_", "_x00G1_"},
        {"a control byte", "c\x01", "c\xEF\xBF\xBD"},
        {"the longest text a cell holds", longest, longest},
        {"one character more", longest + "b", cut},
        {"a path of 100,000 characters", std::string(100000, 'a'), cut},
        {"long text of characters of several bytes", std::string(2 * kWorkbookCellCharacters, 'a') + "\xC3\xA9",
         cut},
        {"an escape across the limit", std::string(kWorkbookCellCharacters - 3, 'a') + "_x0041_",
         std::string(kWorkbookCellCharacters - 3, 'a') + "\xE2\x80\xA6"},
    };
    // _x005F_ is the escape of an underscore, so _x005F_x0041_ shows as _x0041_ and not as A. In
    // the last case only three characters are left, too few for the escape, so it is replaced
    // whole by the mark and never split.
    for (const auto& c : cases) EXPECT_EQ(workbookCellText(c.text), c.cell) << c.what;
    const std::string manyBytes(kWorkbookCellCharacters, '\xE9');  // each invalid: one U+FFFD of three bytes
    const std::string shown = workbookCellText(manyBytes);
    // If the limit were applied to bytes, about a third of these characters would remain.
    EXPECT_EQ(shown.size(), 3 * kWorkbookCellCharacters) << "cut by characters, not bytes";
}

}  // namespace
}  // namespace quarrion
