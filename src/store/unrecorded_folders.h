#pragma once
// unrecordedFolders: where `details` may hold rows below a folder that has no
// row of its own. A walk that ends early (cancelled, killed, its disk full)
// leaves the folders it still had open without their rows, and one that
// fails to read a folder part way leaves that folder without one, while the
// rows of what they finished stay. Each entry names a chain of such folders:
// those from topFolder down to deepestFolder (each a prefix of deepestFolder);
// without deepestFolder, any folder at or below topFolder.
//
// Invariant: every folder (a drive or share root aside) that has rows below
// it and no row of its own lies on an entry's chain. Every walk keeps it (see
// scan/unrecorded_chains.h); removals take a folder's row only with every
// row below it. A file written before the table has none, and nothing can be
// said of its folders.

#include "store/database.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarrion {

struct UnrecordedChain {
    std::int64_t id = 0;
    std::string topFolder;
    std::optional<std::string> deepestFolder;  // nothing: any folder at or below topFolder
};

// The entries, the first `most` added at most; nothing when the file has no
// such table.
std::optional<std::vector<UnrecordedChain>> readUnrecordedChains(Database& db, size_t most = SIZE_MAX);
// Adds an entry (the table must exist) and gives its id.
std::int64_t addUnrecordedChain(Database& db, const std::string& topFolder,
                                const std::optional<std::string>& deepestFolder);
void removeUnrecordedChain(Database& db, std::int64_t id);
// Removes the entries whose topFolder is at or below folderKey (none of its
// rows are left).
void removeUnrecordedChainsAtOrBelow(Database& db, const std::string& folderKey);

// The table's name and columns, for a load that carries the entries along.
inline constexpr const char* kUnrecordedFoldersTable = "unrecordedFolders";
const std::vector<std::string>& unrecordedFoldersColumns();

// After `details` was replaced by rows of unknown history (a load): nothing
// is known, so any folder may be without its row. Does nothing in a file
// without the table.
void markEveryFolderPossiblyUnrecorded(Database& db);

}  // namespace quarrion
