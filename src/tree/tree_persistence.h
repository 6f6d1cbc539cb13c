#pragma once
// Saving the folder tree into the scan database and rebuilding it from there,
// so that an exported scan opens again with the same folders open and the
// same folder selected. The rows are those of store/saved_nodes.h: every
// node (placeholders included) in the tree's index order, parents first.

class QTreeWidget;

namespace quarrion {

class Database;
class FolderTree;

// saveTreeNodes: replaces the rows of `nodes` in db with the tree's nodes:
// key, text and tag (null when empty), expanded and selected (1 or 0), the
// parent's index and key (-1 and null for a top-level node). All or
// nothing: true when saved; on failure `nodes` keeps its former rows, the
// error is logged (modGlobal.tvwSaveNodes) and the result is false.
bool saveTreeNodes(QTreeWidget* tree, Database& db);

// loadTreeNodes: empties the tree and rebuilds it from the rows of `nodes`:
// the first top-level row becomes the root (bold, expanded); every other row,
// in ascending nodeIndex, becomes a child of the node with its parentKey,
// with its key, text and tag, expanded as saved. The saved selected node is
// selected and scrolled into view (its collapsed ancestors are opened as a
// click would). Icons are given as when the tree is first built: the root the
// application's picture, folder-like nodes their closed and open shell icons,
// placeholders none. Expanding nodes during the rebuild does not load
// folders from disk: the saved children are the children.
// Rows whose parent is not in the tree, further top-level rows and rows
// repeating a key already in the tree are left out.
// Returns true when a tree was rebuilt; false, with the tree unchanged, when
// `nodes` holds no top-level row or cannot be read (then logged as
// modGlobal.tvwLoadNodes).
bool loadTreeNodes(FolderTree* tree, Database& db);

}  // namespace quarrion
