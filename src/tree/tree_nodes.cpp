// Node data, lookup by key, adding and selecting nodes.

#include "tree/folder_tree.h"

#include "platform/errors.h"
#include "scan/path_parts.h"
#include "settings/error_log.h"
#include "tree/node_index.h"
#include "views/icons.h"
#include "views/path_text.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <exception>
#include <vector>

namespace quarrion {

namespace {
const char* const kTreeIconsName = "quarrionTreeIcons";
}

std::string nodeKey(const QTreeWidgetItem* node) {
    return node ? node->data(0, kKeyRole).toByteArray().toStdString() : std::string();
}

void setNodeKey(QTreeWidgetItem* node, const std::string& key) {
    node->setData(0, kKeyRole, QByteArray::fromStdString(key));
}

QString nodeTag(const QTreeWidgetItem* node) { return node ? node->data(0, kTagRole).toString() : QString(); }

void setNodeTag(QTreeWidgetItem* node, const QString& tag) { node->setData(0, kTagRole, tag); }

int nodeIndex(QTreeWidget* tree, const QTreeWidgetItem* node) {
    if (!node) return 0;
    int index = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        ++index;
        if (*it == node) return index;
    }
    return 0;
}

QString displayName(const std::string& bytes) { return displayText(bytes); }

std::string addSlash(const std::string& path) {
    if (path.empty() || path.back() == '/') return path;
    return path + '/';
}

IconStore& treeIconStore(QTreeWidget* tree) {
    if (QObject* existing = tree->findChild<QObject*>(kTreeIconsName, Qt::FindDirectChildrenOnly)) {
        return *static_cast<IconStore*>(existing);
    }
    auto* store = new IconStore(tree);
    store->setObjectName(kTreeIconsName);
    return *store;
}

QTreeWidgetItem* findNode(QTreeWidget* tree, const std::string& key) {
    try {
        return NodeKeyIndex::of(tree).find(QByteArray::fromStdString(key));
    } catch (const std::exception& error) {
        logError(error, "modGlobal", "findNode");
    }
    return nullptr;
}

QTreeWidgetItem* addNode(QTreeWidget* tree, QTreeWidgetItem* parent, const std::string& path, const QString& text) {
    try {
        std::string key = addSlash(path);
        if (!parent || findNode(tree, key)) return nullptr;
        QString shown = text.isEmpty() ? displayName(std::string(clsFile(key).lastFolder())) : text;
        QTreeWidgetItem* node = makeNode(key, shown);
        IconStore& store = treeIconStore(tree);
        setItemImages(node, store, getIcon(key, store, 0), getIcon(key, store, kOpenIconFlag));
        NodeKeyIndex::of(tree).insertChildren(parent, {node});
        return node;
    } catch (const std::exception& error) {
        logError(error, "modGlobal", "addNode");
    }
    return nullptr;
}

QTreeWidgetItem* tvwSelectNode(QTreeWidget* tree, QTreeWidgetItem* node) {
    if (!node) return nullptr;
    try {
        // The expansion handler may delete and rebuild nodes while events run,
        // so only keys are held across an expansion.
        const std::string key = nodeKey(node);
        std::vector<std::string> ancestors;
        for (QTreeWidgetItem* ancestor = node->parent(); ancestor; ancestor = ancestor->parent())
            ancestors.push_back(nodeKey(ancestor));
        bool expanded = false;
        for (const std::string& ancestorKey : ancestors) {
            QTreeWidgetItem* ancestor = findNode(tree, ancestorKey);
            if (ancestor && !ancestor->isExpanded()) {
                ancestor->setExpanded(true);
                expanded = true;
            }
        }
        if (expanded) node = findNode(tree, key);
        if (!node) return nullptr;
        tree->clearSelection();
        tree->setCurrentItem(node);
        node->setSelected(true);
        tree->scrollToItem(node);
        return node;
    } catch (const std::exception& error) {
        logError(error, "modGlobal", "tvwSelectNode");
    }
    return nullptr;
}

QTreeWidgetItem* tvwSelectNode(QTreeWidget* tree, const std::string& path) {
    QTreeWidgetItem* node = path.empty() ? nullptr : findNode(tree, addSlash(path));
    return tvwSelectNode(tree, node);
}

}  // namespace quarrion
