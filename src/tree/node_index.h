#pragma once
// Inside the folder tree: the index from node keys to nodes, and the one way
// our own code inserts and removes nodes so that the index stays current.
// Changes made by anyone else (the window's code, a tree reload) only mark the
// index stale; the next lookup rebuilds it with one walk over the tree.

#include <QByteArray>
#include <QHash>
#include <QObject>

#include <string>

class QTreeWidget;
class QTreeWidgetItem;

namespace quarrion {

class NodeKeyIndex : public QObject {
public:
    // The index of tree's nodes, which follows tree's model from now on; the
    // tree owns it (FolderTree::keyIndex) and outlives it.
    explicit NodeKeyIndex(QTreeWidget* tree);

    QTreeWidgetItem* find(const QByteArray& key);

    // Inserts the prepared nodes (keys set; each may carry children without
    // children of their own) as the last children of parent and records them.
    // parent belongs to the tree.
    void insertChildren(QTreeWidgetItem* parent, const QList<QTreeWidgetItem*>& nodes);
    // Deletes node, which has no children, and forgets its key.
    void removeLeaf(QTreeWidgetItem* node);

private:
    void markStale() {
        if (ownEdits_ == 0) stale_ = true;
    }
    void rebuild();
    void record(QTreeWidgetItem* node);

    QTreeWidget* tree_;
    QHash<QByteArray, QTreeWidgetItem*> nodes_;
    bool stale_ = true;
    int ownEdits_ = 0;
};

// A node that is not yet in any tree, with key and text set.
QTreeWidgetItem* makeNode(const std::string& key, const QString& text);

}  // namespace quarrion
