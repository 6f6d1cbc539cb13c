#pragma once
// What a folder tree node carries in column 0 of its QTreeWidgetItem:
// - key (kKeyRole): a QByteArray of path bytes. Folder-like nodes (drives,
//   network shares, typed paths, folders) have their folder path ending in
//   "/" as key; the root's key is "ROOT"; a placeholder's key is its parent's
//   key followed by "DUMMY" (it has no text and no icon, and marks a folder
//   whose children are not loaded yet). Keys are unique in the tree and
//   compare byte-exactly (file names are case-sensitive here).
// - tag (kTagRole): a QString, empty until an expansion loaded the children,
//   then "FOLDERS_PROCESSED".
// - text: the name for display; bytes that are not UTF-8 show as U+FFFD.
// - images: see widgets/icons.h; the tree's IconStore is tree->icons().

#include <QString>
#include <Qt>

#include <string>

class QTreeWidgetItem;

namespace quarrion {

inline constexpr int kKeyRole = Qt::UserRole;
inline constexpr int kTagRole = Qt::UserRole + 1;
inline constexpr const char* kRootKey = "ROOT";
inline constexpr const char* kDummySuffix = "DUMMY";
inline constexpr const char* kFoldersProcessed = "FOLDERS_PROCESSED";

// The node's key bytes; empty for nullptr.
std::string nodeKey(const QTreeWidgetItem* node);
void setNodeKey(QTreeWidgetItem* node, const std::string& key);
QString nodeTag(const QTreeWidgetItem* node);
void setNodeTag(QTreeWidgetItem* node, const QString& tag);

}  // namespace quarrion
