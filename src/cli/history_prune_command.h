#pragma once
// `quarrion history-prune --keep N | --older-than DAYS [--store URL]`: thins
// the history store. --keep N keeps the newest N scans of every host's
// every folder; --older-than DAYS removes the scans that ended more than
// DAYS days ago (both together: whichever removes more). The oldest scans
// go; what the scans kept answer stays as it was. Says how many scans it
// removed on standard error (not under -q).

#include "platform/program_folder.h"

#include <string>
#include <vector>

namespace quarrion {

int runHistoryPruneCommand(const std::vector<std::string>& args, const ProgramFolder& folder);

}  // namespace quarrion
