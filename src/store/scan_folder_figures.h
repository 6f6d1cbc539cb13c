#pragma once
// The figures a history store records of a scan: read from the scan
// database once the walk has ended.

#include "store/database.h"
#include "store/history_store.h"

#include <string>
#include <vector>

namespace quarrion {

struct ScanFolderFigures {
    std::vector<FolderFigures> folders;  // folderKey and every folder below it, in no set order
    std::int64_t entries = 0;            // rows below folderKey (files and folders)
    bool diskUsage = false;              // every folder row carries its allocatedSize
};

// The figures of folderKey (ending in "/") and of every folder below it in
// the scan database db: size and allocatedSize from the folder rows (a root,
// which has no row, gets the sums of the rows directly in it), files from
// counting the rows under each folder. Reads the two indexes on
// parentFolder only, so it visits no table row. Raises DatabaseError.
ScanFolderFigures readScanFolderFigures(Database& db, const std::string& folderKey);

}  // namespace quarrion
