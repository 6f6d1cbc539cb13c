#pragma once
// ExportOptions: the export options, kept by the main window for the whole run so
// that they carry over from one export to the next.

#include "export/report_frame.h"

namespace quarrion {

struct ExportOptions {
    ReportDetail detail = ReportDetail::Summary;  // as last chosen in the options dialog
    bool closedWithoutOk = false;                    // the options dialog was closed without OK
};

}  // namespace quarrion
