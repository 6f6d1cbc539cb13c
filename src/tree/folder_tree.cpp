// The folder tree control and what it owns.

#include "tree/folder_tree.h"

#include "tree/node_index.h"
#include "widgets/icons.h"

#include <QCoreApplication>

namespace quarrion {

FolderTree::FolderTree(QWidget* parent)
    : QTreeWidget(parent), index_(std::make_unique<NodeKeyIndex>(this)), icons_(std::make_unique<IconStore>()),
      childFolderLister_([] { QCoreApplication::processEvents(); }) {}

// The members go before the nodes, which the QTreeWidget deletes; the index
// then follows the model no longer.
FolderTree::~FolderTree() = default;

}  // namespace quarrion
