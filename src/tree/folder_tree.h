#pragma once
// The folder tree: "My Computer", its drives and network shares, and folders
// loaded one level at a time as nodes are expanded.
//
// Node data (keys, tags, roles): tree/node_data.h.
//
// Every function here handles its own failures: it logs them with logError
// (module "modGlobal", "modDriveEnum" or "frmMain" and its own name) and
// leaves what it added so far in place.

#include "platform/drives.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "settings/ini_file.h"
#include "tree/child_folder_reader.h"
#include "tree/node_data.h"

#include <QString>
#include <QTimer>
#include <QTreeWidget>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QTreeWidgetItem;

namespace quarrion {

class IconStore;
class NodeKeyIndex;

// The folder tree control. It owns what the functions below keep beside its
// nodes: the index from keys to nodes, the store of the nodes' images and the
// reader that lists child folders on threads of its own.
class FolderTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit FolderTree(QWidget* parent = nullptr);
    ~FolderTree() override;

    // The index behind findNode; every insertion and removal of our own goes
    // through it (tree/node_index.h).
    NodeKeyIndex& keyIndex() { return *index_; }
    // The images of the tree's nodes.
    IconStore& icons() { return *icons_; }
    // Lists child folders on its own threads (loadChildFoldersLater).
    ChildFolderReader& childFolderReader() { return *reader_; }

    // What follows the loading of a node's child folders, with the node.
    using Loaded = std::function<void(QTreeWidgetItem* node)>;
    struct LoadOptions {
        // Also find out, on the reader's threads, whether the folder is there
        // and can be listed and entered, told by folderAccessChecked.
        bool checkAccess = false;
        // When the node is collapsed before its listing is handled, this
        // request is dropped: then does not run, dropped runs at the collapse.
        Loaded dropped;
    };
    // Lists node's folder on the reader's threads and, once the listing is
    // back, adds a node for each child folder not in the tree yet, in name
    // order, each with its placeholder, in steps of at most 50 ms between
    // which the window's events run; then runs then with the node and emits
    // childFoldersLoaded. A node gone meanwhile (found by its key) gets
    // nothing and then does not run; so does one whose every request was
    // dropped. A failed listing is logged (modGlobal.getChildFoldersAPI) and
    // then runs all the same. Nodes whose key is no absolute folder path
    // ("ROOT") get nothing. Requests for one folder asked before its listing
    // is back share that listing; a folder that does not answer holds up
    // only its own requests.
    void loadChildFoldersLater(QTreeWidgetItem* node, Loaded then, LoadOptions options);
    void loadChildFoldersLater(QTreeWidgetItem* node, Loaded then = {}) {
        loadChildFoldersLater(node, std::move(then), LoadOptions{});
    }
    // Runs work on the reader's threads (ChildFolderReader::run) and what it
    // returns on the tree's thread, unless the tree is gone by then. work
    // hands its failures over to what it returns; one that escapes it is
    // logged there (modGlobal.runLater).
    void runLater(ChildFolderReader::Work work);
    // Reveals (revealFolderNodeLater) are numbered: starting one, or
    // cancelReveals, stops every older one at its next level.
    std::uint64_t startReveal() { return ++reveals_; }
    void cancelReveals() { ++reveals_; }
    bool revealIsCurrent(std::uint64_t reveal) const { return reveal == reveals_; }
    // True while a listing or check asked for by loadChildFoldersLater, or
    // work given to runLater, is not handled yet.
    bool loading() const {
        return !requested_.empty() || !arrivals_.empty() || !accessAsked_.empty() || workInHand_ > 0;
    }

    // Where a folder that is not on disk (one of a loaded scan made on
    // another machine) gets its child folders, in both ways of loading them:
    // the complete paths of at most limit of the folders recorded directly
    // below folderKey, in name order. Unset: such a folder has none.
    using RecordedFolders = std::function<std::vector<std::string>(const std::string& folderKey, std::size_t limit)>;
    void setRecordedFolders(RecordedFolders source) { recordedFolders_ = std::move(source); }
    std::vector<std::string> recordedFolders(const std::string& folderKey, std::size_t limit) const {
        return recordedFolders_ ? recordedFolders_(folderKey, limit) : std::vector<std::string>();
    }

signals:
    // A listing asked for by loadChildFoldersLater has been handled.
    void childFoldersLoaded(const QByteArray& folderKey);
    // The check asked for by loadChildFoldersLater: whether the folder is
    // there (folderExists), can be listed (folderIsReadable) and entered
    // (canEnterFolder).
    void folderAccessChecked(const QByteArray& folderKey, bool onDisk, bool listable, bool enterable);

private:
    // One loadChildFoldersLater call waiting for its listing to be handled.
    struct Request {
        Loaded then;
        Loaded dropped;  // set for one that a collapse drops
    };
    // A listing back from the reader, whose nodes are being added.
    struct Arrival {
        std::string key;
        std::vector<std::string> folders;
        std::size_t next = 0;  // the first folder not added yet
        std::vector<Request> requests;
    };
    void listed(const std::string& key, std::vector<std::string> folders, bool onDisk, std::exception_ptr failure);
    void addListedNodes();
    void dropOnCollapse(QTreeWidgetItem* node);

    std::unique_ptr<NodeKeyIndex> index_;
    std::unique_ptr<IconStore> icons_;
    ChildFolderReader* reader_;  // a child of the tree
    std::map<std::string, std::vector<Request>> requested_;  // by folder key, until its listing is back
    std::deque<Arrival> arrivals_;
    std::set<std::string> accessAsked_;  // folder keys whose check is not back
    int workInHand_ = 0;  // runLater's work not handled yet
    std::uint64_t reveals_ = 0;  // the number of the latest reveal
    QTimer addStep_;
    RecordedFolders recordedFolders_;
};

// ---- node data -------------------------------------------------------------

// The node's 1-based position in a walk of the whole tree in index order
// (parents before children); the root "My Computer" is 1. 0 for nullptr or
// a node of another tree. Walks the tree: O(nodes).
int nodeIndex(QTreeWidget* tree, const QTreeWidgetItem* node);

// ---- building the top of the tree -----------------------------------------

// Adds the drives and network shares of this machine (as buildTreeTop does)
// that the tree's root lacks, with their icons, and expand marks to the
// root's children that have none of their own (as addPlaceholders): after a
// saved tree was loaded, this machine's drives stay in the tree. The drives
// are listed and every folder looked at on the reader's threads
// (FolderTree::runLater, with the reader's access check), so a drive or share
// that does not answer holds up only its own thread; the nodes follow when
// all are back. Failures are logged as modDriveEnum.enumerateLocalDrives.
void addMachineNodes(FolderTree* tree, const IniFile& settings, const MountSources& sources = {});

// Builds the top of the tree once at start-up: the root "My Computer" (key
// "ROOT", bold, expanded, the application's picture) at once, then, by
// addMachineNodes, one node per drive ("/home/ (Hard Drive)"), then, when the
// setting startup/dontUseNetwork is exactly "0" (its default), one node per
// network share ("/mnt/nas/ (//nas/share)", ordered by local name without
// regard to letter case), their icons (a drive's, a share's, or a folder's
// for one not on disk) and expand marks. Failures of the root are logged as
// frmMain.initializeTreeView.
void buildTreeTop(FolderTree* tree, const IniFile& settings, const MountSources& sources = {});

// ---- finding, adding and selecting nodes ----------------------------------

// The node whose key equals key byte for byte, or nullptr. Uses the tree's
// keyIndex, so lookups cost O(1) even in trees of 100,000s of nodes; any
// change to the tree made elsewhere is noticed and the index is rebuilt on
// the next lookup.
QTreeWidgetItem* findNode(FolderTree* tree, const std::string& key);

// Adds a folder node below parent: key = path with "/" appended unless it
// ends in one, the given text (the path's last folder name when text is
// empty), closed and open folder icons. Returns the new node; nullptr when
// the key is already in the tree (nothing changes) or on failure
// (modGlobal.addNode). parent must be a node of tree.
QTreeWidgetItem* addNode(FolderTree* tree, QTreeWidgetItem* parent, const std::string& path,
                         const QString& text = QString());

// Selects node (the previous selection is cleared), makes it the current
// item, expands its collapsed ancestors and scrolls it into view (an
// ancestor's first expansion loads its folders later, see
// expandFolderNode). Returns the selected node; nullptr (selection
// unchanged) when node is nullptr, or on failure (modGlobal.tvwSelectNode).
QTreeWidgetItem* selectTreeNode(FolderTree* tree, QTreeWidgetItem* node);
// selectTreeNode for the node of a folder path ("/" appended unless present);
// returns it, or nullptr (selection unchanged) when it is not in the tree.
QTreeWidgetItem* selectTreeNode(FolderTree* tree, const std::string& path);

// Finds the node of a folder below a folder-like node already in the tree (a
// drive, a share, a loaded folder) and runs then with it: from the deepest
// such node whose key leads folderKey, each level down to the folder has its
// child folders loaded as its expansion loads them (expandFolderNode, on the
// reader's threads: the walk goes on with each answer) and the next level is
// found there; a level the listing does not show (made since, or reached
// through a link) gets a node of its own below its parent. folderKey ends in
// "/". then gets the folder's node (the one there already when it was in the
// tree), or nullptr when no folder-like node holds it, when the key has
// empty, "." or ".." parts, or on failure (modGlobal.revealFolderNode); it
// runs at once when no level is to be loaded. reveal is the number
// FolderTree::startReveal gave: once a newer reveal starts or cancelReveals
// runs, this one stops at its next level and then does not run.
void revealFolderNodeLater(FolderTree* tree, const std::string& folderKey, std::uint64_t reveal,
                           std::function<void(QTreeWidgetItem* node)> then);

// ---- lazy expansion ----------------------------------------------------------

// Gives folders an expand mark: when node has no children, node itself is
// the candidate (only when includeSelf); otherwise each child without
// children of its own is. A candidate whose key names an existing folder,
// or a folder not on disk with recorded child folders (recordedFolders),
// gets a placeholder child and is collapsed. Failures: modGlobal.getDummyFolders.
void addPlaceholders(FolderTree* tree, QTreeWidgetItem* node, bool includeSelf);
// The same with what is on disk told by onDisk (looked at elsewhere) instead
// of folderExists.
void addPlaceholders(FolderTree* tree, QTreeWidgetItem* node, bool includeSelf,
                     const std::function<bool(const std::string& folderKey)>& onDisk);

// Adds a node for each of folders (complete paths of node's child folders,
// in order) from position from on that is not in the tree yet, each with its
// placeholder (it was just listed as a folder), as addPlaceholders would give
// it, so huge folders load fast; until all are added or the clock
// (tickCountMs) reaches untilTickMs. Returns the position of the first folder
// not added. A failed addNode is logged and the next folder follows.
std::size_t addChildFolderNodes(FolderTree* tree, QTreeWidgetItem* node, const std::vector<std::string>& folders,
                                std::size_t from, std::int64_t untilTickMs);

// The expansion handler (connect QTreeWidget::itemExpanded to it): removes
// the node's placeholder; the first time (empty tag) has its child folders
// loaded later (FolderTree::loadChildFoldersLater), then gives each child
// folder a placeholder, sets the tag to "FOLDERS_PROCESSED" and opens the
// node when it has children. Collapsed before its folders are back, the node
// gets its placeholder again and is not opened; its next expansion lists it
// anew. Later expansions only remove a placeholder if one is there.
// then runs with the node once it is done (at once for a later expansion;
// not when the node went or was collapsed meanwhile).
// Failures: frmMain.tvw_Expand.
void expandFolderNode(FolderTree* tree, QTreeWidgetItem* node, FolderTree::Loaded then = {});

}  // namespace quarrion
