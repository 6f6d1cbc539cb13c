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

#include <QApplication>
#include <QCoreApplication>
#include <QTreeWidget>

namespace quarrion {

namespace {

// How long a folder may be loaded into the tree before events run again.
constexpr std::int64_t kEventIntervalMs = 100;


// Keys of drives, shares, typed paths and folders: absolute and ending in "/".
bool isFolderKey(const std::string& key) { return key.size() >= 1 && key.front() == '/' && key.back() == '/'; }

std::string placeholderKey(const std::string& key) { return key + kDummySuffix; }

}  // namespace

void addPlaceholders(FolderTree* tree, QTreeWidgetItem* node, bool includeSelf) {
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
            if (!isFolderKey(key) || !folderExists(key)) continue;
            std::string dummy = placeholderKey(key);
            if (index.find(QByteArray::fromStdString(dummy))) continue;
            index.insertChildren(candidate, {makeNode(dummy, QString())});
            if (candidate->isExpanded()) candidate->setExpanded(false);
        }
    });
}

void loadChildFolders(FolderTree* tree, QTreeWidgetItem* node) {
    if (!node) return;
    runLogged(kSharedModule, "getChildFoldersAPI", [&] {
        WaitCursor wait;
        const std::string key = nodeKey(node);
        if (!isFolderKey(key)) return;
        ChildFolderLister& lister = tree->childFolderLister();
        lister.setRootPath(key);
        lister.listFolders();
        const std::vector<std::string> folders = lister.folders();  // events may reuse the lister

        // The node may have gone while events ran (a reloaded tree): find it again.
        NodeKeyIndex& index = tree->keyIndex();
        node = index.find(QByteArray::fromStdString(key));
        if (!node) return;
        IconStore& store = tree->icons();
        QList<QTreeWidgetItem*> batch;
        std::int64_t nextEvents = tickCountMs() + kEventIntervalMs;
        for (const std::string& folder : folders) {
            // A failure here ends only this folder's node: the loop goes on.
            runLogged(kSharedModule, "addNode", [&] {
                std::string childKey = withTrailingSlash(folder);
                if (index.find(QByteArray::fromStdString(childKey))) return;
                QTreeWidgetItem* child = makeNode(childKey, displayText(std::string(PathView(childKey).lastFolder())));
                setItemImages(child, store, getIcon(childKey, store, 0), getIcon(childKey, store, kOpenIconFlag));
                // It was just listed as a folder: give it the placeholder that
                // addPlaceholders would, before it enters the view (one insertion
                // per batch instead of one per folder keeps huge folders fast).
                child->addChild(makeNode(placeholderKey(childKey), QString()));
                batch.push_back(child);
            });
            if (tickCountMs() >= nextEvents) {
                index.insertChildren(node, batch);
                batch.clear();
                QCoreApplication::processEvents();
                node = index.find(QByteArray::fromStdString(key));
                if (!node) return;
                nextEvents = tickCountMs() + kEventIntervalMs;
            }
        }
        index.insertChildren(node, batch);
    });
}

void expandFolderNode(FolderTree* tree, QTreeWidgetItem* node) {
    if (!node) return;
    runLogged(kWindowModule, "tvw_Expand", [&] {
        const std::string key = nodeKey(node);
        NodeKeyIndex& index = tree->keyIndex();
        if (QTreeWidgetItem* dummy = index.find(QByteArray::fromStdString(placeholderKey(key)))) {
            index.removeLeaf(dummy);
        }
        if (!nodeTag(node).isEmpty()) return;
        loadChildFolders(tree, node);
        node = index.find(QByteArray::fromStdString(key));
        if (!node) return;
        {
            WaitCursor wait;
            addPlaceholders(tree, node, false);
        }
        setNodeTag(node, QString::fromLatin1(kFoldersProcessed));
        // Removing the only (placeholder) child may have folded the node.
        if (node->childCount() > 0 && !node->isExpanded()) node->setExpanded(true);
    });
}

}  // namespace quarrion
