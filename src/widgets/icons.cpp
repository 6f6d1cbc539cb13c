#include "widgets/icons.h"

#include "platform/errors.h"
#include "platform/local_time.h"
#include "platform/mounts.h"
#include "settings/error_log.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QStandardPaths>
#include <QHash>
#include <QMimeDatabase>
#include <QTreeWidget>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace quarrion {

namespace {

// File system magic numbers of network shares, for the remote-folder icon.
constexpr long kCifsMagic = 0xFF534D42;
constexpr long kSmb2Magic = 0xFE534D42;
constexpr long kV9fsMagic = 0x01021997;

// Names of icons taken from Qt's own provider when the theme has none.
const QString kProviderFile = QStringLiteral(":file");
const QString kProviderFolder = QStringLiteral(":folder");
const QString kProviderDrive = QStringLiteral(":drive");
const QString kProviderNetwork = QStringLiteral(":network");

// When the platform names no icon theme (bare X servers, offscreen), use an
// installed full-colour one from the desktop's data folders, so that a bare
// machine shows real icons.
void ensureIconTheme() {
    static bool done = false;
    if (done) return;
    // Set before the search, so a machine with none of the themes is not searched again for each
    // icon.
    done = true;
    QString current = QIcon::themeName();
    // hicolor is the fallback theme of the icon theme specification, so it counts as no theme
    // chosen.
    if (!current.isEmpty() && current != QLatin1String("hicolor")) return;
    QStringList searchPaths = QIcon::themeSearchPaths();
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        QString icons = data + QStringLiteral("/icons");
        if (!searchPaths.contains(icons) && QFileInfo(icons).isDir()) searchPaths.append(icons);
    }
    QIcon::setThemeSearchPaths(searchPaths);
    // The theme outranks the folder: Adwaita in the last search path wins over breeze in the
    // first.
    for (const QString& theme : {QStringLiteral("Adwaita"), QStringLiteral("breeze"), QStringLiteral("oxygen")}) {
        for (const QString& base : searchPaths) {
            if (QFile::exists(base + QLatin1Char('/') + theme + QStringLiteral("/index.theme"))) {
                QIcon::setThemeName(theme);
                return;
            }
        }
    }
}

// The icons of the run, by icon number (index 0 unused).
struct IconRegistry {
    QHash<QString, int> numbers;
    std::vector<QIcon> icons{QIcon()};
};

IconRegistry& registry() {
    static IconRegistry instance;
    return instance;
}

QIcon makeIcon(const QString& name) {
    QFileIconProvider provider;
    if (name == kProviderFile) return provider.icon(QFileIconProvider::File);
    if (name == kProviderFolder) return provider.icon(QFileIconProvider::Folder);
    if (name == kProviderDrive) return provider.icon(QFileIconProvider::Drive);
    if (name == kProviderNetwork) return provider.icon(QFileIconProvider::Network);
    return QIcon::fromTheme(name);
}

// QIcon::hasThemeIcon, remembered: the theme does not change while we run.
bool hasThemeIcon(const QString& name) {
    static QHash<QString, bool> known;
    auto found = known.constFind(name);
    if (found != known.constEnd()) return *found;
    // A missing icon is remembered too, so getIcon and applicationPicture run ensureIconTheme
    // first; a name asked before that would stay missing. The empty name, which a type without
    // parents yields, counts as missing.
    bool has = !name.isEmpty() && QIcon::hasThemeIcon(name);
    known.insert(name, has);
    return has;
}

QString firstThemeIcon(std::initializer_list<QString> names, const QString& fallback) {
    for (const QString& name : names) {
        if (hasThemeIcon(name)) return name;
    }
    return fallback;
}

// The mount points of real file systems, each with whether it is a network
// mount, read again when older than two seconds (a drive mounted meanwhile
// then gets its icon).
const std::unordered_map<std::string, bool>& mountPoints() {
    static std::unordered_map<std::string, bool> points;
    static std::int64_t readAt = -1;
    std::int64_t now = tickCountMs();
    if (readAt < 0 || now - readAt > 2000) {
        points.clear();
        std::ifstream in("/proc/self/mountinfo");
        std::ostringstream text;
        text << in.rdbuf();
        for (const MountEntry& entry : parseMountInfo(text.str())) {
            // /proc stays a folder
            if (!isPseudoFileSystem(entry.fsType)) points[entry.mountPoint] = isNetworkFileSystem(entry.fsType);
        }
        readAt = now;
    }
    return points;
}

std::string withoutTrailingSlash(const std::string& path) {
    return path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
}

bool isMountPoint(const std::string& path) { return mountPoints().count(withoutTrailingSlash(path)) > 0; }

bool isNetworkShare(const std::string& path) {
    struct statfs info{};
    // A mount that cannot be queried counts as local and gets the drive icon.
    if (::statfs(path.c_str(), &info) != 0) return false;
    long type = static_cast<long>(info.f_type);
    return type == NFS_SUPER_MAGIC || type == SMB_SUPER_MAGIC || type == kCifsMagic || type == kSmb2Magic ||
           type == kV9fsMagic;
}

// The file's type is told by its name alone: reading its content would
// change its access time (and can block, on a FIFO or /proc/kmsg).
QMimeType fileTypeOfName(const QString& name) {
    static QMimeDatabase mimeDatabase;
    return mimeDatabase.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
}

QString fileTypeIconName(const QString& name) {
    static QMimeDatabase mimeDatabase;
    QMimeType type = fileTypeOfName(name);
    QString generic = type.genericIconName();
    QString parent;
    for (const QString& name : type.parentMimeTypes()) {
        parent = mimeDatabase.mimeTypeForName(name).iconName();
        if (hasThemeIcon(parent)) break;
    }
    return firstThemeIcon({type.iconName(), generic, parent, QStringLiteral("text-x-generic")}, kProviderFile);
}

QString folderIconName(int flags) {
    if (flags & kOpenIconFlag)
        return firstThemeIcon({QStringLiteral("folder-open"), QStringLiteral("folder")}, kProviderFolder);
    return firstThemeIcon({QStringLiteral("folder")}, kProviderFolder);
}

QString pathName(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.substr(path.find_last_of('/') + 1)));
}

// The name of the icon the desktop shows for path; empty when path is no
// absolute path. A path not on disk (a loaded scan's) is told by its name.
QString iconNameFor(const std::string& path, int flags) {
    if (path.empty() || path.front() != '/') return {};  // "ROOT" and other non-paths
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) {
        struct stat link{};
        if (::lstat(path.c_str(), &link) == 0)
            return firstThemeIcon({QStringLiteral("emblem-symbolic-link"), QStringLiteral("text-x-generic")},
                                  kProviderFile);  // a link to nowhere
        if (path.back() == '/') return folderIconName(flags);
        return fileTypeIconName(pathName(path));
    }
    if (S_ISDIR(info.st_mode)) {
        if (isMountPoint(path)) {
            if (isNetworkShare(path)) return firstThemeIcon({QStringLiteral("folder-remote")}, kProviderNetwork);
            return firstThemeIcon({QStringLiteral("drive-harddisk")}, kProviderDrive);
        }
        return folderIconName(flags);
    }
    // A link is shown as what it points to: the name at the end of its chain.
    struct stat link{};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* target = ::realpath(path.c_str(), nullptr)) {
            const std::string resolved(target);
            std::free(target);
            return fileTypeIconName(pathName(resolved));
        }
    }
    return fileTypeIconName(pathName(path));
}

QIcon applicationPicture() {
    QIcon windowIcon = QApplication::windowIcon();
    if (!windowIcon.isNull()) return windowIcon;
    // A store may be built before the first getIcon call, so the theme is settled here as well.
    ensureIconTheme();
    if (hasThemeIcon(QStringLiteral("computer"))) return QIcon::fromTheme(QStringLiteral("computer"));
    return QFileIconProvider().icon(QFileIconProvider::Computer);
}

}  // namespace

IconStore::IconStore(QObject* parent) : QObject(parent) {
    // keys_ and images_ grow in step, and the placeholder makes the last position equal count().
    keys_.push_back(QString());  // position 0: no image
    images_.push_back(QIcon());
    add(QStringLiteral("APPLICATION"), applicationPicture());
}

int IconStore::indexOfKey(const QString& key) const {
    for (size_t i = 1; i < keys_.size(); ++i) {
        if (keys_[i] == key) return static_cast<int>(i);
    }
    return 0;
}

int IconStore::add(const QString& key, const QIcon& image) {
    // The first image stored under a key stays; a later one for the same key is ignored.
    if (int existing = indexOfKey(key)) return existing;
    keys_.push_back(key);
    images_.push_back(image);
    return count();
}

QIcon IconStore::image(int index) const {
    return index > 0 && index <= count() ? images_[index] : QIcon();
}

QString IconStore::key(int index) const {
    return index > 0 && index <= count() ? keys_[index] : QString();
}

int iconNumber(const QString& themeName) {
    IconRegistry& icons = registry();
    auto found = icons.numbers.constFind(themeName);
    if (found != icons.numbers.constEnd()) return *found;
    // Slot 0 is filled from the start, so the size is the next free number: 1 for the first name,
    // 2 for the second.
    int number = static_cast<int>(icons.icons.size());
    icons.icons.push_back(makeIcon(themeName));
    icons.numbers.insert(themeName, number);
    return number;
}

namespace {

// The store position of the icon that nameOf names, stored on first sight;
// 0 when it names none. Errors are logged as getIcon's.
int storedIcon(IconStore& store, const std::function<QString()>& nameOf) {
    int index = 0;
    runLogged(kIconModule, "getIcon", [&] {
        ensureIconTheme();
        QString name = nameOf();
        if (name.isEmpty()) return;
        int number = iconNumber(name);
        QString key = QStringLiteral("ICON") + QString::number(number);
        index = store.indexOfKey(key);
        if (index == 0) index = store.add(key, registry().icons[number]);
    });
    return index;
}

}  // namespace

int getIcon(const std::string& path, IconStore& store, int flags) {
    return storedIcon(store, [&] { return iconNameFor(path, flags); });
}

int getListedFolderIcon(const std::string& folderKey, IconStore& store, int flags) {
    IconPlace place = IconPlace::Name;
    runLogged(kIconModule, "getIcon", [&] {
        const auto& points = mountPoints();
        if (const auto point = points.find(withoutTrailingSlash(folderKey)); point != points.end())
            place = point->second ? IconPlace::NetworkShare : IconPlace::Drive;
    });
    return getIconWithoutDisk(folderKey, store, place, flags);
}

int getIconWithoutDisk(const std::string& path, IconStore& store, IconPlace place, int flags) {
    return storedIcon(store, [&] {
        if (path.empty() || path.front() != '/') return QString();
        switch (place) {
            case IconPlace::Drive: return firstThemeIcon({QStringLiteral("drive-harddisk")}, kProviderDrive);
            case IconPlace::NetworkShare: return firstThemeIcon({QStringLiteral("folder-remote")}, kProviderNetwork);
            case IconPlace::Name: break;
        }
        return path.back() == '/' ? folderIconName(flags) : fileTypeIconName(pathName(path));
    });
}

QIcon IconStore::pairedImage(int image, int selectedImage) const {
    if (selectedImage <= 0 || selectedImage == image) return this->image(image);
    auto key = std::make_pair(image, selectedImage);
    // A kept pair cannot go stale, because add does not replace the image at a position.
    auto found = pairs_.find(key);
    if (found != pairs_.end()) return found->second;
    QIcon shown;
    // Each size is rendered separately, so that an icon drawn at one of them need not be scaled
    // from another.
    for (int size : {16, 22, 24, 32}) {
        if (image > 0) shown.addPixmap(this->image(image).pixmap(size, size), QIcon::Normal);
        shown.addPixmap(this->image(selectedImage).pixmap(size, size), QIcon::Selected);
    }
    pairs_.emplace(key, shown);
    return shown;
}

void setItemImages(QTreeWidgetItem* item, const IconStore& store, int image, int selectedImage) {
    item->setData(0, kImageRole, image);
    item->setData(0, kSelectedImageRole, selectedImage);
    item->setIcon(0, store.pairedImage(image, selectedImage));
}

// An item without the role gives an invalid QVariant, whose toInt() is 0.
int itemImage(const QTreeWidgetItem* item) { return item->data(0, kImageRole).toInt(); }

QIcon iconOfName(const QString& name, bool folder) {
    ensureIconTheme();
    return registry().icons[static_cast<std::size_t>(iconNumber(folder ? folderIconName(0) : fileTypeIconName(name)))];
}

QString typeOfName(const QString& name) { return fileTypeOfName(name).comment(); }

}  // namespace quarrion
