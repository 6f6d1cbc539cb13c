#pragma once
// Forgetting one entry of a scan that is gone from disk (moved to the
// trash): its rows go, and what the folders above it hold drops by it, so
// that every folder row stays the sum of the rows it holds and every stored
// total stays equal to the grouping of the rows below its folder.

#include "store/database.h"

#include <cstdint>
#include <string>

namespace quarrion {

// What the entry's rows held.
struct ForgottenEntry {
    bool hadRow = false;              // the entry had a row of its own
    std::int64_t size = 0;            // its size (a folder's: its recorded subtree)
    std::int64_t allocatedSize = 0;   // its disk usage; 0 when not recorded
    std::int64_t rowsDeleted = 0;     // its row and, for a folder, the rows below it
};

// Deletes the entry's row (entryPath is its complete path; a folder's ends
// in "/") and, for a folder, every row below it. Every folder row above it
// loses its size and allocatedSize; the stored totals of the folders above
// lose its files, and those of the folder and of every folder below it go.
// One transaction: when anything fails, nothing has changed. An entry
// without a row of its own still loses the rows below it, and nothing above
// changes.
ForgottenEntry forgetEntry(Database& db, const std::string& entryPath);

}  // namespace quarrion
