#pragma once
// One size report of any format, as the window's export commands and the
// command line's `report` both write it: the report statement for the format,
// detail and size measure, handed to that format's writer.

#include "export/report_frame.h"
#include "store/size_measure.h"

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

// Writes the report of db's scan to request.path; progress may be null.
// True when it was written; a failure has been shown and logged through
// messages and the error log by the format's writer.
bool writeSizeReport(Database& db, const SizeReportRequest& request, ReportProgress* progress,
                     UserMessages& messages);

}  // namespace quarrion
