#pragma once
// NameIconProvider: the icons and type names of the file dialogs, told by
// each entry's name (and whether it is a folder) alone. Qt's own provider
// reads a file's first bytes to tell its type, which changes its access time
// and blocks for good on a FIFO or on /proc/kmsg (typed as root).

#include <QAbstractFileIconProvider>

namespace quarrion {

class NameIconProvider final : public QAbstractFileIconProvider {
public:
    using QAbstractFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

}  // namespace quarrion
