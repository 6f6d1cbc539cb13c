#pragma once
// WalkTotals: keeps the stored per-folder totals by extension and by owner
// (see store/folder_totals.h) true while a walk writes rows. The walker tells
// it where a walk begins and ends, when a folder's visit starts and ends, and
// each file row it stored.
//
// A fresh walk (no rows at or below its folder before) adds up each folder's
// files in memory and folds a finished folder into its parent's, so storing a
// folder's totals reads nothing back. A careful walk (rows kept from earlier
// walks count too) drops a folder's stored totals when its visit starts and
// works them out from the database when it ends, taking the folders it walked
// below as their own visits found them (and, when the walk reads each
// folder's kept rows as it enters it, the folder's own files as added up in
// memory). Either way the folders above the walk's folder lose their stored
// totals at the start (rows are about to be added below them) and get them
// worked out again at the end.
//
// Database failures are raised to the caller; the stack of folders stays
// balanced whatever is raised.

#include "store/folder_totals.h"

#include <string>
#include <string_view>
#include <vector>

namespace quarrion {

class WalkTotals {
public:
    explicit WalkTotals(Database& db);

    void beginWalk(const std::string& folderKey, bool careful);
    void enterFolder(const std::string& folderKey);
    // A file row stored below the deepest folder entered.
    void addFile(std::string_view extension, std::string_view owner, std::int64_t size, std::int64_t allocatedSize);
    // The deepest folder's visit ended (however it ended: its stored file
    // rows count for the folders above it all the same). otherFoldersBelow,
    // from a careful walk that counts own files in memory: the names of
    // every folder directly below it that may hold rows and that the walk
    // may not have walked (see StoredTotals::combined); none: they are
    // searched for.
    void leaveFolder(const std::string& folderKey, const std::vector<std::string_view>* otherFoldersBelow = nullptr);
    // The deepest folder's visit ended and neither it nor the folders above
    // it in the walk get totals stored (a cancelled walk gave them up): a
    // careful walk removed its stored totals when it entered it; a fresh
    // walk stored none.
    void leaveFolderUnrecorded() {
        if (depth_ > 0) --depth_;
    }
    // A careful walk that reads the rows kept directly in each folder as it
    // enters it (see scan_row_writer.h): it hands over the kept file rows
    // (addKeptFile) and each folder's own files are added up in memory,
    // not read back when its visit ends. Call after beginWalk.
    void countOwnFilesInMemory() { ownFilesInMemory_ = careful_; }
    // A file row kept directly in the deepest folder entered, under
    // countOwnFilesInMemory.
    void addKeptFile(std::string_view extension, std::string_view owner, std::int64_t size, std::int64_t allocatedSize);
    void endWalk();
    // From now on nothing is written (the disk under the database failed);
    // the folders keep being counted so the calls stay balanced.
    void stopWriting() { writing_ = false; }

private:
    StoredTotals stored_;
    bool careful_ = false;
    bool ownFilesInMemory_ = false;
    bool writing_ = true;
    // The open folders' totals, the deepest at depth_ - 1; those further
    // on are kept for their room and cleared when a folder takes them.
    std::vector<FolderTotals> open_;
    // A careful walk's open folders: what it found of the folders it walked
    // directly below each (none for a fresh walk).
    std::vector<StoredTotals::WalkedFolders> walked_;
    size_t depth_ = 0;
    std::vector<std::string> restoreAbove_;  // nearest first
};

}  // namespace quarrion
