#pragma once
// The report commands of File > Export Data (keys ExportHTML, ExportText,
// ExportXML and ExportExcel), from the options dialog to opening the written
// file.

#include "export/report_frame.h"

#include <QString>

#include <string>

namespace quarrion {

struct CommandContext;

// True when no file is at path, or when the user answers Yes to "Overwrite
// existing file?" (asked through the window's messages).
bool confirmOverwrite(const CommandContext& window, const std::string& path);

// The save dialog's filter and the default file name's extension of a file
// report (Html, Csv or Xml).
QString reportFilter(ReportFormat format);
QString reportExtension(ReportFormat format);

// Runs one report command over the window's scan database:
// - Html, Csv, Excel: the "Export" options dialog first; a dialog closed
//   without OK ends the command. Xml asks nothing and always reports the
//   summary.
// - Html, Csv, Xml: the save dialog with the format's filter and the default
//   name mm-dd-yyyy-hh-nn-ss + extension; an empty choice ends the command,
//   and so does No to "Overwrite existing file?". The written file is then
//   opened; above 10000 records only after Yes to "The file was saved
//   successfully, but it may take a while to open.  Do you want to open the
//   file?".
// - Excel: the workbook goes to a new file in the temporary folder and is
//   opened with the desktop's spreadsheet program; its path is shown in the
//   window's path panel.
// The report's owner column follows the getOwnerInfo setting (Excel always
// has it), its sizes the window's size measure. The window's progress bar
// counts the records.
void exportReportCommand(const CommandContext& window, ReportFormat format);

}  // namespace quarrion
