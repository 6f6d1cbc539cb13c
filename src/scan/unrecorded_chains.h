#pragma once
// UnrecordedChains: a walk's side of the folders that may lack their rows
// (store/unrecorded_folders.h). When the walk begins it reads the chains the
// file keeps and notes its own at once: until its end says otherwise, any
// folder at or below the walked one may be left without its row, so a walk
// killed part way leaves the file telling the truth. As the walk leaves a
// folder it tells which folders directly below it may hold rows without a
// row of their own. At the walk's end it writes where the walk did leave
// folders so (those a cancel left open, those that failed part way) and
// removes the chains whose folders all got their rows.
//
// The walk tells it of every folder entered and left, as it tells the row
// writer. Nothing here touches the database but beginWalk and endWalk.

#include "store/unrecorded_folders.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrion {

class UnrecordedChains {
public:
    // fresh: no rows lay at or below walkedFolder (the chains there are
    // moot). Database failures are raised.
    void beginWalk(Database& db, const std::string& walkedFolder, bool fresh);
    void enterFolder(const std::string& folderKey);
    // For the deepest folder entered, folderKey: false when any folder below
    // it may be without its row; otherwise adds to names the names (the part
    // after folderKey, ending in "/") of the folders directly below it that
    // may be, each a view that lives as long as this walk.
    bool foldersWithoutRowsBelow(const std::string& folderKey, std::vector<std::string_view>& names) const;
    // The deepest folder's visit ended; recorded: its row was stored or
    // kept (a root, which has none, counts as recorded).
    void leaveFolder(const std::string& folderKey, bool recorded);
    // The deepest folder's visit ended without its row, and those of the
    // open folders above it will too (a cancel gave them up).
    void leaveFolderUnrecorded(const std::string& folderKey);
    // Writes what the walk leaves, into the walk's transaction. Database
    // failures are raised; the walk's own chain then stays as it began.
    void endWalk();

private:
    // A level's chains are the bits of one word.
    static constexpr size_t kMostChains = 64;
    // Beyond this many folders failed part way, the walk's chain stays
    // whole (any folder below the walked one).
    static constexpr size_t kMostFoldersNoted = 16;
    // The folder a chain's path leads to: its deepest folder, or its top
    // folder when any below it may lack its row. A folder is on the way to
    // a chain when it is a prefix of that folder, or, for the latter kind,
    // that folder is a prefix of it.
    const std::string& chainEnd(const UnrecordedChain& chain) const {
        return chain.deepestFolder ? *chain.deepestFolder : chain.topFolder;
    }

    Database* db_ = nullptr;
    std::vector<UnrecordedChain> chains_;
    // Per open folder, the deepest last: the chains it is on the way to
    // (see chainEnd), one bit each.
    std::vector<std::uint64_t> along_;
    std::uint64_t deepestRecorded_ = 0;  // chains whose deepest folder got its row in this walk
    std::string walkedFolder_;
    std::int64_t ownChain_ = 0;  // 0: none (the file has no such table)
    std::vector<std::string> leftWithoutRows_;
    bool tooManyLeftWithoutRows_ = false;
    std::optional<std::string> deepestUnrecorded_;
};

}  // namespace quarrion
