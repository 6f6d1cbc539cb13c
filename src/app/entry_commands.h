#pragma once
// The list context menu's commands on one entry (a row that is a file or a
// folder): show the folder that holds it, and free its space by moving it
// to the trash. A failure they do not handle themselves reaches the
// menu's command boundary (logged as frmMain.cPLvw_Click).

#include <optional>
#include <string>

namespace quarrion {

struct CommandContext;

// Asks the desktop to open the folder holding the entry (entryPath: its
// complete path; a folder's ends in "/") as a file URL, which the desktop
// hands to its file manager. When the desktop has no program for it, the
// status bar says so.
void openContainingFolderCommand(const CommandContext& window, const std::string& entryPath);

// Moves the entry to the trash (desktop_trash.h), never deleting it. Refused
// with a message while a scan runs. Asks first, naming the entry and its
// size (size: bytes as the list shows them; nothing when unknown); No does
// nothing. A move that fails says why in an error box and changes nothing.
// After a move the entry's rows go from the scan database and the folders
// above it shrink by it (store/entry_removal.h), a folder's node leaves the
// tree, the move is written to the error log as an event line, and every
// view reads the database afresh (so entryPath is a copy: a list's row
// would go with it).
void moveToTrashCommand(const CommandContext& window, std::string entryPath, std::optional<double> size);

}  // namespace quarrion
