#pragma once
// One size report of any format, as the window's export commands and the
// command line's `report` both write it: a request names the format, detail,
// target, owner column and size measure; the entry point makes that
// format's writer from it and runs it over the report statement.

#include "export/report_frame.h"
#include "store/size_measure.h"

#include <memory>
#include <string>

namespace quarrion {

class Database;
class UserMessages;

struct SizeReportRequest {
    ReportFormat format = ReportFormat::Html;
    // XML is always the summary, whatever is asked here.
    ReportDetail detail = ReportDetail::Summary;
    std::string path;
    // The owner column of the HTML and XML reports.
    bool owners = true;
    SizeMeasure measure = SizeMeasure::Apparent;
};

// The writer of the request's format: HTML and XML with the owner column
// as asked, CSV with the fields in double quotes and separated by commas,
// Excel as an .xlsx; each showing the request's size measure.
std::unique_ptr<ReportWriter> makeReportWriter(const SizeReportRequest& request);

// The name a format's failures are logged under (data of the error log):
// "exportHTMLSizeReport", "exportTextSizeReport", "exportXMLSizeReport",
// "exportXLSSizeReport".
const char* reportProcedure(ReportFormat format);

// Writes the report of db's scan to request.path through the report frame
// (runReport) with the request's writer; progress may be null. An empty
// result shows "No data to export." and writes nothing; an Excel report
// then weighs its limits (excelReportMayProceed: declining writes nothing
// and logs nothing). True when it was written; a failure has been shown and
// logged under reportProcedure and leaves any earlier file at the path.
bool writeSizeReport(Database& db, const SizeReportRequest& request, ReportProgress* progress,
                     UserMessages& messages);

}  // namespace quarrion
