/*
 * Sends each dialog or desktop request to its hook when one is set, and otherwise to the real Qt
 * or desktop call. A hook replaces the whole step: the parent widget and the remembered save
 * folder play no part then. Cancelling a file dialog shows as an empty path, so callers need no
 * separate flag.
 */
#include "app/command_hooks.h"

#include "views/file_folder_list.h"
#include "widgets/name_icon_provider.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace quarrion {

void runModalDialog(const CommandHooks& hooks, QDialog& dialog) {
    if (hooks.runDialog) hooks.runDialog(dialog);
    else dialog.exec();
}

SaveFileChoice chooseSaveFile(const CommandHooks& hooks, QWidget* parent, const SaveFileRequest& request,
                              QString& saveFolder) {
    if (hooks.chooseSaveFile) return hooks.chooseSaveFile(request);
    // The dialog opens wherever the last save went.
    const QString folder = saveFolder.isEmpty() ? QDir::homePath() : saveFolder;
    // Declared before the dialog, which does not own it: locals are destroyed in reverse order, so
    // the provider outlives the dialog using it.
    NameIconProvider icons;
    QFileDialog dialog(parent, request.caption, folder, request.filter);
    dialog.setIconProvider(&icons);
    dialog.selectFile(request.defaultName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    SaveFileChoice choice;
    // A cancel returns the empty choice and leaves saveFolder as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return choice;
    choice.path = dialog.selectedFiles().front();
    choice.selectedFilter = dialog.selectedNameFilter();
    saveFolder = QFileInfo(choice.path).absolutePath();
    return choice;
}

QString chooseOpenFile(const CommandHooks& hooks, QWidget* parent, const OpenFileRequest& request) {
    if (hooks.chooseOpenFile) return hooks.chooseOpenFile(request);
    NameIconProvider icons;
    QFileDialog dialog(parent, request.caption);
    dialog.setIconProvider(&icons);
    dialog.setNameFilter(request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The path is split because folder and name are set separately: "/data/a.db" opens "/data"
    // with "a.db" selected.
    if (!request.startPath.isEmpty()) {
        const QFileInfo start(request.startPath);
        dialog.setDirectory(start.absolutePath());
        dialog.selectFile(start.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

bool openFile(const CommandHooks& hooks, const QString& path) {
    if (hooks.openFile) return hooks.openFile(path);
    // fromLocalFile() keeps characters such as "#" or "%" part of the path, where plain URL
    // parsing would take them as a fragment or an escape.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool openPath(const CommandHooks& hooks, const std::string& pathBytes) {
    // The hook takes a QString, so the bytes are decoded for it; the desktop call below gets them
    // undecoded.
    if (hooks.openFile) return hooks.openFile(QFile::decodeName(QByteArray::fromStdString(pathBytes)));
    return openWithDesktop(pathBytes);
}

QString notOpenedText(const QString& what, const QString& path) {
    return QStringLiteral("No program could open ") + what + QLatin1Char(' ') + path;
}

QString writtenFileText(const QString& done, const QString& path, bool desktopRefusedToOpen) {
    QString text = done + QLatin1Char(' ') + path;
    if (desktopRefusedToOpen) text += QStringLiteral(" (no program opened it)");
    return text;
}

}  // namespace quarrion
