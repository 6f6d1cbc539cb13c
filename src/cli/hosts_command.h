#pragma once
// `quarrion hosts [--store URL] [--host H] [--json] [-o OUT]`: the hosts and
// the folders scanned on each that the history store holds, with the number
// of recorded scans and the time the newest one ended, by host then folder;
// --host H lists that host's alone. --json gives one object per folder with
// the keys host, folder, scans and lastScan (ISO 8601).

#include "platform/program_folder.h"

#include <string>
#include <vector>

namespace quarrion {

int runHostsCommand(const std::vector<std::string>& args, const ProgramFolder& folder);

}  // namespace quarrion
