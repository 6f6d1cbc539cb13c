#pragma once
// The whole-list copies of the result lists' context menu: to a spreadsheet
// workbook and to the clipboard. Both read any list view through its model
// and header: the columns in the order they are shown (hidden ones left
// out), the header texts, and every row in the list's current (sorted)
// order, as displayed. Both run to completion without letting window events
// run, so the list cannot change under them.

#include "platform/user_messages.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QProgressBar;
class QTreeView;

namespace quarrion {

// Copies the list to the clipboard as plain text: the header texts joined by
// ",", then for every row a carriage return and line feed and its texts
// joined by ","; no line break after the last row. A value holding a comma,
// a double quote or a line break is put in double quotes with its quotes
// doubled; a value a spreadsheet would evaluate as a formula
// (evaluatesAsSpreadsheetFormula, export/spreadsheet_text.h) gets a leading
// apostrophe, so it is pasted as text, while a plain number or size such as
// "-1.5 Mb" is pasted as it is. An empty list shows "The list is empty." and leaves the clipboard
// as it was. progress (may be null) counts the rows and is hidden at the end.
// Failures are logged (module "modGlobal", procedure "copyClipboardLvw") and
// leave the clipboard as it was.
void copyListToClipboard(QTreeView& list, QProgressBar* progress, UserMessages& messages);

// Opens a written workbook; true when the desktop accepted the request.
using WorkbookOpener = std::function<bool(const QString& path)>;

// Asks the desktop to open the file with its spreadsheet program. Without
// one (or without a desktop) it returns false and nothing else happens.
bool openWithSpreadsheetProgram(const QString& path);

// A file name for a new workbook, taken by creating it empty and exclusively
// (its writer then replaces it): <temp folder>/quarrion-mm-dd-yyyy-hh-nn-ss.xlsx,
// with "-2", "-3", ... before the extension when that name is taken.
QString newWorkbookPath();

struct WorkbookCopy {
    QString path;               // the file written; it stays for the user
    bool opened = false;        // what the opener answered
    std::int64_t rowsWritten = 0;
    std::int64_t listRows = 0;  // more than rowsWritten when the sheet was full
};

// Writes the list to a new workbook (newWorkbookPath) of one sheet: the
// title in row 1, merged over the columns; the headers in row 3; the rows
// from row 4; each column as wide as the list column (twips / 100, at most
// 40 characters). Number-like cells become numbers, the lists' date texts
// dates (shown as the list shows them), everything else text.
// Then hands the file to opener. A list longer than a sheet holds
// (kListSheetMaxDataRows) gets its first rows written and a message saying
// so. An empty list shows "The list is empty." and writes no file. progress
// (may be null) counts the rows and is hidden at the end. Failures are
// logged (module "modGlobal", procedure "printToExcel"), leave no file and
// return nullopt.
std::optional<WorkbookCopy> copyListToWorkbook(QTreeView& list, QProgressBar* progress, const std::string& title,
                                         UserMessages& messages,
                                         const WorkbookOpener& opener = openWithSpreadsheetProgram);

}  // namespace quarrion
