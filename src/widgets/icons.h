#pragma once
// Desktop icons for tree nodes and list rows.
//
// Every distinct icon the desktop theme gives a path (a folder, an open
// folder, a drive, one per file type) gets a small "icon number" for the run.
// An IconStore (one per control) holds each icon number's image once, under
// the key "ICON" followed by the number; position 1 is the application's own
// picture. Items remember the store positions of their images in kImageRole
// and kSelectedImageRole of column 0 (0 = no icon).

#include <QIcon>
#include <QObject>
#include <QString>

#include <map>
#include <string>
#include <utility>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace quarrion {

inline constexpr int kImageRole = Qt::UserRole + 8;
inline constexpr int kSelectedImageRole = Qt::UserRole + 9;

// Flag of getIcon: the "open" variant (an open folder).
inline constexpr int kOpenIconFlag = 2;

// The images of one control. Owned by its Qt parent (usually the control).
// Positions start at 1; position 1 is the application's picture (the window
// icon when one is set, else the theme's "computer" icon).
class IconStore : public QObject {
public:
    explicit IconStore(QObject* parent = nullptr);

    // The number of stored images (the last position).
    int count() const { return static_cast<int>(images_.size()) - 1; }
    // The position of the image stored under key, or 0.
    int indexOfKey(const QString& key) const;
    // Stores image under key and returns its position (the existing position
    // when key is already stored).
    int add(const QString& key, const QIcon& image);
    // The image at position index; a null icon for 0 or out of range.
    QIcon image(int index) const;
    QString key(int index) const;
    // One icon showing image normally and selectedImage while selected
    // (made once per pair and kept).
    QIcon pairedImage(int image, int selectedImage) const;

private:
    mutable std::map<std::pair<int, int>, QIcon> pairs_;
    std::vector<QString> keys_;
    std::vector<QIcon> images_;
};

// The desktop's icon for path, registered in store, as a store position;
// 0 when path is no absolute path (the tree's "ROOT"). flags may hold
// kOpenIconFlag for the open variant of a folder. Folders that are mount
// points get a drive icon, network mounts a remote-folder icon, files the
// icon of the type their name tells (a file's content is never read, so
// showing it changes nothing the next scan records). A path not on disk
// (a loaded scan's) gets the icon of its name: a folder's key ends in "/".
// Equal icons share one stored image. Symbolic links show their target's
// icon. Errors are logged (modSystemIcons.getIcon) and give 0.
int getIcon(const std::string& path, IconStore& store, int flags = 0);

// What getIconWithoutDisk is told about a path instead of looking at it.
enum class IconPlace {
    Name,          // nothing: the icon of its name, as for a path not on disk
    Drive,         // a drive's mount point
    NetworkShare,  // a network share's mount point
};
// The icon getIcon gives path when place is what the disk would tell, found
// without looking at the disk (which can hang on a network mount that does
// not answer); a store position as getIcon's.
int getIconWithoutDisk(const std::string& path, IconStore& store, IconPlace place, int flags = 0);

// The icon getIcon gives a folder just listed as one (a child folder's key,
// ending in "/"): a drive's or a network share's for a mount point (told by
// the mount table), else a folder's; found without looking at the folder.
int getListedFolderIcon(const std::string& folderKey, IconStore& store, int flags = 0);

// The icon number of the desktop icon named themeName (assigned on first
// sight, from 1 upwards, the same for the whole run).
int iconNumber(const QString& themeName);

// Shows the images at store positions image and selectedImage on the
// item's column 0 (the selected image while the item is selected) and
// remembers the positions in kImageRole and kSelectedImageRole.
void setItemImages(QTreeWidgetItem* item, const IconStore& store, int image, int selectedImage);

// The store position of the item's image (kImageRole), 0 when it has none.
int itemImage(const QTreeWidgetItem* item);

// The icon of a folder, or of a file named name (its last path component),
// and the description of a file's type, both told by the name alone.
QIcon iconOfName(const QString& name, bool folder);
QString typeOfName(const QString& name);


}  // namespace quarrion
