#pragma once
// walkFolder: walks one folder and everything below it, depth
// first, and records every file and folder in `details` through the record
// writer of its scan (walk_control.h).
//
// Reader threads open, list and examine folders ahead of the walk (see
// folder_readers.h); the calling thread writes every row, in the order a
// one-thread depth-first walk of the same listings would, so the rows and
// their idx order do not depend on the number of readers.
//
// Per folder, in this order: the counters and the two status panels, the
// pulse, the cancel check, the skip of a folder already marked complete, the
// entries (each file's row; each subfolder walked in turn), the folder's own
// row with the sum of its children, the completion mark. After a cancel the
// folders being walked still get the rest of their files and their rows, but
// no subfolder is entered and no mark is set; this for a quarter of a second
// at most: past that the folders still open are left without the rest of
// their files and without their rows, as folders the walk never reached, so
// that a cancel ends the walk of a chain of any depth at once (each row of a
// deep folder holds its whole path). The rest of a cancelled walk's end, its
// last commit and the building of the indexes it left out, is over 0.8 s
// after the cancel at the latest (see ScanRowWriter::endBy).
//
// On Linux the walk
// - follows no symbolic link: a link is recorded as a file of its own size;
// - does not descend into pseudo file systems (proc, sysfs, ...): the mount
//   point gets a folder row of size 0; with the setting oneFileSystem on,
//   neither into a folder on another device than the walked folder's;
// - leaves out the entries the setting excludePatterns matches (no row, no
//   count), and the scan's own files (its database and the files beside it,
//   WalkOptions::ownFiles); the walked folder itself is walked whatever its name;
// - keeps its own stack instead of recursing, so folders tens of thousands
//   deep cost neither the call stack nor more descriptors than a fixed budget,
//   and opens every folder by its name in its parent, never by a long path;
// - skips an entry that vanishes while it is walked, and a folder deleted
//   while it is listed;
// - records a folder it cannot list with size 0 and marks it complete;
// - records apparent sizes (st_size) and names byte for byte;
// - records disk usage (st_blocks x 512) beside them, a folder's with its own
//   blocks; a file with several hard links counts its blocks at the first of
//   its paths the walk meets (0 at the others), its size at every path;
// - gives a folder row left unmarked by an earlier, cancelled walk the size
//   counted now (its other columns stay as first recorded).
// Any other error in a folder ends that folder's visit (no row, no mark), is
// logged under modProcessFiles/getSubFolderInformation and noted as a
// failure of the scan (ScanRecorder::noteFailure, shown when the scan ends),
// and the walk goes on with the parent's next entry.

#include "scan/folder_readers.h"
#include "scan/scan_row_writer.h"
#include "scan/scan_ui.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarrion {

class WalkControl;

// How a walk reads: the number of reader threads (default: a few, more when
// the walk waits for them; see FolderReaders::defaultReaderCounts), the
// descriptor budget (default: a quarter of the process's limit) and hooks
// for tests.
struct WalkOptions {
    std::optional<size_t> readers;  // exactly this many
    // How long committed rows may lag behind the walk (default: a second);
    // 0 commits at every folder.
    std::optional<std::int64_t> commitIntervalMs;
    std::optional<size_t> descriptorBudget;
    // False when nothing reads the rows until the walk has ended (the command
    // line): a walk into an empty table then builds the folder-children index
    // at its end too, instead of keeping it up for the views.
    bool rowsReadDuringWalk = true;
    // Files of the caller's own to leave out wherever the walk meets them
    // (a file a command is about to replace); the scan database and the
    // files beside it are always left out.
    std::vector<std::string> ownFiles;
    // How long after a cancel the folders being walked still get their rows
    // (default: a quarter of a second), and by when after it the walk's end
    // is over (default: 0.8 s; see ScanRowWriter::endBy).
    std::optional<std::int64_t> rowsAfterCancelMs;
    std::optional<std::int64_t> cancelEndMs;
    ReaderHooks hooks;
};

// Walks folderPath (with or without its trailing "/"). Rows are written in
// batched transactions, committed at least every second and at the end, so
// other connections to the file see the data as the walk goes. The walk
// counts in control's counters and stops when it is cancelled. Never throws;
// no thread it started outlives it.
void walkFolder(const std::string& folderPath, WalkControl& control, ScanUi& ui,
                const FolderAttributes& attributes = {}, const WalkOptions& options = {});

// True when the folder can be opened and read (an empty folder counts);
// false for a missing, unreadable or non-folder path.
bool folderIsReadable(const std::string& folder);

}  // namespace quarrion
