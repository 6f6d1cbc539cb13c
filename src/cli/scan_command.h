#pragma once
// `quarrion scan PATH [--db FILE] [--owners | --no-owners] [-x | --one-file-system]
// [--exclude PATTERN]...`: the window's
// scan, run from the command line into a database file of the template's
// layout.
//
// - PATH is made absolute and canonical (symbolic links in it resolved);
//   it must be a folder.
// - The database goes to FILE, by default "mm-dd-yyyy-hh-nn-ss.db" (local
//   time) in the current folder. It is written under a temporary name beside
//   the target and renamed over it only when the scan succeeded, so a failed
//   or interrupted run never leaves a half-written file under the target name.
// - Owners are looked up unless --no-owners is given (--owners is the
//   default, as the window's setting is; settings.ini is not read for it).
// - The walk stays on PATH's file system when -x (--one-file-system) is
//   given or the setting oneFileSystem of settings.ini is on; it leaves out
//   the entries matched by the setting excludePatterns and by each --exclude
//   PATTERN (see exclude_patterns.h).
// - The `nodes` table gets the tree "My Computer" (key ROOT, expanded) with
//   PATH as its selected child (key PATH + "/", with a placeholder child), so
//   the window's database load opens the result.
// - Progress (entries, speed, current folder) goes to standard error while it
//   is a terminal; the last line on standard output is "Finished in ...".
// - Exit status 0 on success; 2 for a usage error (with the usage lines);
//   1 for any other failure (missing template, missing PATH, unwritable
//   database, an error during the walk, an interrupt) with a one-line
//   message "quarrion: ..." on standard error.

#include "platform/program_folder.h"

#include <string>
#include <vector>

namespace quarrion {

// Runs the scan subcommand with the words after "scan"; returns the exit status.
int runScanCommand(const std::vector<std::string>& args, const ProgramFolder& folder);

}  // namespace quarrion
