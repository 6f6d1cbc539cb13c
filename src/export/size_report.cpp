/*
 * Turns one report request into a statement and hands it, with the target path and the caller's
 * progress and message objects, to the export function of the requested format.
 */
#include "export/size_report.h"

#include "export/csv_report.h"
#include "export/excel_report.h"
#include "export/html_report.h"
#include "export/xml_report.h"

namespace quarrion {

bool writeSizeReport(Database& db, const SizeReportRequest& request, ReportProgress* progress,
                     UserMessages& messages) {
    // Settled before the statement is built, so the statement and the writer call get the same
    // value; an Xml request asking for Detailed reads folders only.
    const ReportDetail detail = request.format == ReportFormat::Xml ? ReportDetail::Summary : request.detail;
    const std::string sql = reportStatement(request.format, detail, request.measure);
    const std::string& path = request.path;
    switch (request.format) {
        case ReportFormat::Html:
            return exportHTMLSizeReport(db, sql, detail, path, progress, messages, request.owners, request.measure);
        case ReportFormat::Csv:
            return exportTextSizeReport(db, sql, detail, path, progress, messages, "\"", ",", request.measure);
        case ReportFormat::Xml:
            return exportXMLSizeReport(db, sql, path, progress, messages, request.owners, request.measure);
        case ReportFormat::Excel:
            return exportXLSSizeReport(db, sql, detail, path, progress, messages, request.measure);
    }
    // Reached only when format holds a value outside the four enumerators.
    return false;
}

}  // namespace quarrion
