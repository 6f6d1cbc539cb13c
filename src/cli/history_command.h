#pragma once
// `quarrion history PATH [--store URL] [--host H] [--json] [-o OUT]`: one
// line per recorded scan that holds PATH, oldest first: its time, PATH's
// size, disk usage and the change of size since the scan before. With
// --json one object per line with the keys time (ISO 8601, local time with
// its offset), size, allocatedSize (null when the scan recorded no disk
// usage), change (null for the first) and, for a scan where PATH was not
// there, size null. No recorded scan of PATH is a failure with a message
// that says how to record one.

#include "platform/program_folder.h"

#include <string>
#include <vector>

namespace quarrion {

int runHistoryCommand(const std::vector<std::string>& args, const ProgramFolder& folder);

}  // namespace quarrion
