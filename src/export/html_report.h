#pragma once
// The HTML size report: one page holding one table, a title row, a header
// row and a row per record of the report statement.
//
// The page is UTF-8 (declared in its head); path and owner bytes that are not
// valid UTF-8 are shown as U+FFFD, and &, <, >, " and ' are written as
// entities. Lines end in CR LF.

#include "export/report_file.h"
#include "export/report_frame.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace quarrion {

// The pieces a long path is cut into for its table cell: text (valid UTF-8)
// cut from the left into pieces of `width` characters, the last possibly
// shorter; text of at most width characters is one piece. Cuts fall between
// characters, never inside one. width 0 is taken as 1.
std::vector<std::string> htmlPathPieces(const std::string& text, std::size_t width);

// text with &, <, >, " and ' written as HTML entities.
std::string htmlEscape(const std::string& text);

// The pieces every HTML report of the program shares. writeHtmlReportStart
// writes the page's head, the table's opening, its title row and the header
// row of the labels (HTML, not escaped); writeHtmlReportEnd closes table and
// page and commits the file. htmlPathCell is the cell of a path (bytes as
// stored: shown as valid UTF-8, cut into pieces of 55 characters, escaped).
void writeHtmlReportStart(ReportFile& file, const std::string& title, const std::vector<std::string>& headerLabels);
void writeHtmlReportEnd(ReportFile& file);
std::string htmlPathCell(const std::string& pathBytes);

// begin() creates the temporary file beside the path, end() puts it in place;
// a writer that goes without end() removes its temporary file.
class HtmlReportWriter final : public ReportWriter {
public:
    // Writes to path; ownerColumn adds the Owner column (the getOwnerInfo
    // setting); the two size columns show the measure, headed by its name.
    HtmlReportWriter(std::string path, bool ownerColumn, SizeMeasure measure);

    void begin(const std::string& title, std::int64_t recordCount) override;
    void write(const ReportRecord& record) override;
    void end() override;

private:
    std::string path_;
    bool ownerColumn_;
    SizeMeasure measure_;
    std::unique_ptr<ReportFile> file_;
};

}  // namespace quarrion
