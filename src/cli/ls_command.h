#pragma once
// `quarrion ls --db FILE [FOLDER]` and `quarrion ls PATH`: a folder's
// entries in the terminal, largest first.
//
// - With --db, FOLDER (default: the scanned folder; a relative FOLDER is
//   taken inside the scanned folder) is read from the scan database FILE,
//   checked and opened read-only as `quarrion report` does it. Without --db,
//   PATH is scanned as `quarrion scan` scans it (without owners; -x,
//   --cross-file-systems, --exclude and --no-exclude as there) into a
//   private temporary database in $TMPDIR (default /tmp), which is removed
//   whatever happens (also on a signal).
// - Each line: the size (as `du -h`, or in bytes with --bytes), the share of
//   the folder above it in percent, a bar of that share (block characters
//   in a UTF-8 locale, "#" in others), the number of entries at any depth
//   below a folder, and the name; names are shown as the views show them,
//   invalid bytes as U+FFFD and control characters as "?". The first line
//   is the folder itself; a last line sums the entries left out.
// - -n N keeps the N largest entries of each folder (0: all; default: as
//   many as fit the terminal's height, or 20 when standard output is no
//   terminal); -d N lists N levels below the folder, each indented under its
//   folder (default 1); --files lists the N largest files at any depth below
//   it with their paths inside it; --disk-usage orders and shows disk usage
//   (a file that lacks it is listed by apparent size with a note).
// - --json writes one object per entry and line: {"path", "size",
//   "allocatedSize", "isFolder", "entries"} (allocatedSize null where the
//   file lacks it, entries null for a file); paths are valid UTF-8 as above.
// - -o OUT writes OUT instead (platform/output_file.h; "-" is standard
//   output, the default).
// - Exit status 0; 2 for a usage error; 1 for any other failure with one
//   line, and also when the scan of PATH could not read everything (the
//   listing is still written); 128 + N when ended by signal N.

#include "platform/program_folder.h"

#include <string>
#include <vector>

namespace quarrion {

int runLsCommand(const std::vector<std::string>& args, const ProgramFolder& folder);

}  // namespace quarrion
