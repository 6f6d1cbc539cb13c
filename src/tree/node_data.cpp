/*
 * Keeps each node's key and tag as item data in column 0; getters accept null, setters need a
 * node.
 */
#include "tree/node_data.h"

#include <QByteArray>
#include <QTreeWidgetItem>

namespace quarrion {

std::string nodeKey(const QTreeWidgetItem* node) {
    return node ? node->data(0, kKeyRole).toByteArray().toStdString() : std::string();
}

// Stored as bytes, not QString, so names that are not UTF-8 survive unchanged.
void setNodeKey(QTreeWidgetItem* node, const std::string& key) {
    node->setData(0, kKeyRole, QByteArray::fromStdString(key));
}

QString nodeTag(const QTreeWidgetItem* node) { return node ? node->data(0, kTagRole).toString() : QString(); }

void setNodeTag(QTreeWidgetItem* node, const QString& tag) { node->setData(0, kTagRole, tag); }

}  // namespace quarrion
