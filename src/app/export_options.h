#pragma once
// ExportOptions: the export options, kept by the main window for the whole run so
// that they carry over from one export to the next.

#include <cstdint>

namespace quarrion {

struct ExportOptions {
    static constexpr int kDetailed = 1;  // every file and folder
    static constexpr int kSummary = 2;   // folders only

    int detail = 0;              // kDetailed or kSummary; 0 until first set
    std::int16_t exportType = 0; // reset before the options dialog opens; read by nothing
    bool cancelExport = false;   // the options dialog was closed without OK
};

}  // namespace quarrion
