#pragma once
// The text (CSV) size report: a header line and one line per record of the
// report statement, seven fields each (Path, Size (Bytes), Size, Date
// Accessed, Date Modified, Owner, Type), no title line. Of the disk-usage
// measure the two size fields hold disk usage, headed "Disk Usage (Bytes)"
// and "Disk Usage".
//
// Every field is enclosed in the qualifier and a qualifier inside a field is
// doubled, as CSV readers expect; fields are joined with the delimiter. The
// file is UTF-8: path and owner bytes that are not valid UTF-8 are shown as
// U+FFFD. Lines end in CR LF.

#include "export/report_file.h"
#include "export/report_frame.h"

#include <memory>
#include <string>
#include <vector>

namespace quarrion {

// text as one field: qualifier + text (each qualifier in it doubled) + qualifier.
// An empty qualifier leaves text as it is. Either way a text a spreadsheet
// would evaluate as a formula gets its leading apostrophe first
// (inertSpreadsheetText), so that a name such as "=1+1" stays that name.
std::string csvField(const std::string& text, const std::string& qualifier);

// begin() creates the temporary file beside the path, end() puts it in place;
// a writer that goes without end() removes its temporary file.
class CsvReportWriter final : public ReportWriter {
public:
    CsvReportWriter(std::string path, std::string qualifier, std::string delimiter,
                    SizeMeasure measure);

    void begin(const std::string& title, std::int64_t recordCount) override;
    void write(const ReportRecord& record) override;
    void end() override;

private:
    void writeFields(const std::vector<std::string>& fields);
    std::string path_, qualifier_, delimiter_;
    SizeMeasure measure_;
    std::unique_ptr<ReportFile> file_;
};

}  // namespace quarrion
