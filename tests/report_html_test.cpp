// The HTML size report: the page line by line, the Owner column, path
// pieces, and escaping of names that are not plain text.

#include "export/html_report.h"
#include "export/size_report.h"
#include "report_fixture.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace quarrion {
namespace {

using test::kDec17At1435;
using test::kJul4At0005;

// The page's lines, each checked to end in CR LF and given without it.
std::vector<std::string> pageLines(const std::string& path) {
    const std::string text = test::readFile(path);
    std::vector<std::string> lines;
    std::size_t from = 0;
    // Each pass takes one line and moves from past its line feed: for "a\r\nb\r\n" the first at is
    // 2, the line is "a" and from becomes 3. Text after the last line feed is not returned.
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
        // The test at > from comes first so that a bare line feed at the very start does not read
        // the character before the text.
        EXPECT_TRUE(at > from && text[at - 1] == '\r') << "line " << lines.size() + 1 << " ends in CR LF";
        lines.push_back(text.substr(from, at - from - 1));
    }
    // from equals the size only when the last character was a line feed, or when the text is
    // empty.
    EXPECT_EQ(from, text.size()) << "the page ends with a line end";
    return lines;
}

class HtmlReport : public test::ReportTest {
protected:
    // Tests choose only the detail and the owner column; sizes are apparent sizes throughout. The
    // page stays in the scan's folder, so a test can read it again as a whole.
    std::vector<std::string> report(ReportDetail detail, bool ownerColumn) {
        const std::string out = scan.dir / "report.html";
        EXPECT_TRUE(writeSizeReport(scan.database.db(), {ReportFormat::Html, detail, out, ownerColumn, SizeMeasure::Apparent},
                                    nullptr, messages));
        return pageLines(out);
    }
    // The cell lines of the record rows, without the row tags.
    static std::vector<std::string> recordCells(const std::vector<std::string>& lines, std::size_t headerLines) {
        // headerLines is 12 with the Owner column and 11 without: three lines of page head, the
        // header row's two tags and one line for each of its 7 or 6 cells.
        std::vector<std::string> cells;
        // The last two lines close the table and the page. Adding 2 to i, rather than taking it
        // from the size, keeps the unsigned arithmetic from wrapping on a very short page.
        for (std::size_t i = headerLines; i + 2 < lines.size(); ++i)
            if (lines[i] != "  <TR>" && lines[i] != "  </TR>") cells.push_back(lines[i]);
        return cells;
    }
};

TEST_F(HtmlReport, IsOneTableWithTitleHeaderAndARowPerRecord) {
    // The record lists modified before accessed, while the page shows accessed first, so the two
    // different dates would reveal swapped columns. 1536 bytes are 1.5 times 1024.
    scan.add({"/srv/big.iso", 1536, "host\\ann", /*modified*/ kDec17At1435, /*accessed*/ kJul4At0005, {}});
    scan.add({"/srv/", 1536, {}, {}, {}, {}});
    const auto lines = report(ReportDetail::Detailed, true);
    // The time of writing differs from run to run, so only its shape is matched. The parentheses
    // are escaped for the regex, and the title ends in a space.
    const std::string title = "Quarrion - Detail Report \\(\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d [AP]M\\) ";
    // 12 lines up to the first record, 9 for each of two records (two row tags and seven cells)
    // and 2 closing lines make 32. This must be an ASSERT because the iterators below rely on the
    // count.
    ASSERT_EQ(lines.size(), 12u + 2 * 9 + 2);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("<HTML><HEAD><META charset=utf-8><TITLE>" + title +
                                                      "</TITLE></HEAD><BODY><P align=center>")))
        << lines[0];
    EXPECT_EQ(lines[1],
              "<TABLE cellSpacing=0 cellPadding=1 align=left border=1 style='BORDER-TOP: 0px; BORDER-LEFT-WIDTH: "
              "0px; FONT-SIZE: smaller; BORDER-BOTTOM-WIDTH: 0px; WIDTH: 800px; BORDER-RIGHT-WIDTH: 0px' "
              "borderColor=gainsboro bgColor=whitesmoke background=''>");
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("  <TR><TD colspan=7><P align=center><FONT face=Arial "
                                                      "size=2><br><STRONG>" + title +
                                                      "</STRONG></FONT></P><br></TD></TR>")))
        << lines[2];
    const std::string head = "    <td><FONT color=midnightblue face=Arial size=2><STRONG>";
    const std::string tail = "</STRONG></FONT></td>";
    const std::vector<std::string> header(lines.begin() + 3, lines.begin() + 12);
    EXPECT_EQ(header, (std::vector<std::string>{
                          "  <TR>", head + "Path" + tail, head + "Size&nbsp;(Bytes)" + tail,
                          head + "Size&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;" + tail,
                          head + "Date&nbsp;Accessed&nbsp;&nbsp;&nbsp;" + tail,
                          head + "Date&nbsp;Modified&nbsp;&nbsp;&nbsp;" + tail, head + "Owner" + tail,
                          head + "Type&nbsp;&nbsp;&nbsp;" + tail, "  </TR>"}));
    // Comparing everything up to the end also catches surplus lines. A missing date leaves the two
    // spaces that surround it, and a missing owner leaves the non-breaking space.
    const std::vector<std::string> rows(lines.begin() + 12, lines.end());
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "  <TR>", "    <td>/srv/big.iso</td>", "    <td> 1536 </td>", "    <td>1.5 Kb</td>",
                        "    <td> 07/04/06 12:05 AM </td>", "    <td> 12/17/06 02:35 PM </td>",
                        "    <td>host\\ann&nbsp;</td>", "    <td>File</td>", "  </TR>",
                        "  <TR>", "    <td>/srv/</td>", "    <td> 1536 </td>", "    <td>1.5 Kb</td>",
                        "    <td>  </td>", "    <td>  </td>", "    <td>&nbsp;</td>", "    <td>Folder</td>",
                        "  </TR>", "</TABLE>", "</P></BODY></HTML>"}));
}

TEST_F(HtmlReport, WithoutOwnersTheTableHasSixColumnsAndNoOwnerCells) {
    // The record does have an owner, so its absence from the page comes from the option and not
    // from missing data.
    scan.add({"/srv/", 0, "host\\ann", {}, {}, {}});
    const auto lines = report(ReportDetail::Summary, false);
    EXPECT_NE(lines[2].find("<TD colspan=6>"), std::string::npos);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("Owner"), std::string::npos) << line;
        EXPECT_EQ(line.find("ann"), std::string::npos) << line;
    }
    // With one header cell fewer, the records start after 11 lines and have six cells each.
    EXPECT_EQ(recordCells(lines, 11),
              (std::vector<std::string>{"    <td>/srv/</td>", "    <td> 0 </td>", "    <td>0 bytes</td>",
                                        "    <td>  </td>", "    <td>  </td>", "    <td>Folder</td>"}));
}

TEST_F(HtmlReport, NamesAreEscapedAndInvalidBytesShownAsReplacementCharacters) {
    // In the owner, E9 announces a three-byte UTF-8 sequence, but "<" cannot continue one, so that
    // byte is invalid.
    scan.file("/m/<b>&\"q\" 'x'.txt", 1, std::string("do\xE9<>"));
    scan.file(std::string("/m/caf\xC3\xA9-\xFF.bin"), 2);
    const auto lines = report(ReportDetail::Detailed, true);
    const auto cells = recordCells(lines, 12);
    ASSERT_EQ(cells.size(), 14u);
    // The file added second comes first: rows run from the larger size to the smaller, here 2
    // before 1. The valid two-byte character stays as it is, and only FF turns into U+FFFD (EF BF
    // BD).
    EXPECT_EQ(cells[0], "    <td>/m/caf\xC3\xA9-\xEF\xBF\xBD.bin</td>");
    EXPECT_EQ(cells[7], "    <td>/m/&lt;b&gt;&amp;&quot;q&quot; &#39;x&#39;.txt</td>");
    // With seven cells a row, index 12 is the second row's sixth cell, the owner. The trailing
    // &nbsp; is the page's own markup and is not escaped.
    EXPECT_EQ(cells[12], "    <td>do\xEF\xBF\xBD&lt;&gt;&nbsp;</td>");
    const std::string page = test::readFile(scan.dir / "report.html");
    // Replacing invalid bytes leaves a text unchanged only if it has none, which makes this a
    // check of the whole page, title and header included.
    EXPECT_EQ(lossyUtf8(page), page) << "the page is valid UTF-8";
}

TEST_F(HtmlReport, LongPathsAreCutInto55CharacterPiecesBeforeEscaping) {
    const std::string path54 = "/p/" + std::string(51, 'n');  // 54 characters
    scan.file(path54 + "x", 3);                 // 55: one piece
    scan.file(path54 + "xy", 2);                // 56: 55 and 1
    scan.file(path54 + "&&", 1);                // cut counted on "&", not "&amp;"
    const auto cells = recordCells(report(ReportDetail::Detailed, false), 11);
    // Three rows of six cells; the falling sizes 3, 2 and 1 keep them in the order they were
    // added.
    ASSERT_EQ(cells.size(), 18u);
    EXPECT_EQ(cells[0], "    <td>" + path54 + "x</td>");
    EXPECT_EQ(cells[6], "    <td>" + path54 + "x<BR>y</td>");
    // The 55th character is the first "&", so the second starts a new piece. Cutting after
    // escaping would have split the entity "&amp;" behind its first character.
    EXPECT_EQ(cells[12], "    <td>" + path54 + "&amp;<BR>&amp;</td>");
}

TEST(HtmlPathPieces, CutsFromTheLeftIntoPiecesOfWidthCharacters) {
    using Pieces = std::vector<std::string>;
    // An exact multiple of the width gives no empty last piece, an empty text still gives one
    // piece, and width 0 works like width 1. Each accented letter is two bytes, so width 2 takes
    // four bytes.
    const struct {
        std::string text;
        std::size_t width;
        Pieces expected;
    } cases[] = {
        {"abcdefgh", 3, {"abc", "def", "gh"}},
        {"abcdef", 3, {"abc", "def"}},
        {"abc", 3, {"abc"}},
        {"", 3, {""}},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, {"\xC3\xA9\xC3\xA9", "\xC3\xA9"}},  // characters, not bytes
        {"ab", 0, {"a", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(htmlPathPieces(c.text, c.width), c.expected) << c.text;
}

}  // namespace
}  // namespace quarrion
