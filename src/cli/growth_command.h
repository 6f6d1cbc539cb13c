#pragma once
// `quarrion growth ROOT [--since DATE|Nd] [-n N] [--store URL] [--host H]
// [--json] [-o OUT]`: the folders at and below ROOT that changed most
// between two recorded scans that hold ROOT: the latest one that ended at or
// before DATE (a bare date takes the whole day in; Nd is N days before now;
// by default the scan before the latest) and the latest one. Largest growth
// first (then path in byte order), with the columns of `compare`: path,
// size before, after and the change, a folder only in the later scan marked
// new, one only in the earlier removed. -n N lists the first N (default
// 20; 0 for all). --json gives one object per folder with the keys path,
// before, after (null for the missing side) and change.

#include "platform/program_folder.h"

#include <string>
#include <vector>

namespace quarrion {

int runGrowthCommand(const std::vector<std::string>& args, const ProgramFolder& folder);

}  // namespace quarrion
