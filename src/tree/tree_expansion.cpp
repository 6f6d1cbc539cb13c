// Lazy loading of child folders: placeholders, one level per expansion.

#include "tree/folder_tree.h"

#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/path_parts.h"
#include "settings/error_log.h"
#include "tree/node_index.h"
#include "widgets/icons.h"
#include "widgets/path_text.h"
#include "widgets/wait_cursor.h"

#include <QTreeWidget>

#include <limits>

namespace quarrion {

namespace {

// Nodes made between two looks at the clock while a folder's nodes are added.
constexpr int kNodesPerClockCheck = 64;

// Keys of drives, shares, typed paths and folders: absolute and ending in "/".
bool isFolderKey(const std::string& key) { return key.size() >= 1 && key.front() == '/' && key.back() == '/'; }

std::string placeholderKey(const std::string& key) { return key + kDummySuffix; }

// Gives node a placeholder child unless it has one.
void givePlaceholder(NodeKeyIndex& index, QTreeWidgetItem* node) {
    const std::string dummy = placeholderKey(nodeKey(node));
    if (!index.find(QByteArray::fromStdString(dummy))) index.insertChildren(node, {makeNode(dummy, QString())});
}

}  // namespace

void addPlaceholders(FolderTree* tree, QTreeWidgetItem* node, bool includeSelf) {
    addPlaceholders(tree, node, includeSelf, [](const std::string& key) { return folderExists(key); });
}

void addPlaceholders(FolderTree* tree, QTreeWidgetItem* node, bool includeSelf,
                     const std::function<bool(const std::string& folderKey)>& onDisk) {
    if (!node) return;
    runLogged(kSharedModule, "getDummyFolders", [&] {
        std::vector<QTreeWidgetItem*> candidates;
        if (node->childCount() == 0) {
            if (includeSelf) candidates.push_back(node);
        } else {
            for (int i = 0; i < node->childCount(); ++i) {
                if (node->child(i)->childCount() == 0) candidates.push_back(node->child(i));
            }
        }
        NodeKeyIndex& index = tree->keyIndex();
        for (QTreeWidgetItem* candidate : candidates) {
            std::string key = nodeKey(candidate);
            if (!isFolderKey(key)) continue;
            if (!onDisk(key) && tree->recordedFolders(key, 1).empty()) continue;
            if (index.find(QByteArray::fromStdString(placeholderKey(key)))) continue;
            givePlaceholder(index, candidate);
            if (candidate->isExpanded()) candidate->setExpanded(false);
        }
    });
}

std::size_t addChildFolderNodes(FolderTree* tree, QTreeWidgetItem* node, const std::vector<std::string>& folders,
                                std::size_t from, std::int64_t untilTickMs) {
    NodeKeyIndex& index = tree->keyIndex();
    IconStore& store = tree->icons();
    QList<QTreeWidgetItem*> batch;
    std::size_t next = from;
    while (next < folders.size()) {
        const std::string& folder = folders[next++];
        // A failure here ends only this folder's node: the loop goes on.
        runLogged(kSharedModule, "addNode", [&] {
            std::string childKey = withTrailingSlash(folder);
            if (index.find(QByteArray::fromStdString(childKey))) return;
            QTreeWidgetItem* child = makeNode(childKey, displayText(std::string(PathView(childKey).lastFolder())));
            // Told without looking at the folder: one below may be a network
            // mount that does not answer.
            setItemImages(child, store, getListedFolderIcon(childKey, store),
                          getListedFolderIcon(childKey, store, kOpenIconFlag));
            // It was just listed as a folder: give it the placeholder that
            // addPlaceholders would, before it enters the view (one insertion
            // per batch instead of one per folder keeps huge folders fast).
            child->addChild(makeNode(placeholderKey(childKey), QString()));
            batch.push_back(child);
        });
        if (batch.size() % kNodesPerClockCheck == 0 && tickCountMs() >= untilTickMs) break;
    }
    index.insertChildren(node, batch);
    return next;
}

namespace {

// The end of a node's first expansion, its child folders loaded: each gets
// its expand mark, the node its tag, and it opens when it has children.
void finishExpansion(FolderTree* tree, QTreeWidgetItem* node) {
    {
        WaitCursor wait;
        addPlaceholders(tree, node, false);
    }
    setNodeTag(node, QString::fromLatin1(kFoldersProcessed));
    // Removing the only (placeholder) child has folded the node.
    if (node->childCount() > 0 && !node->isExpanded()) node->setExpanded(true);
}

// Removes the node's placeholder, if it has one; true when the node's first
// expansion is still to come (its tag is empty).
bool removePlaceholder(FolderTree* tree, QTreeWidgetItem* node) {
    NodeKeyIndex& index = tree->keyIndex();
    if (QTreeWidgetItem* dummy = index.find(QByteArray::fromStdString(placeholderKey(nodeKey(node)))))
        index.removeLeaf(dummy);
    return nodeTag(node).isEmpty();
}

}  // namespace

void expandFolderNode(FolderTree* tree, QTreeWidgetItem* node, FolderTree::Loaded then) {
    if (!node) return;
    runLogged(kWindowModule, "tvw_Expand", [&] {
        if (!removePlaceholder(tree, node)) {
            if (then) then(node);
            return;
        }
        // Collapsed before its folders are back, the node keeps its expand
        // mark for the next expansion, which lists it again.
        tree->loadChildFoldersLater(
            node,
            [tree, then](QTreeWidgetItem* loaded) {
                runLogged(kWindowModule, "tvw_Expand", [&] { finishExpansion(tree, loaded); });
                if (then) then(loaded);
            },
            {.checkAccess = false, .dropped = [tree](QTreeWidgetItem* collapsed) { givePlaceholder(tree->keyIndex(), collapsed); }});
    });
}

}  // namespace quarrion
