// Node data, lookup by key, adding and selecting nodes.

#include "tree/folder_tree.h"

#include "platform/errors.h"
#include "platform/path_parts.h"
#include "settings/error_log.h"
#include "tree/node_index.h"
#include "widgets/icons.h"
#include "widgets/path_text.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <vector>

namespace quarrion {

namespace {

// An absolute folder key ("/a/b/") whose parts are names: none empty, "." or "..".
bool isPlainFolderKey(const std::string& key) {
    if (key.empty() || key.front() != '/' || key.back() != '/') return false;
    std::size_t start = 1;
    while (start < key.size()) {
        // The key ends in "/", so a slash is always found from start on. "/a/../b/" yields "a",
        // then "..", and is refused; "/" has no parts and passes.
        const std::size_t end = key.find('/', start);
        const std::string_view part(key.data() + start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// "/a/b/" -> "/a/"; "/" -> "".
std::string parentFolderKey(const std::string& key) {
    if (key.size() <= 1) return {};
    // The search starts before the trailing slash. For "/a/b/" (size 5) it runs back from position
    // 3, finds the slash at 2 and keeps 3 characters: "/a/".
    return key.substr(0, key.rfind('/', key.size() - 2) + 1);
}
}  // namespace

// Counts from 1 in the tree's index order, parents before their children; 0 stands for a null node
// or one not in this tree. Each call walks the tree up to the node.
int nodeIndex(QTreeWidget* tree, const QTreeWidgetItem* node) {
    if (!node) return 0;
    int index = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        ++index;
        if (*it == node) return index;
    }
    return 0;
}

QTreeWidgetItem* findNode(FolderTree* tree, const std::string& key) {
    QTreeWidgetItem* found = nullptr;
    runLogged(kSharedModule, "findNode", [&] { found = tree->keyIndex().find(QByteArray::fromStdString(key)); });
    return found;
}

// Returns only a node made by this call: null when parent is null or the key already has a node,
// so a caller wanting the existing one must use findNode.
QTreeWidgetItem* addNode(FolderTree* tree, QTreeWidgetItem* parent, const std::string& path, const QString& text) {
    QTreeWidgetItem* added = nullptr;
    runLogged(kSharedModule, "addNode", [&] {
        std::string key = withTrailingSlash(path);
        if (!parent || findNode(tree, key)) return;
        QString shown = text.isEmpty() ? displayText(std::string(PathView(key).lastFolder())) : text;
        QTreeWidgetItem* node = makeNode(key, shown);
        IconStore& store = tree->icons();
        setItemImages(node, store, getIcon(key, store, 0), getIcon(key, store, kOpenIconFlag));
        tree->keyIndex().insertChildren(parent, {node});
        added = node;
    });
    return added;
}

QTreeWidgetItem* selectTreeNode(FolderTree* tree, QTreeWidgetItem* node) {
    if (!node) return nullptr;
    QTreeWidgetItem* selected = nullptr;
    runLogged(kSharedModule, "tvwSelectNode", [&] {
        for (QTreeWidgetItem* ancestor = node->parent(); ancestor; ancestor = ancestor->parent())
            if (!ancestor->isExpanded()) ancestor->setExpanded(true);
        tree->clearSelection();
        tree->setCurrentItem(node);
        node->setSelected(true);
        tree->scrollToItem(node);
        selected = node;
    });
    return selected;
}

// Passes then the folder's node, or null when it can't be reached. Nothing is called once reveal
// is no longer current.
void revealFolderNodeLater(FolderTree* tree, const std::string& folderKey, std::uint64_t reveal,
                           std::function<void(QTreeWidgetItem* node)> then) {
    if (!tree->revealIsCurrent(reveal)) return;
    QTreeWidgetItem* revealed = nullptr;
    bool loading = false;
    runLogged(kSharedModule, "revealFolderNode", [&] {
        if (!isPlainFolderKey(folderKey)) return;
        // Down from the deepest folder-like node that holds the folder, one
        // level at a time; a level to be loaded goes on when its listing is back.
        for (;;) {
            std::string holder = folderKey;
            std::string level;
            while (!findNode(tree, holder)) {
                // level trails one step behind holder. With only "/a/" in the tree, "/a/b/c/" ends
                // with holder "/a/" and level "/a/b/", the next node to bring in.
                level = holder;
                holder = parentFolderKey(holder);
                if (holder.empty()) return;
            }
            QTreeWidgetItem* parent = findNode(tree, holder);
            if (level.empty()) {
                revealed = parent;
                return;
            }
            // An empty tag means the child folders were not loaded yet. The expansion sets the tag
            // before it calls back, so the repeated search does not expand the same node again.
            if (nodeTag(parent).isEmpty()) {
                // The call made from the callback reports the result, so this one must not call
                // then as well.
                loading = true;
                expandFolderNode(tree, parent, [tree, folderKey, reveal, then](QTreeWidgetItem*) {
                    revealFolderNodeLater(tree, folderKey, reveal, then);
                });
                return;
            }
            // The parent is loaded but lacks this level, so its node is added directly and the
            // next pass goes on from there. Without the return, a failed add would repeat forever.
            if (!addNode(tree, parent, level)) return;
        }
    });
    if (!loading) then(revealed);
}

// An empty path gives a null node, which leaves the current selection as it is.
QTreeWidgetItem* selectTreeNode(FolderTree* tree, const std::string& path) {
    QTreeWidgetItem* node = path.empty() ? nullptr : findNode(tree, withTrailingSlash(path));
    return selectTreeNode(tree, node);
}

}  // namespace quarrion
