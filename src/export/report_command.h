#pragma once
// `quarrion report html|csv|xml|xlsx --db FILE [--detailed] -o OUT`: the size
// report of the export commands, written from a scan database file without
// opening it in the window.
//
// - FILE is opened read-only and never changed; it must hold a details table
//   of the scan layout, else "quarrion: FILE is not a Quarrion scan database".
// - Without --detailed the report is the summary (folders only); XML is
//   always the summary. CSV uses the qualifier " and the delimiter ",". The
//   HTML and XML reports carry owners (the owner setting's default).
// - OUT is written under a temporary name and put in place only when the
//   report is complete, so a failure never replaces an earlier OUT.
// - Exit status 0 when written; 2 for a usage error (with the usage lines);
//   1 for any other failure, with one line on standard error (an empty
//   database gives "quarrion: No data to export.").

#include "platform/program_folder.h"

#include <string>
#include <vector>

namespace quarrion {

// Runs the report subcommand with the words after "report"; returns the exit status.
int runReportCommand(const std::vector<std::string>& args, const ProgramFolder& folder);

}  // namespace quarrion
