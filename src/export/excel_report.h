#pragma once
// The Excel size report: the report statement's records on one sheet of a
// real .xlsx workbook. Row 1 the title, merged over A1:G1, centred,
// bottom-aligned, bold, size 14; row 2 empty and bold; row 3 the headers
// "Path", "Size (bytes)", "Size", "Date Accessed", "Date Modified", "Owner",
// "Type", bold, size 8; from row 4 one record per row, size 8: the path, the
// size in bytes as a number, the size text, the two dates as dates shown
// "mm/dd/yy hh:mm AM/PM", the owner (always, whatever the owner setting) and
// "Folder" or "File". Columns A to G are 38, 11, 8, 14, 14, 20 and 6
// characters wide. Of the disk-usage measure the two size columns hold disk
// usage, headed "Disk Usage (bytes)" and "Disk Usage". The sheet is named "Detail Report" for a detailed report
// and "Summary Report" otherwise.

#include "export/report_frame.h"
#include "export/xlsx_list_sheet.h"
#include "platform/output_file.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quarrion {

// The most records an Excel report holds (the sheet then ends at row 65503,
// inside the rows of the older sheet format), and the count above which the
// user is asked first.
inline constexpr std::int64_t kExcelReportMaxRecords = 65500;
inline constexpr std::int64_t kExcelReportAskAbove = 10000;

// Whether a report of recordCount records goes ahead: above the maximum it
// shows "There is too much data to export.  Please choose a different
// format." and gives false; above 10000 it asks "There are more than 10,000
// items to export.  This can take a couple of minutes. Do you want to
// continue?" (a sink that cannot ask answers Yes) and gives the answer;
// otherwise true without a word.
bool excelReportMayProceed(std::int64_t recordCount, UserMessages& messages);

class ExcelReportWriter final : public ReportWriter {
public:
    // The workbook that end() writes to xlsxPath, an output the user names
    // (platform/output_file.h: replacing a file there only then); the sheet
    // is named "Detail Report" or "Summary Report".
    ExcelReportWriter(std::string xlsxPath, ReportDetail detail, SizeMeasure measure);
    ~ExcelReportWriter() override;

    // Starts the workbook in a temporary file (OutputFile::fillPath). Throws
    // AppError for more than kExcelReportMaxRecords records; failures name
    // xlsxPath, never the temporary.
    void begin(const std::string& title, std::int64_t recordCount) override;
    // Appends the record's row. Throws AppError past the maximum.
    void write(const ReportRecord& record) override;
    // Writes the workbook and puts it in place (OutputFile::commit). Throws
    // AppError when it cannot; a file there is then untouched and no
    // temporary is left.
    void end() override;

private:
    // Runs work; an AppError from it names the output as the user gave it.
    template <typename Work>
    void namingOutput(Work&& work);

    std::string path_;
    ReportDetail detail_;
    SizeMeasure measure_;
    std::unique_ptr<OutputFile> output_;  // outlives sheet_, which writes into it
    std::unique_ptr<XlsxListSheet> sheet_;
};

}  // namespace quarrion
