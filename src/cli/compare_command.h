#pragma once
// `quarrion compare OLD.db NEW.db [--folder PATH] -o OUT.csv|OUT.html|- [--json]`: the
// folders of two scans of one folder with their sizes before and after and
// the change, largest growth first (export/compare_report.h).
//
// - OLD and NEW are checked as `quarrion report` checks its database, opened
//   read-only and never changed. Each must hold a scan of one folder
//   (store/scan_comparison.h, scannedFolder), the same in both: two scans of
//   different folders are refused, naming both folders.
// - PATH (absolute; a trailing "/" may be left out) picks a folder at or
//   below the scans' folder, matched byte for byte as stored; it must be a
//   folder in at least one of the scans. Without it the scans' folder is
//   compared. Either way the folder itself is the report's first candidate
//   line, and every folder below it follows.
// - The format follows OUT's name: ".csv", or ".html" / ".htm" (any case);
//   "-" writes the CSV to standard output, and --json writes one JSON object
//   per folder and line (export/compare_report.h) whatever the name.
//   OUT is written under a temporary name and put in place only when
//   complete, so a failure never replaces an earlier OUT; OUT may not be
//   one of the scans.
// - Exit status 0 when written; 2 for a usage error (with the usage lines);
//   1 for any other failure, with one line on standard error.

#include "platform/program_folder.h"

#include <string>
#include <vector>

namespace quarrion {

// Runs the compare subcommand with the words after "compare"; returns the exit status.
int runCompareCommand(const std::vector<std::string>& args, const ProgramFolder& folder);

}  // namespace quarrion
