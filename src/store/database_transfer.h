#pragma once
// Moving a whole scan between the program's database and a file of the
// user's: the copy written by the export command and the load that replaces
// the program's records with a file's.
//
// Both leave the program's records and the user's files in a known state:
// a failed copy leaves the target as it was (no partial file beside it), and
// a failed load leaves `details` and `nodes` exactly as they were.

#include "platform/errors.h"
#include "store/database.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quarrion {

// The refusal of a file offered for loading; what() is the reason in words
// for the user ("it is not a scan database", ...).
class DatabaseLoadError : public AppError {
public:
    explicit DatabaseLoadError(const std::string& reason) : AppError(kErrDatabase, reason) {}
};

// Writes a complete copy of the database open in db to target, replacing a
// file there. The copy is taken through SQLite's online backup, so it is
// consistent while db stays open, into target, an output the user names
// (platform/output_file.h; "-" is a file of that name, a FIFO without a
// reader is refused): a file there is replaced by a new one flushed to disk
// first. It is readable by the user
// alone (0600), as it holds the names of every file scanned. A target that
// is db's own file is refused. Raises AppError (number
// from the failing call, description naming target) on any failure, having
// removed the new file: target then still holds what it held before (or
// nothing). db must not be inside a transaction of its own changes that
// are meant to be left out.
void copyDatabaseTo(Database& db, const std::string& target);

// Replaces every row of `details` and `nodes` in db with those of the scan
// database file at path, in one transaction. The file is attached as `src`
// (its name a bound parameter), checked, copied with explicit column lists
// (`folder` is computed from parentFolder and never copied; idx is kept, so
// the recorded order is kept), and detached again. Nothing is written to
// the file (SQLite would only roll back a write that another program left
// unfinished in it, as any opener does).
//
// Raises DatabaseLoadError, with db's tables unchanged and nothing left
// attached, when the file does not exist, is a folder or no regular file, is
// the file db has open, is no SQLite database, is damaged or cut short, lacks
// the table `details` or `nodes` or one of their columns (extra columns are
// ignored), or holds rows the program's tables refuse (a second row for one
// drive and fullPath, a null isFolder, ...), and when db is inside a
// transaction (a scan is writing).
//
// The stored folder totals come along when the file has them, disk-usage
// sums included; otherwise
// they are worked out from the loaded rows, calling progress(files done,
// files in all) as that goes. So do the folders that may lack their rows
// (store/unrecorded_folders.h); a file without them leaves any folder so.
using LoadProgress = std::function<void(std::int64_t, std::int64_t)>;
void loadScanDatabaseFile(Database& db, const std::string& path, const LoadProgress& progress = {});

}  // namespace quarrion
