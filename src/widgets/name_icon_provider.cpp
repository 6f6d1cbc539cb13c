#include "widgets/name_icon_provider.h"

#include "widgets/icons.h"

#include <QFileInfo>

namespace quarrion {

QIcon NameIconProvider::icon(const QFileInfo& info) const {
    // isDir asks for the entry's status only, which reads no content.
    if (info.isRoot()) return QAbstractFileIconProvider::icon(Drive);
    return iconOfName(info.fileName(), info.isDir());
}

QString NameIconProvider::type(const QFileInfo& info) const {
    if (info.isDir()) return QAbstractFileIconProvider::type(info);  // "Folder", by status alone
    return typeOfName(info.fileName());
}

}  // namespace quarrion
