/*
 * Turns a request into a report file: the format picks the SQL statement, the writer and the name
 * that failures are logged under, and runReport then feeds the rows to the writer. Excel first
 * runs the same statement once on its own, to weigh the row count before a writer exists. The
 * query of that check and the making of the writer go through runLogged, so their failures carry
 * the same procedure name as those of the frame.
 */
#include "export/size_report.h"

#include "export/csv_report.h"
#include "export/excel_report.h"
#include "export/html_report.h"
#include "export/xml_report.h"
#include "platform/errors.h"
#include "settings/error_log.h"

namespace quarrion {

std::unique_ptr<ReportWriter> makeReportWriter(const SizeReportRequest& request) {
    switch (request.format) {
        case ReportFormat::Html:
            return std::make_unique<HtmlReportWriter>(request.path, request.owners, request.measure);
        case ReportFormat::Csv:
            return std::make_unique<CsvReportWriter>(request.path, "\"", ",", request.measure);
        case ReportFormat::Xml:
            return std::make_unique<XmlReportWriter>(request.path, request.owners, request.measure);
        case ReportFormat::Excel:
            return std::make_unique<ExcelReportWriter>(request.path, request.detail, request.measure);
    }
    throw AppError(kErrGeneric, "no report writer for this format");
}

const char* reportProcedure(ReportFormat format) {
    switch (format) {
        case ReportFormat::Html: return "exportHTMLSizeReport";
        case ReportFormat::Csv: return "exportTextSizeReport";
        case ReportFormat::Xml: return "exportXMLSizeReport";
        case ReportFormat::Excel: return "exportXLSSizeReport";
    }
    return "exportSizeReport";
}

bool writeSizeReport(Database& db, const SizeReportRequest& given, ReportProgress* progress,
                     UserMessages& messages) {
    // A copy, because the detail may be overwritten below; the statement and the frame must both
    // get the changed value.
    SizeReportRequest request = given;
    // The XML report is always the summary.
    if (request.format == ReportFormat::Xml) request.detail = ReportDetail::Summary;
    const std::string sql = reportStatement(request.format, request.detail, request.measure);
    const char* procedure = reportProcedure(request.format);
    if (request.format == ReportFormat::Excel) {
        // The limits come after the empty-result check and before anything
        // is written, so they are weighed here; the frame then writes it.
        bool proceed = false;
        // The result of runLogged is not looked at: a query that throws leaves proceed false and
        // so ends in the same return as a declined report.
        runLogged(kSharedModule, procedure, [&] {
            RowCursor records = db.query(sql);
            // eof comes first, so an empty result never meets the limits and goes on to the frame,
            // which shows its message.
            proceed = records.eof() || excelReportMayProceed(records.rowCount(), messages);
        });
        if (!proceed) return false;
    }
    std::unique_ptr<ReportWriter> writer;
    if (!runLogged(kSharedModule, procedure, [&] { writer = makeReportWriter(request); })) return false;
    return runReport(db, sql, request.detail, *writer, progress, messages, procedure) == ReportOutcome::Written;
}

}  // namespace quarrion
