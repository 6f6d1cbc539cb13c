/*
 * Flattens the folder tree into rows and builds it again from them. Saving walks parents before
 * children, and loading depends on that order, because a row is attached only if its parent's key
 * has already been met. The new nodes are assembled outside the widget and replace the old tree
 * only when complete, so unreadable rows leave the old one in place. Expansion, icons and
 * selection follow, since they need nodes that are in the tree.
 */
#include "tree/tree_persistence.h"

#include "settings/error_log.h"
#include "store/saved_nodes.h"
#include "tree/folder_tree.h"
#include "tree/node_index.h"
#include "widgets/icons.h"

#include <QHash>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>
#include <vector>

namespace quarrion {
namespace {

// Folder keys end in "/", so a key ending in "DUMMY" is a placeholder's.
bool isPlaceholderKey(const std::string& key) {
    const std::string suffix = kDummySuffix;
    // The length is compared first because the subtraction would wrap for a key shorter than the
    // suffix.
    return key.size() >= suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void giveIcons(FolderTree* tree, QTreeWidgetItem* root) {
    IconStore& store = tree->icons();
    setItemImages(root, store, 1, 1);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (itemImage(*it) != 0) continue;
        const std::string key = nodeKey(*it);
        if (isPlaceholderKey(key)) continue;
        setItemImages(*it, store, getIcon(key, store, 0), getIcon(key, store, kOpenIconFlag));
    }
}

}  // namespace

bool saveTreeNodes(QTreeWidget* tree, Database& db) {
    return runLogged(kSharedModule, "tvwSaveNodes", [&] {
        std::vector<SavedNode> rows;
        QHash<const QTreeWidgetItem*, std::int64_t> indexes;
        std::int64_t index = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const QTreeWidgetItem* node = *it;
            // Numbering starts at 1. The walk reaches a parent before its children, so the lookup
            // of the parent's number below finds it.
            indexes.insert(node, ++index);
            SavedNode row;
            row.nodeIndex = index;
            row.nodeKey = nodeKey(node);
            row.nodeText = node->text(0).toStdString();
            row.nodeTag = nodeTag(node).toStdString();
            row.expanded = node->isExpanded();
            row.selected = node->isSelected();
            if (const QTreeWidgetItem* parent = node->parent()) {
                row.parentIndex = indexes.value(parent);
                row.parentKey = nodeKey(parent);
            }
            rows.push_back(std::move(row));
        }
        writeSavedNodes(db, rows);
    });
}

bool loadTreeNodes(FolderTree* tree, Database& db) {
    bool loaded = false;
    runLogged(kSharedModule, "tvwLoadNodes", [&] {
        const std::vector<SavedNode> rows = readSavedNodes(db);
        if (rows.empty() || rows.front().parentIndex != kTopLevelParentIndex) return;

        // Built apart from the tree, then put in at once.
        std::unique_ptr<QTreeWidgetItem> owner(
            makeNode(rows.front().nodeKey, QString::fromStdString(rows.front().nodeText)));
        QTreeWidgetItem* root = owner.get();
        setNodeTag(root, QString::fromStdString(rows.front().nodeTag));
        QFont bold = root->font(0);
        bold.setBold(true);
        root->setFont(0, bold);
        QHash<QByteArray, QTreeWidgetItem*> byKey{{QByteArray::fromStdString(rows.front().nodeKey), root}};
        std::vector<QTreeWidgetItem*> expanded;
        QTreeWidgetItem* selected = rows.front().selected ? root : nullptr;
        for (size_t i = 1; i < rows.size(); ++i) {
            const SavedNode& row = rows[i];
            if (row.parentIndex == kTopLevelParentIndex) continue;
            QTreeWidgetItem* parent = byKey.value(QByteArray::fromStdString(row.parentKey), nullptr);
            const QByteArray key = QByteArray::fromStdString(row.nodeKey);
            // A skipped row's key is not recorded, so its descendants drop out with it. For a
            // repeated key the first row stays, and children naming that key go under it.
            if (!parent || byKey.contains(key)) continue;
            QTreeWidgetItem* node = makeNode(row.nodeKey, QString::fromStdString(row.nodeText));
            setNodeTag(node, QString::fromStdString(row.nodeTag));
            parent->addChild(node);
            byKey.insert(key, node);
            // Expansion is state of the view and has no effect on an item outside a tree, so these
            // nodes are remembered until the root is inserted.
            if (row.expanded) expanded.push_back(node);
            // If several rows are marked selected, the last one wins.
            if (row.selected) selected = node;
        }

        tree->clear();
        // Ownership passes to the tree, so owner must let go or the root would be deleted twice.
        tree->addTopLevelItem(owner.release());
        {
            // Opening a saved node restores a state; it is no expansion by the
            // user, whose handler would read the folder from disk.
            const QSignalBlocker quiet(tree);
            root->setExpanded(true);
            for (QTreeWidgetItem* node : expanded) node->setExpanded(true);
        }
        giveIcons(tree, root);
        // Signals are no longer blocked here, so collapsed ancestors that selectTreeNode opens do
        // reach the expansion handler.
        if (selected) selectTreeNode(tree, selected);
        loaded = true;
    });
    return loaded;
}

}  // namespace quarrion
