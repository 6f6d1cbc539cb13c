#include "app/database_commands.h"

#include "app/command_context.h"
#include "app/command_hooks.h"
#include "app/export_commands.h"
#include "display/display_formats.h"
#include "exchange/ncdu_import.h"
#include "exchange/ncdu_reader.h"
#include "platform/errors.h"
#include "platform/local_time.h"
#include "platform/program_folder.h"
#include "platform/user_messages.h"
#include "scan/scan_session.h"
#include "settings/ini_file.h"
#include "store/database_transfer.h"
#include "store/scan_comparison.h"
#include "store/scan_database.h"
#include "tree/folder_tree.h"
#include "tree/tree_persistence.h"
#include "widgets/path_text.h"
#include "widgets/wait_cursor.h"

#include <QFile>
#include <QLabel>
#include <QTreeWidget>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

namespace quarrion {
namespace {

constexpr const char* kFilter = "Quarrion Scan Database (*.db);;All Files (*.*)";
constexpr const char* kNcduFilter = "ncdu Export (*.json);;All Files (*.*)";
constexpr const char* kScanRunning =
    "A scan is running.  Cancel it or let it finish, then choose the command again.";

// The commands wait for a running scan: true, and said, while one runs.
bool refusedDuringScan(const CommandContext& window) {
    if (!window.scanSession.running()) return false;
    showMessage(window.messages, kScanRunning);
    return true;
}

// The export's target as bytes; empty when the dialog was cancelled or an
// existing file is to stay.
std::string chooseExportPath(const CommandContext& window) {
    SaveFileRequest request;
    request.caption = QStringLiteral("Export Scan Database");
    request.filter = QString::fromLatin1(kFilter);
    request.defaultName = QString::fromStdString(defaultScanDatabaseName(currentUnixTime()));
    const SaveFileChoice choice =
        chooseSaveFile(window.commandHooks, window.dialogParent, request, window.dialogStarts.saveFolder);
    if (choice.path.isEmpty()) return {};
    const std::string path = pathBytes(choice.path);
    return confirmOverwrite(window, path) ? path : std::string();
}

// The file to open as bytes; empty when the dialog was cancelled. previous
// is where the dialog starts and gets the chosen file.
std::string chooseOpenPath(const CommandContext& window, const QString& caption, const char* filter, QString& previous) {
    const OpenFileRequest request{caption, QString::fromLatin1(filter), previous};
    const QString chosen = chooseOpenFile(window.commandHooks, window.dialogParent, request);
    if (chosen.isEmpty()) return {};
    previous = chosen;
    return pathBytes(chosen);
}

// The scan database to load (or compare with) as bytes; empty when the
// dialog was cancelled.
std::string chooseLoadPath(const CommandContext& window, const QString& caption = QStringLiteral("Load Scan Database")) {
    return chooseOpenPath(window, caption, kFilter, window.dialogStarts.lastLoaded);
}

void rebuildStartTree(const CommandContext& window) {
    FolderTree* tree = window.tree;
    tree->clear();
    buildTreeTop(tree, window.iniFile);
}

}  // namespace

void exportDatabaseCommand(const CommandContext& window) {
    if (refusedDuringScan(window)) return;
    const std::string path = chooseExportPath(window);
    if (path.empty()) return;
    WaitCursor wait;
    // The copy carries the tree as it is shown now.
    if (!saveTreeNodes(window.tree, window.database.db())) return;
    try {
        copyDatabaseTo(window.database.db(), path);
    } catch (const AppError& error) {
        showError(window.messages, "Error " + std::to_string(error.number()) +
                                         " exporting the scan database: " + error.what() + ".  Please try again.");
        return;
    }
    window.pathPanel->setText(writtenFileText(QStringLiteral("Scan database saved to"), displayText(path)));
}

// Replaces the window's records and tree with the scan database file at
// path, as the load command does; shownPath names what the user chose. A file
// that cannot be loaded shows why and changes nothing.
void loadIntoWindow(const CommandContext& window, const std::string& path, const std::string& shownPath) {
    try {
        loadScanDatabaseFile(window.database.db(), path, [&window](std::int64_t done, std::int64_t total) {
            // An older file's folder totals are worked out once, here.
            window.pathPanel->setText(QStringLiteral("Working out folder totals: %1 of %2 files")
                                            .arg(done)
                                            .arg(total));
            window.pathPanel->repaint();
        });
    } catch (const DatabaseLoadError& error) {
        showError(window.messages,
                  "Could not load " + shownPath + ": " + error.what() + ".  The current scan records are kept.");
        return;
    }
    window.markRecordsFromFile();
    if (loadTreeNodes(window.tree, window.database.db()))
        addMachineNodes(window.tree, window.iniFile);  // this machine's drives stay
    else
        rebuildStartTree(window);
    window.compareWithScan(nullptr);
    window.rereadReplacedRecords();
    const std::int64_t records = valueInt(window.database.db().scalar("SELECT count(*) FROM details"));
    window.pathPanel->setText(QStringLiteral("Loaded %1 %2 from %3")
                                    .arg(records)
                                    .arg(records == 1 ? QStringLiteral("record") : QStringLiteral("records"),
                                         displayText(shownPath)));
}

void loadDatabaseCommand(const CommandContext& window) {
    if (refusedDuringScan(window)) return;
    const std::string path = chooseLoadPath(window);
    if (path.empty()) return;
    WaitCursor wait;
    loadIntoWindow(window, path, path);
}

void importNcduCommand(const CommandContext& window) {
    if (refusedDuringScan(window)) return;
    const std::string path =
        chooseOpenPath(window, QStringLiteral("Import ncdu Scan"), kNcduFilter, window.dialogStarts.lastImported);
    if (path.empty()) return;
    WaitCursor wait;
    const std::string refused = "Could not import " + path + ": ";
    const std::string kept = ".  The current scan records are kept.";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        showError(window.messages, refused + std::strerror(errno) + kept);
        return;
    }
    // The import becomes a scan database of its own, which is then
    // loaded as any other.
    const std::string imported = window.programFolder.home("ncdu-import.db");
    try {
        importNcduToFile(fd, window.programFolder.resource("001.dat"), imported, window.messages);
    } catch (const AppError& error) {
        close(fd);
        showError(window.messages, refused + error.what() + kept);
        return;
    }
    close(fd);
    struct RemovedAfter {
        const std::string& path;
        ~RemovedAfter() { unlink(path.c_str()); }
    } removed{imported};
    loadIntoWindow(window, imported, path);
}

void compareWithSavedScanCommand(const CommandContext& window) {
    if (refusedDuringScan(window)) return;
    std::string currentFolder;
    try {
        currentFolder = scannedFolder(window.database.views());
    } catch (const ComparisonError& error) {
        showError(window.messages,
                  std::string("Nothing to compare: the current records are no scan of one folder (") + error.what() +
                      ").");
        return;
    }
    const std::string path = chooseLoadPath(window, QStringLiteral("Compare with Saved Scan"));
    if (path.empty()) return;
    WaitCursor wait;
    std::unique_ptr<SavedScan> saved;
    try {
        saved = std::make_unique<SavedScan>(path, currentFolder);
    } catch (const ComparisonError& error) {
        showError(window.messages, "Could not compare with " + path + ": " + error.what() + ".");
        return;
    }
    window.compareWithScan(std::move(saved));
    window.pathPanel->setText(QStringLiteral("Compared with %1").arg(displayText(path)));
}

}  // namespace quarrion
