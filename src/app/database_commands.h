#pragma once
// The File menu's database commands: export the whole scan (records and
// folder tree) to a file the user picks, and load such a file back.
//
// The files are SQLite scan databases of the template's layout, offered
// under the filter "Quarrion Scan Database (*.db)" (and "All Files (*.*)");
// files written by `quarrion scan` load the same way. A failure the commands
// do not handle themselves reaches the menu's command boundary (logged as
// frmMain.cp_Click).

namespace quarrion {

struct CommandContext;

// The dialogs of these commands are the context's commandHooks
// chooseOpenFile and chooseSaveFile; where they start, its dialogStarts.

// File > Export Data > "&Access Database..." (key ExportMDB): the save dialog with the current local time as file
// name ("mm-dd-yyyy-hh-nn-ss.db"); nothing more when cancelled or when an
// existing file is not to be overwritten ("Overwrite existing file?"). Then, with the wait cursor, saves the tree
// into `nodes` and writes a copy of the whole scan database to the chosen
// path through a new file renamed into place. A failed copy shows
// "Error <number> exporting the scan database: <reason>.  Please try again."
// and leaves no partial file (a file that was at the path stays as it was).
// The scan database stays open throughout. Refused with a message while a
// scan runs.
void exportDatabaseCommand(const CommandContext& window);

// File > "&Load from Access Database..." (key LoadMDB): open dialog (starting at the file loaded last); nothing more when
// cancelled. Then, with the wait cursor, replaces `details` and `nodes` with
// the chosen file's in one transaction and rebuilds the tree from `nodes`
// (the start-up tree when the file saved none). A file that cannot be
// loaded (missing, no scan database, damaged, tables or columns missing)
// shows "Could not load <path>: <reason>.  The current scan records are
// kept." and changes neither the records nor the tree. After a load the
// lists are emptied and the chart is not rebuilt: they follow when a folder
// is selected or a tab shown. Refused with a message while a scan runs.
void loadDatabaseCommand(const CommandContext& window);

// "Compare with Saved Scan...": open dialog (starting at the file loaded or
// compared last); nothing more when cancelled. The chosen scan database must
// hold a scan of the folder the current records hold (scannedFolder);
// otherwise "Could not compare with <path>: <reason>." (e.g. "it is a scan
// of /x/, not of /y/") and the views stay as they were. Then the files list
// shows its Before and Change columns and the chart's tip the change, until
// another database is loaded. Current records of no single folder give
// "Nothing to compare: the current records are no scan of one folder
// (<reason>)." Refused with a message while a scan runs.
void compareWithSavedScanCommand(const CommandContext& window);

// File > "&Import ncdu Scan..." (key ImportNcdu): open dialog for a file written by `ncdu -o` (filter "ncdu
// Export (*.json)", starting at the file imported last); nothing more when
// cancelled. Then, with the wait cursor, turns it into a scan database (see
// exchange/ncdu_import.h) and loads that exactly as loadDatabaseCommand loads a file: the
// records, the tree with the scanned folder selected, the lists emptied. A
// file that is not in ncdu's format shows "Could not import <path>: line L,
// column C: <reason>.  The current scan records are kept." and changes
// nothing. Refused with a message while a scan runs.
void importNcduCommand(const CommandContext& window);

}  // namespace quarrion
