/*
 * Opens the folder that holds a list entry, or moves the entry to the desktop trash and brings the
 * window in line with that. The move keeps a fixed order: refuse during a scan, ask, move, and
 * after success forget the entry in the database, drop its tree node and reread the views. A path
 * ending in "/" stands for a folder, which decides both the question's wording and whether a tree
 * node is looked for.
 */
#include "app/entry_commands.h"

#include "app/command_context.h"
#include "app/command_hooks.h"
#include "app/desktop_trash.h"
#include "display/display_formats.h"
#include "platform/errors.h"
#include "platform/path_parts.h"
#include "platform/user_messages.h"
#include "scan/scan_session.h"
#include "settings/error_log.h"
#include "store/entry_removal.h"
#include "store/scan_database.h"
#include "tree/folder_tree.h"
#include "views/file_folder_list.h"
#include "widgets/path_text.h"
#include "widgets/wait_cursor.h"

#include <QLabel>
#include <QTreeWidgetItem>

namespace quarrion {
namespace {

constexpr const char* kModule = kWindowModule;
constexpr const char* kProcedure = "moveToTrash";

bool isFolderPath(const std::string& path) { return !path.empty() && path.back() == '/'; }

// The entry as messages name it: its complete path, a folder's without the
// closing "/".
std::string entryText(const std::string& entryPath) {
    std::string text = entryPath;
    // The length test keeps the root "/" whole, which would otherwise end up as an empty name.
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return displayText(text).toStdString();
}

std::string question(const std::string& entryPath, std::optional<double> size) {
    std::string text = "Move ";
    text += isFolderPath(entryPath) ? "the folder " + entryText(entryPath) + " and everything in it"
                                    : entryText(entryPath);
    // Tests whether a size is known, not its value: an entry of 0 bytes still shows its size.
    if (size) text += " (" + formatSize(*size) + ")";
    return text + " to the trash?";
}

}  // namespace

void openContainingFolderCommand(const CommandContext& window, const std::string& entryPath) {
    const std::string folder(PathView(entryPath).parentFolder());
    if (!openPath(window.commandHooks, folder))
        window.pathPanel->setText(notOpenedText(QStringLiteral("the folder"), displayText(folder)));
}

void moveToTrashCommand(const CommandContext& window, std::string entryPath, std::optional<double> size) {
    if (window.scanSession.running()) {
        showMessage(window.messages, "A scan is running.  Nothing can be moved to the trash until it has ended.");
        return;
    }
    if (!askYesNo(window.messages, question(entryPath, size), false)) return;
    std::string reason;
    {
        // The block ends the wait cursor's life before an error box can open.
        WaitCursor wait;
        reason = moveToDesktopTrash(entryPath);
    }
    if (!reason.empty()) {
        // The box shows the path as text, the log keeps its bytes.
        showError(window.messages, "Could not move " + entryText(entryPath) + " to the trash: " + reason +
                                         ".  Nothing was changed.");
        logError(kErrGeneric, "Could not move " + entryPath + " to the trash: " + reason, kModule, kProcedure, true);
        return;
    }
    // Must follow the move, so that a failed one leaves the records alone. The log takes its size
    // from the result, because the size parameter may be empty.
    const ForgottenEntry forgotten = forgetEntry(window.database.db(), entryPath);
    logEvent("Moved to the trash: " + entryPath + " (" + formatSize(static_cast<double>(forgotten.size)) + ")",
             kModule, kProcedure);
    // Deleting the item also deletes the nodes below it and takes it out of the tree; a folder
    // without a node is passed over.
    if (isFolderPath(entryPath))
        if (QTreeWidgetItem* node = findNode(window.tree, entryPath)) delete node;
    window.rereadReplacedRecords();
    window.pathPanel->setText(QStringLiteral("Moved %1 to the trash")
                                    .arg(QString::fromStdString(entryText(entryPath))));
}

}  // namespace quarrion
