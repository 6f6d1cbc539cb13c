/*
 * Writes scan records as delimited text, with csvField preparing each value and writeFields
 * joining them into a line. begin() opens the file and writes the header, write() adds a record,
 * and end() commits; file_ is set only between begin() and end(), so the calls must keep that
 * order.
 */
#include "export/csv_report.h"

#include "display/display_formats.h"
#include "export/spreadsheet_text.h"

namespace quarrion {

std::string csvField(const std::string& value, const std::string& qualifier) {
    const std::string text = inertSpreadsheetText(value);
    // Returning here also protects the loop below: an empty qualifier would be found at every
    // position without moving on, and the loop would not end.
    if (qualifier.empty()) return text;
    std::string field = qualifier;
    std::size_t from = 0;
    // Each pass copies the text before a qualifier, then the qualifier twice, and resumes behind
    // it. With " as qualifier, a"b becomes "a""b".
    for (std::size_t at; (at = text.find(qualifier, from)) != std::string::npos; from = at + qualifier.size()) {
        field.append(text, from, at - from);
        field += qualifier;
        field += qualifier;
    }
    field.append(text, from, std::string::npos);
    field += qualifier;
    return field;
}

CsvReportWriter::CsvReportWriter(std::string path, std::string qualifier, std::string delimiter, SizeMeasure measure)
    : path_(std::move(path)), qualifier_(std::move(qualifier)), delimiter_(std::move(delimiter)), measure_(measure) {}

void CsvReportWriter::writeFields(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += delimiter_;
        line += csvField(fields[i], qualifier_);
    }
    file_->writeLine(line);
}

void CsvReportWriter::begin(const std::string&, std::int64_t) {
    file_ = std::make_unique<ReportFile>(path_);
    const std::string heading = sizeMeasureHeading(measure_);
    writeFields({"Path", heading + " (Bytes)", heading, "Date Accessed", "Date Modified", "Owner", "Type"});
}

void CsvReportWriter::write(const ReportRecord& record) {
    const std::int64_t size = record.sizeOf(measure_);
    writeFields({lossyUtf8(record.pathText()), std::to_string(size), formatSize(static_cast<double>(size)),
                 formattedReportDate(record.dateAccessed),
                 formattedReportDate(record.dateModified), lossyUtf8(record.owner), record.typeText()});
}

void CsvReportWriter::end() {
    file_->commit();
    file_.reset();
}

}  // namespace quarrion
