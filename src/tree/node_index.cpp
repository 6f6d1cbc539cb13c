/*
 * Looks up tree items by key through a hash that is refilled only when needed. Signals from the
 * tree's model mark it stale, and the next find then walks the whole tree once. insertChildren and
 * removeLeaf raise ownEdits_ around their change, so the signals it sends leave the index current,
 * and they update the hash themselves.
 */
#include "tree/node_index.h"

#include "tree/node_data.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace quarrion {

NodeKeyIndex::NodeKeyIndex(QTreeWidget* tree) : tree_(tree) {
    QAbstractItemModel* model = tree->model();
    auto stale = [this] { markStale(); };
    connect(model, &QAbstractItemModel::rowsInserted, this, stale);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, stale);
    connect(model, &QAbstractItemModel::rowsMoved, this, stale);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, stale);
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // An empty role list means that anything may have changed, so it counts as a key
                // change.
                if (roles.isEmpty() || roles.contains(kKeyRole)) markStale();
            });
}

void NodeKeyIndex::rebuild() {
    nodes_.clear();
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        QByteArray key = (*it)->data(0, kKeyRole).toByteArray();
        if (!nodes_.contains(key)) nodes_.insert(key, *it);  // the first in index order wins
    }
    stale_ = false;
}

QTreeWidgetItem* NodeKeyIndex::find(const QByteArray& key) {
    if (stale_) rebuild();
    return nodes_.value(key, nullptr);
}

void NodeKeyIndex::insertChildren(QTreeWidgetItem* parent, const QList<QTreeWidgetItem*>& nodes) {
    if (nodes.isEmpty()) return;
    ++ownEdits_;
    parent->addChildren(nodes);
    --ownEdits_;
    // A stale index needs no entries here: the rebuild before the next lookup meets these nodes.
    if (stale_) return;
    for (QTreeWidgetItem* node : nodes) {
        record(node);
        for (int i = 0; i < node->childCount(); ++i) record(node->child(i));
    }
}

void NodeKeyIndex::record(QTreeWidgetItem* node) {
    QByteArray key = node->data(0, kKeyRole).toByteArray();
    if (!nodes_.contains(key)) nodes_.insert(key, node);
}

void NodeKeyIndex::removeLeaf(QTreeWidgetItem* node) {
    QByteArray key = node->data(0, kKeyRole).toByteArray();
    // Where two nodes share a key, deleting the one not indexed must leave the other's entry.
    if (!stale_ && nodes_.value(key) == node) nodes_.remove(key);
    ++ownEdits_;
    delete node;
    --ownEdits_;
}

QTreeWidgetItem* makeNode(const std::string& key, const QString& text) {
    auto* node = new QTreeWidgetItem;
    setNodeKey(node, key);
    node->setText(0, text);
    return node;
}

}  // namespace quarrion
