/*
 * Builds the HTML page that the size report and the comparison report share: an opening with title
 * and header row, path cells, and an ending that commits the file. HtmlReportWriter fills it with
 * scan records through begin(), write() and end(), in that order, since file_ exists only between
 * the first and the last. Text from a scan passes through lossyUtf8 and then htmlEscape, while
 * titles and labels go into the page as given.
 */
#include "export/html_report.h"

#include "display/display_formats.h"

namespace quarrion {
namespace {

// Counted in UTF-8 characters of the displayed path, not in bytes or in escaped text.
constexpr std::size_t kPathWidth = 55;

// UTF-8 bytes after the first of a character have the bit form 10xxxxxx, which the mask 0xC0
// isolates.
bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Words kept on one line in a table heading.
std::string htmlNonBreaking(const std::string& words) {
    std::string text;
    for (char c : words) text += c == ' ' ? std::string("&nbsp;") : std::string(1, c);
    return text;
}

std::string headerCell(const std::string& label) {
    return "    <td><FONT color=midnightblue face=Arial size=2><STRONG>" + label + "</STRONG></FONT></td>";
}

}  // namespace

// title and headerLabels are written unescaped, which lets labels carry &nbsp;, so callers must
// pass them as finished HTML. The title row spans as many columns as there are labels.
void writeHtmlReportStart(ReportFile& f, const std::string& title, const std::vector<std::string>& headerLabels) {
    f.writeLine("<HTML><HEAD><META charset=utf-8><TITLE>" + title + "</TITLE></HEAD><BODY><P align=center>");
    f.writeLine(
        "<TABLE cellSpacing=0 cellPadding=1 align=left border=1 style='BORDER-TOP: 0px; BORDER-LEFT-WIDTH: 0px; "
        "FONT-SIZE: smaller; BORDER-BOTTOM-WIDTH: 0px; WIDTH: 800px; BORDER-RIGHT-WIDTH: 0px' "
        "borderColor=gainsboro bgColor=whitesmoke background=''>");
    f.writeLine("  <TR><TD colspan=" + std::to_string(headerLabels.size()) +
                "><P align=center><FONT face=Arial size=2><br><STRONG>" + title +
                "</STRONG></FONT></P><br></TD></TR>");
    f.writeLine("  <TR>");
    for (const std::string& label : headerLabels) f.writeLine(headerCell(label));
    f.writeLine("  </TR>");
}

void writeHtmlReportEnd(ReportFile& f) {
    f.writeLine("</TABLE>");
    f.writeLine("</P></BODY></HTML>");
    f.commit();
}

std::string htmlPathCell(const std::string& pathBytes) {
    // Pieces are counted on the displayed name, then each is escaped.
    std::string path;
    // Splitting comes before escaping so that an entity such as &amp; counts as one character and
    // is not cut in two by a <BR>.
    for (const std::string& piece : htmlPathPieces(lossyUtf8(pathBytes), kPathWidth)) {
        if (!path.empty()) path += "<BR>";
        path += htmlEscape(piece);
    }
    return "    <td>" + path + "</td>";
}

// Splits text into pieces of at most width characters, keeping the bytes of a character together.
// With width 2, "abcde" gives "ab", "cd" and "e"; empty text gives one empty piece.
std::vector<std::string> htmlPathPieces(const std::string& text, std::size_t width) {
    // A width of 0 would match the empty first piece and put a blank piece ahead of the text.
    if (width == 0) width = 1;
    std::vector<std::string> pieces;
    std::string piece;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i + 1;
        while (end < text.size() && isContinuationByte(text[end])) ++end;
        // A full piece is stored only once another character follows, so text of exactly width
        // characters gives one piece and no empty one after it.
        if (characters == width) {
            pieces.push_back(std::move(piece));
            // A moved-from string has no guaranteed content, so it is cleared before reuse.
            piece.clear();
            characters = 0;
        }
        piece.append(text, i, end - i);
        ++characters;
        i = end;
    }
    pieces.push_back(std::move(piece));
    return pieces;
}

// Working byte by byte is sound for UTF-8, because the bytes of multi-byte characters are all 0x80
// or above and cannot match these ASCII cases. Both quote marks are covered, so the result also
// fits inside a quoted attribute.
std::string htmlEscape(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

HtmlReportWriter::HtmlReportWriter(std::string path, bool ownerColumn, SizeMeasure measure)
    : path_(std::move(path)), ownerColumn_(ownerColumn), measure_(measure) {}

void HtmlReportWriter::begin(const std::string& title, std::int64_t) {
    file_ = std::make_unique<ReportFile>(path_);
    const std::string heading = htmlNonBreaking(sizeMeasureHeading(measure_));
    std::vector<std::string> labels = {"Path", heading + "&nbsp;(Bytes)",
                                       heading + "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;",
                                       "Date&nbsp;Accessed&nbsp;&nbsp;&nbsp;", "Date&nbsp;Modified&nbsp;&nbsp;&nbsp;"};
    // write() tests the same flag at the same position, between the dates and the type; both must
    // change together or cells end up under the wrong heading.
    if (ownerColumn_) labels.push_back("Owner");
    labels.push_back("Type&nbsp;&nbsp;&nbsp;");
    writeHtmlReportStart(*file_, title, labels);
}

void HtmlReportWriter::write(const ReportRecord& record) {
    ReportFile& f = *file_;
    f.writeLine("  <TR>");
    f.writeLine(htmlPathCell(record.pathText()));
    const std::int64_t size = record.sizeOf(measure_);
    f.writeLine("    <td> " + std::to_string(size) + " </td>");
    f.writeLine("    <td>" + formatSize(static_cast<double>(size)) + "</td>");
    f.writeLine("    <td> " + formattedReportDate(record.dateAccessed) + " </td>");
    f.writeLine("    <td> " + formattedReportDate(record.dateModified) + " </td>");
    if (ownerColumn_) f.writeLine("    <td>" + htmlEscape(lossyUtf8(record.owner)) + "&nbsp;</td>");
    f.writeLine("    <td>" + record.typeText() + "</td>");
    f.writeLine("  </TR>");
}

void HtmlReportWriter::end() {
    // This call commits the file, so the reset only releases the finished ReportFile.
    writeHtmlReportEnd(*file_);
    file_.reset();
}

}  // namespace quarrion
