// The top of the tree: "My Computer", the drives and the network shares.

#include "tree/folder_tree.h"

#include "settings/error_log.h"
#include "tree/node_index.h"
#include "widgets/icons.h"
#include "widgets/path_text.h"

#include <QTreeWidget>

#include <exception>
#include <set>

namespace quarrion {

namespace {

// A drive or network share of this machine as the top of the tree shows it.
struct MachinePlace {
    std::string key;   // its mount point, ending in "/"
    std::string text;  // driveNodeText
    IconPlace kind = IconPlace::Drive;
};

// What is read off the window's thread for the top of the tree: this
// machine's places and which of them, and of the folders asked about, are on disk.
struct MachineLook {
    std::vector<MachinePlace> places;
    std::set<std::string> onDisk;
    std::exception_ptr failure;  // of the drive or share list
};

// The drives (without those of type "Network": shares come from
// getNetworkConnections), then the shares when withShares, and which of them
// and of folders check finds on disk. Runs on a reader's thread.
MachineLook lookAtMachine(const MountSources& sources, bool withShares, std::vector<std::string> folders,
                          const ChildFolderReader::CheckAccess& check) {
    MachineLook look;
    try {
        for (const LocalDrive& drive : listDrives(sources)) {
            std::string description = driveTypeDescription(drive);
            if (description == "Network") continue;
            look.places.push_back({drive.root, driveNodeText(drive.root, description), IconPlace::Drive});
        }
        if (withShares)
            for (const NetworkMount& share : getNetworkConnections(sources))
                look.places.push_back(
                    {share.localName, driveNodeText(share.localName, share.remoteName), IconPlace::NetworkShare});
    } catch (...) {
        look.failure = std::current_exception();
    }
    for (const MachinePlace& place : look.places) folders.push_back(place.key);
    for (const std::string& folder : folders) {
        try {
            if (check(folder).onDisk) look.onDisk.insert(folder);
        } catch (...) {
            // Not found on disk: it gets no expand mark unless it has records.
        }
    }
    return look;
}

// Adds the places of look that root lacks, with their icons, then gives the
// root's children their expand marks, on the window's thread.
void addMachinePlaces(FolderTree* tree, const MachineLook& look) {
    runLogged(kWindowModule, "initializeTreeView", [&] {
        QTreeWidgetItem* root = findNode(tree, kRootKey);
        if (!root) return;  // the tree was cleared meanwhile
        if (look.failure)
            runLogged(kDriveListModule, "enumerateLocalDrives", [&] { std::rethrow_exception(look.failure); });
        NodeKeyIndex& index = tree->keyIndex();
        IconStore& store = tree->icons();
        std::map<std::string, IconPlace> kinds;
        for (const MachinePlace& place : look.places) {
            kinds.emplace(place.key, place.kind);
            if (index.find(QByteArray::fromStdString(place.key))) continue;
            index.insertChildren(root, {makeNode(place.key, displayText(place.text))});
        }
        // Nodes of a loaded tree may come without icons too.
        for (int i = 0; i < root->childCount(); ++i) {
            QTreeWidgetItem* node = root->child(i);
            if (itemImage(node) != 0) continue;
            const std::string key = nodeKey(node);
            const auto kind = kinds.find(key);
            const IconPlace shown =
                kind != kinds.end() && look.onDisk.count(key) > 0 ? kind->second : IconPlace::Name;
            setItemImages(node, store, getIconWithoutDisk(key, store, shown),
                          getIconWithoutDisk(key, store, shown, kOpenIconFlag));
        }
        addPlaceholders(tree, root, false, [&](const std::string& key) { return look.onDisk.count(key) > 0; });
    });
}

}  // namespace

void addMachineNodes(FolderTree* tree, const IniFile& settings, const MountSources& sources) {
    runLogged(kWindowModule, "initializeTreeView", [&] {
        QTreeWidgetItem* root = findNode(tree, kRootKey);
        if (!root) return;
        const bool withShares = settings.value("startup", "dontUseNetwork", "0") == "0";
        // The root's children that may get an expand mark (addPlaceholders).
        std::vector<std::string> folders;
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->childCount() == 0) folders.push_back(nodeKey(root->child(i)));
        tree->runLater([tree, sources, withShares, folders = std::move(folders),
                        check = tree->childFolderReader().accessCheck()]() -> std::function<void()> {
            MachineLook look = lookAtMachine(sources, withShares, folders, check);
            return [tree, look = std::move(look)] { addMachinePlaces(tree, look); };
        });
    });
}

void buildTreeTop(FolderTree* tree, const IniFile& settings, const MountSources& sources) {
    runLogged(kWindowModule, "initializeTreeView", [&] {
        QTreeWidgetItem* root = makeNode(kRootKey, QStringLiteral("My Computer"));
        QFont bold = root->font(0);
        bold.setBold(true);
        root->setFont(0, bold);
        tree->addTopLevelItem(root);
        setItemImages(root, tree->icons(), 1, 1);
        root->setExpanded(true);
    });
    addMachineNodes(tree, settings, sources);
}

}  // namespace quarrion
