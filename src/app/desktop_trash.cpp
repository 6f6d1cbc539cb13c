#include "app/desktop_trash.h"

#include "widgets/path_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace quarrion {
namespace {

std::string folderOf(const std::string& path) {
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : folder.substr(0, slash);
}

bool sameDevice(const std::string& a, const std::string& b) {
    struct stat first, second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

// The home trash folder, made when missing. Qt falls back on it whenever a
// device has no trash of its own, and when it cannot make it there, moves
// the entry into files/ below the current folder instead (Qt 6.4): so it
// must be there before any move.
std::string ensureHomeTrash(std::string& reason) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) {
        reason = "there is no home folder for a trash";
        return {};
    }
    const QString trash = QDir(data).filePath(QStringLiteral("Trash"));
    const bool existed = QFileInfo(trash).exists();
    if (!existed && QDir().mkpath(trash))
        QFile::setPermissions(trash, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!QFileInfo(trash).isDir()) {
        reason = "the trash folder " + pathBytes(trash) + " cannot be made";
        return {};
    }
    return pathBytes(trash);
}

}  // namespace

std::string moveToDesktopTrash(const std::string& path) {
    const QString name = QFile::decodeName(QByteArray::fromStdString(path));
    // The trash's record holds the name as text: a name that is not valid
    // UTF-8 would be recorded (and looked up) as another name.
    if (pathBytes(name) != path) return "its name is not valid UTF-8 text, which the trash cannot record";
    std::string reason;
    const std::string homeTrash = ensureHomeTrash(reason);
    if (homeTrash.empty()) return reason;
    // A folder is recorded under its path without the closing "/".
    QFile entry(name.size() > 1 && name.endsWith(QLatin1Char('/')) ? name.chopped(1) : name);
    if (entry.moveToTrash()) return {};
    reason = entry.errorString().toStdString();
    if (!sameDevice(folderOf(path), homeTrash))
        reason += " (it is on another device, which has no trash folder that can be used)";
    return reason;
}

}  // namespace quarrion
