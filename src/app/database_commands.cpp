#include "app/database_commands.h"

#include "app/frm_main.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/user_messages.h"
#include "scan/scan_command.h"
#include "scan/search.h"
#include "settings/error_log.h"
#include "store/database_transfer.h"
#include "tree/folder_tree.h"
#include "tree/tree_persistence.h"
#include "views/wait_cursor.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTreeWidget>

#include <exception>
#include <string>

namespace quarrion {
namespace {

constexpr const char* kModule = "frmMain";
constexpr const char* kProcedure = "cp_Click";
constexpr const char* kFilter = "Quarrion Scan Database (*.db);;All Files (*.*)";
constexpr const char* kScanRunning =
    "A scan is running.  Cancel it or let it finish, then choose the command again.";

DatabaseFileChooser& installedChooser() {
    static DatabaseFileChooser chooser;
    return chooser;
}

// The path of the previous choice: the next dialog starts there.
QString& previousChoice() {
    static QString path;
    return path;
}

QString desktopFileDialog(QWidget* parent, const DatabaseFileRequest& request) {
    QFileDialog dialog(parent, request.caption);
    dialog.setNameFilter(request.filter);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (request.save) dialog.setDefaultSuffix(QStringLiteral("db"));
    if (!request.suggestedPath.isEmpty()) {
        const QFileInfo suggested(request.suggestedPath);
        dialog.setDirectory(suggested.absolutePath());
        dialog.selectFile(suggested.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

// The chosen path as bytes; empty when the dialog was cancelled.
std::string choosePath(frmMain& window, const DatabaseFileRequest& request) {
    const DatabaseFileChooser& chooser = installedChooser();
    const QString chosen = chooser ? chooser(&window, request) : desktopFileDialog(&window, request);
    if (chosen.isEmpty()) return {};
    previousChoice() = chosen;
    return QFile::encodeName(chosen).toStdString();
}

QString suggestedExportPath() {
    const QString name = QString::fromStdString(defaultScanDatabaseName(currentUnixTime()));
    const QString& previous = previousChoice();
    return previous.isEmpty() ? name : QFileInfo(previous).absolutePath() + '/' + name;
}

bool confirmOverwrite(const std::string& path) {
    return !fileExists(path) || askYesNo("Overwrite existing file?", false);
}

void rebuildStartTree(frmMain& window) {
    QTreeWidget* tree = window.tree();
    tree->clear();
    initializeTreeView(tree, window.regSettings());
    if (tree->topLevelItemCount() > 0) getDummyFolders(tree, tree->topLevelItem(0), false);
}

}  // namespace

void setDatabaseFileChooser(DatabaseFileChooser chooser) { installedChooser() = std::move(chooser); }

void exportDatabaseCommand(frmMain& window) {
    try {
        if (window.search().processing) {
            showMessage(kScanRunning);
            return;
        }
        const std::string path =
            choosePath(window, {true, QStringLiteral("Export Scan Database"), QString::fromLatin1(kFilter),
                                suggestedExportPath()});
        if (path.empty() || !confirmOverwrite(path)) return;
        WaitCursor wait;
        // The copy carries the tree as it is shown now.
        if (!tvwSaveNodes(window.tree(), window.database().db())) return;
        try {
            copyDatabaseTo(window.database().db(), path);
        } catch (const AppError& error) {
            showMessage("Error " + std::to_string(error.number()) + " exporting the scan database: " + error.what() +
                        ".  Please try again.");
        }
    } catch (const std::exception& error) {
        logError(error, kModule, kProcedure);
    }
}

void loadDatabaseCommand(frmMain& window) {
    try {
        if (window.search().processing) {
            showMessage(kScanRunning);
            return;
        }
        const std::string path = choosePath(
            window, {false, QStringLiteral("Load Scan Database"), QString::fromLatin1(kFilter), previousChoice()});
        if (path.empty()) return;
        WaitCursor wait;
        try {
            loadScanDatabaseFile(window.database().db(), path);
        } catch (const DatabaseLoadError& error) {
            showMessage("Could not load " + path + ": " + error.what() + ".  The current scan records are kept.");
            return;
        }
        if (!tvwLoadNodes(window.tree(), window.database().db())) rebuildStartTree(window);
    } catch (const std::exception& error) {
        logError(error, kModule, kProcedure);
    }
}

}  // namespace quarrion
