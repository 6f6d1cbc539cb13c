#include "export/excel_report.h"

#include "display/display_formats.h"
#include "export/report_file.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/user_messages.h"
#include "settings/error_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <vector>

namespace quarrion {
namespace {

// Sheet column widths in characters; the sheet takes list widths in twips,
// 100 twips to the character.
constexpr double kTwipsPerCharacter = 100;

std::vector<SheetColumn> reportColumns(SizeMeasure measure) {
    const std::string dates(kSpreadsheetDateFormat);
    const std::string heading = sizeMeasureHeading(measure);
    return {
        {"Path", 38 * kTwipsPerCharacter},
        {heading + " (bytes)", 11 * kTwipsPerCharacter},
        {heading, 8 * kTwipsPerCharacter},
        {"Date Accessed", 14 * kTwipsPerCharacter, dates},
        {"Date Modified", 14 * kTwipsPerCharacter, dates},
        {"Owner", 20 * kTwipsPerCharacter},
        {"Type", 6 * kTwipsPerCharacter},
    };
}

// A stored time as a sheet date (local time); one a sheet date cannot hold
// (before 1900 or after 9999) as its text, none as a blank cell.
SheetValue dateCell(const std::optional<std::int64_t>& unixSeconds) {
    if (!unixSeconds) return {};
    const std::optional<LocalDateTime> local = localDateTime(*unixSeconds);
    if (!local) return {};
    if (local->year < 1900 || local->year > 9999) return formatDate(*unixSeconds, DatePattern::StoredDateTime);
    return SheetDateTime{local->year, local->month, local->day, local->hour, local->minute, local->second};
}

SheetValue textCell(std::string text) {
    if (text.empty()) return {};
    return text;
}

}  // namespace

bool excelReportMayProceed(std::int64_t recordCount, UserMessages& messages) {
    if (recordCount > kExcelReportMaxRecords) {
        showMessage(messages, "There is too much data to export.  Please choose a different format.");
        return false;
    }
    if (recordCount > kExcelReportAskAbove)
        return askYesNo(messages,
                        "There are more than 10,000 items to export.  This can take a couple of minutes. "
                        "Do you want to continue?",
                        true);
    return true;
}

ExcelReportWriter::ExcelReportWriter(std::string xlsxPath, ReportDetail detail, SizeMeasure measure)
    : path_(std::move(xlsxPath)), detail_(detail), measure_(measure) {}

// The sheet goes first (abandoning an unfinished workbook), then the temporary.
ExcelReportWriter::~ExcelReportWriter() = default;

template <typename Work>
void ExcelReportWriter::namingOutput(Work&& work) {
    try {
        work();
    } catch (const AppError& error) {
        throw AppError(error.number(), output_->namedInText(error.what()));
    }
}

void ExcelReportWriter::begin(const std::string& title, std::int64_t recordCount) {
    if (recordCount > kExcelReportMaxRecords)
        throw AppError(kErrGeneric, "A workbook report holds at most " + std::to_string(kExcelReportMaxRecords) +
                                        " records, not " + std::to_string(recordCount));
    sheet_.reset();
    output_.reset();
    // The workbook is written under a fresh name, then put in place.
    output_ = std::make_unique<OutputFile>(path_);
    namingOutput([&] {
        sheet_ = std::make_unique<XlsxListSheet>(output_->fillPath(), title, reportColumns(measure_),
                                                 currentNumberFormat(), kExcelReportMaxRecords,
                                                 detail_ == ReportDetail::Detailed ? "Detail Report" : "Summary Report");
    });
}

void ExcelReportWriter::write(const ReportRecord& record) {
    if (!sheet_) throw AppError(kErrGeneric, "The workbook " + path_ + " was not started");
    const auto size = static_cast<double>(record.sizeOf(measure_));
    namingOutput([&] {
        sheet_->addCells({textCell(record.pathText()), SpreadsheetNumber{size, ""}, formatSize(size),
                          dateCell(record.dateAccessed), dateCell(record.dateModified), textCell(record.owner),
                          record.typeText()});
    });
}

void ExcelReportWriter::end() {
    if (!sheet_) throw AppError(kErrGeneric, "The workbook " + path_ + " was not started");
    namingOutput([&] { sheet_->close(); });  // on failure it removes what it wrote
    sheet_.reset();
    // Removed when the commit fails, gone once it succeeded.
    const std::unique_ptr<OutputFile> file = std::move(output_);
    file->commit();
}

}  // namespace quarrion
