#pragma once
// linkHolders: for each file row that holds the blocks of a file with several
// hard links (its other paths store 0), the file's device and inode. A walk
// that keeps rows of an earlier one starts from the holders below its folder,
// so that a path of such a file met only now stores 0 as well. An entry counts
// only while its path has a row with blocks: a removed row leaves none behind
// (removals drop the entries of the rows they delete).

#include "store/database.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarrion {

// Creates the table in a file written before it existed.
void ensureLinkHoldersTable(Database& db);

struct LinkedFile {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};
// The files whose blocks a row at or below folderKey (ending in "/") holds.
std::vector<LinkedFile> linkHoldersBelow(Database& db, const std::string& folderKey);

// Drops the entries whose path no longer has a row.
void dropLinkHoldersWithoutRows(Database& db);

// Writes the entries of a walk, one statement prepared on first use.
class LinkHolderWriter {
public:
    explicit LinkHolderWriter(Database& db) : db_(db) {}
    // The row at path (complete, no trailing "/") holds the file's blocks.
    void record(std::string_view path, const LinkedFile& file);

private:
    Database& db_;
    std::unique_ptr<Statement> insert_;
};

}  // namespace quarrion
