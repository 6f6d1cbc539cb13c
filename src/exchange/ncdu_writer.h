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
// Each folder's info gives its own disk usage (dsize: its allocatedSize less
// its entries'), each file's its size (asize) and its allocatedSize (dsize);
// ncdu adds them up itself. A database without allocatedSize (an older file)
// gives no dsize. A folder without its completion mark (its walk did not end)
// carries read_error, which ncdu shows as a folder not read whole. Names are
// written as the bytes they are, with JSON's escapes for quotes, backslashes
// and control bytes. Hard links cannot be told apart again: a later path of
// a linked file stores no disk usage, so ncdu's totals come out the same.

#include "store/database.h"

#include <functional>
#include <string_view>

namespace quarrion {

// Receives the document in pieces, in order.
using NcduOutput = std::function<void(std::string_view)>;

// Writes the whole document. Raises AppError when the database holds no rows
// or scans of folders that lie apart, DatabaseError when it cannot be read,
// and whatever output raises.
void writeNcduExport(Database& db, const NcduOutput& output);

}  // namespace quarrion
