#pragma once
// ExportOptions: the export options, kept by the main window for the whole run so
// that they carry over from one export to the next.

#include "export/report_frame.h"

#include <cstdint>

namespace quarrion {

struct ExportOptions {
    ReportDetail detail = ReportDetail::Summary;  // as last chosen in the options dialog
    std::int16_t exportType = 0; // reset before the options dialog opens; read by nothing
    bool cancelExport = false;   // the options dialog was closed without OK
};

}  // namespace quarrion
