#pragma once
// The whole state of a folder tree as text, for comparing trees in tests.

#include "tree/folder_tree.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <string>
#include <vector>

namespace quarrion::test {

// Every node in index order: key, text, tag, expanded, selected, parent key.
inline std::vector<std::string> treeState(QTreeWidget* tree) {
    std::vector<std::string> nodes;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QTreeWidgetItem* node = *it;
        nodes.push_back(nodeKey(node) + " | " + node->text(0).toStdString() + " | " + nodeTag(node).toStdString() +
                        " | " + (node->isExpanded() ? "open" : "closed") + (node->isSelected() ? " selected" : "") +
                        " | " + nodeKey(node->parent()));
    }
    return nodes;
}

}  // namespace quarrion::test
