// The top of the tree: "My Computer", the drives and the network shares.

#include "tree/folder_tree.h"

#include "settings/error_log.h"
#include "tree/node_index.h"
#include "widgets/icons.h"
#include "widgets/path_text.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>


namespace quarrion {

namespace {

// Adds a drive-like child of root unless its key is in the tree already.
void addTopNode(FolderTree* tree, QTreeWidgetItem* root, const std::string& key, const std::string& text) {
    NodeKeyIndex& index = tree->keyIndex();
    if (index.find(QByteArray::fromStdString(key))) return;
    index.insertChildren(root, {makeNode(key, displayText(text))});
}

}  // namespace

void addLocalDriveNodes(QTreeWidgetItem* root, FolderTree* tree, const MountSources& sources) {
    runLogged(kDriveListModule, "enumerateLocalDrives", [&] {
        for (const LocalDrive& drive : listDrives(sources)) {
            std::string description = driveTypeDescription(drive);
            if (description == "Network") continue;  // shares come from NetworkShares
            addTopNode(tree, root, drive.root, driveNodeText(drive.root, description));
        }
    });
}

void NetworkShares::addShareNodes(FolderTree* tree, QTreeWidgetItem* root) {
    for (const NetworkMount& share : getNetworkConnections(sources_)) {
        addTopNode(tree, root, share.localName, driveNodeText(share.localName, share.remoteName));
    }
}

namespace {

// The drives and shares below root, each with its icons.
void addDrivesAndShares(FolderTree* tree, QTreeWidgetItem* root, const IniFile& settings, const MountSources& sources) {
    addLocalDriveNodes(root, tree, sources);
    if (settings.value("startup", "dontUseNetwork", "0") == "0") {
        NetworkShares(sources).addShareNodes(tree, root);
    }
    IconStore& store = tree->icons();
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* node = root->child(i);
        if (itemImage(node) != 0) continue;
        const std::string key = nodeKey(node);
        setItemImages(node, store, getIcon(key, store, 0), getIcon(key, store, kOpenIconFlag));
    }
}

}  // namespace

void buildTreeTop(FolderTree* tree, const IniFile& settings, const MountSources& sources) {
    runLogged(kWindowModule, "initializeTreeView", [&] {
        QTreeWidgetItem* root = makeNode(kRootKey, QStringLiteral("My Computer"));
        QFont bold = root->font(0);
        bold.setBold(true);
        root->setFont(0, bold);
        tree->addTopLevelItem(root);
        setItemImages(root, tree->icons(), 1, 1);
        addDrivesAndShares(tree, root, settings, sources);
        root->setExpanded(true);
    });
}

void addMachineNodes(FolderTree* tree, const IniFile& settings, const MountSources& sources) {
    runLogged(kWindowModule, "initializeTreeView", [&] {
        QTreeWidgetItem* root = tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
        if (!root) return;
        addDrivesAndShares(tree, root, settings, sources);
        addPlaceholders(tree, root, false);
    });
}

}  // namespace quarrion
