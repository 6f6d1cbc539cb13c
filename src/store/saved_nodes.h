#pragma once
// The saved folder tree: the rows of table `nodes`, one per tree node.
//
// Layout of a row: nodeIndex is the node's 1-based position in a walk of
// the tree with parents before children; parentIndex is the parent's
// nodeIndex, -1 for a top-level node; parentKey is the parent's key, null for
// a top-level node. Empty keys, texts and tags are stored as null and read
// back as empty text. Keys are path bytes, kept exactly.

#include "store/database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarrion {

inline constexpr std::int64_t kTopLevelParentIndex = -1;

struct SavedNode {
    std::int64_t nodeIndex = 0;
    std::string nodeKey;
    bool expanded = false;
    bool selected = false;
    std::int64_t parentIndex = kTopLevelParentIndex;
    std::string nodeText;
    std::string nodeTag;
    std::string parentKey;  // empty for a top-level node (stored as null)
};

// Replaces every row of `nodes` with rows, in one transaction: on failure the
// table keeps its former rows and the DatabaseError is raised. A row whose
// parentIndex is -1 gets a null parentKey whatever its parentKey holds.
void writeSavedNodes(Database& db, const std::vector<SavedNode>& rows);

// Replaces `nodes` with the tree of a scan of one folder: "My Computer" (key
// ROOT, expanded) with folder as its selected child (key folder + "/", text
// folder), which has a placeholder child so it shows an expand button. The
// window's database load opens such a file at that folder.
void writeScannedFolderNodes(Database& db, const std::string& folder);

// Every row of `nodes`: first the top-level rows (parentIndex -1), then the
// others, each group in ascending nodeIndex, so a parent saved before its
// children comes before them. Nulls read as empty text and 0. Raises
// DatabaseError when the table cannot be read.
std::vector<SavedNode> readSavedNodes(Database& db);

}  // namespace quarrion
