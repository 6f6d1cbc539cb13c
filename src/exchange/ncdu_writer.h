#pragma once
// Writes a scan database's `details` in ncdu's JSON export format (format 1.2,
// what `ncdu -o` writes), so that `ncdu -f` browses the scan.
//
// The top folder is the one folder every row lies below: the scanned folder
// when the database holds one scan, else the folder the scans share when they
// all lie directly in it (as scans of a drive's folders do). The tree is
// streamed from the store, each folder's entries in the order they were
// written, a page at a time: memory holds a page per folder being written,
// so it grows with the depth of the tree only.
//
// Each folder's info gives its own apparent size (asize: ownSize) and disk
// usage (dsize: its allocatedSize less its entries'), each file's its size
// (asize) and its allocatedSize (dsize); ncdu adds them up itself. A file
// with several hard links gives ino, nlink and hlnkc, and its blocks as dsize
// at every path (the path met first holds them in the database), so ncdu
// counts them once as it does for its own scans; a link or special file gives
// notreg; a folder gives dev where its device differs from its parent's (and
// at the top); every entry its mtime. A database without a column (an older
// file) gives none of what the column holds. A folder without its completion
// mark (its walk did not end) carries read_error, which ncdu shows as a
// folder not read whole. Names are written as the bytes they are, with
// JSON's escapes for quotes, backslashes and control bytes (0x7f among them,
// which ncdu refuses raw).

#include "store/database.h"

#include <functional>
#include <string_view>

namespace quarrion {

// True when db's details records what ncdu needs beyond the sizes (hard
// links, folders' own sizes, devices, entry kinds); a file from before those
// columns does not, and its export lacks them.
bool recordsNcduIdentity(Database& db);

// Receives the document in pieces, in order.
using NcduOutput = std::function<void(std::string_view)>;

// Writes the whole document. Raises AppError when the database holds no rows
// or scans of folders that lie apart, DatabaseError when it cannot be read,
// and whatever output raises.
void writeNcduExport(Database& db, const NcduOutput& output);

}  // namespace quarrion
