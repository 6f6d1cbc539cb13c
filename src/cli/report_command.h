#pragma once
// `quarrion report html|csv|xml|xlsx --db FILE [--detailed]
// [--owners | --no-owners] [--disk-usage] -o OUT`: the size report of the export commands,
// written from a scan database file without opening it in the window.
//
// - FILE is checked as the window's database load checks it (a regular
//   file, never opened when it is a named pipe or a device; an SQLite
//   header; a details table with the columns a report reads), then opened
//   read-only and never changed. A file that fails gives one line saying
//   what is wrong: "quarrion: cannot read FILE: it is a folder".
// - Without --detailed the report is the summary (folders only); XML is
//   always the summary. CSV uses the qualifier " and the delimiter ",".
// - The HTML report's Owner column and the XML report's owner elements
//   follow the setting getOwnerInfo of settings.ini in the home folder (on
//   when there is none), unless --owners or --no-owners says otherwise.
// - --disk-usage reports disk usage in place of apparent sizes (XML: an
//   allocatedSize element beside them), as "Show Disk Usage" does in the
//   window. A file that holds no disk usage (written before it was recorded)
//   is reported in apparent sizes, with a line on standard error saying so.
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
