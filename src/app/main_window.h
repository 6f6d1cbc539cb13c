#pragma once
// MainWindow: the main window. Creating it starts the program (startUp) and
// closing it ends the program (prepareToClose, saveSettingsOnClose).
//
// From top to bottom: the menu bar (main_menu_bar.h); a row with the path
// box and the "Go" button above the folder tree on the left and the result
// tabs filling the rest, with a handle between them that the user drags (the
// tree column's width is kept in the settings); the status bar with its
// panels (status_panels.h). Tools and tests find the parts as the window's
// children by object name: "pathBox", "goButton", "folderTree", the
// splitter "treeAndTabs", the lists' menu "listMenu" (list_menu.h) and the
// views' refresh timer "viewRefreshTimer"; the views by their types.
//
// The window owns everything long-lived: the session (settings, error log,
// scan database), the scan session, and the window's widgets. Every
// handler runs on the window's thread; a scan runs on a thread of its own and
// the window only starts it, steers it (cancel, the folder to scan next) and
// shows what it reports, so a click, a refresh, Go or closing the window can
// arrive while it runs. The views read the database through a connection of
// their own, never the scan's.

#include "app/command_context.h"
#include "app/command_hooks.h"
#include "app/export_options.h"
#include "app/scan_option_changes.h"
#include "scan/folder_walker.h"
#include "session/app_session.h"

#include <QMainWindow>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTreeWidgetItem;

namespace quarrion {

class FolderTree;
class ScanSession;
class ListMenu;
class ResultTabs;
class MainMenuBar;
class MessageBoxMessages;
class StatusPanels;
class WindowScanUi;
class ScanThread;
class WindowViews;

// What the window uses of the world beyond its own widgets, where a caller
// puts its own in place of the real one (the tests do). None is owned; each
// outlives the window.
struct WindowServices {
    // Where the window's messages and questions go; null: message boxes of
    // the window's own.
    UserMessages* messages = nullptr;
    // The dialogs and the desktop as the menu commands reach them; null: the
    // real ones.
    CommandHooks* commandHooks = nullptr;
    // How the scans read (reader threads, hooks), as it is when each scan
    // starts; null: the defaults.
    const WalkOptions* walkOptions = nullptr;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Runs startUp with the program folder's settings, template and
    // animation. When start-up fails early (logged), the window still opens
    // but without its menus, its views and the tree's folders. While the window lives, its messages are also
    // the installed sink (platform/user_messages.h) the error log shows
    // through.
    explicit MainWindow(const ProgramFolder& folder, const WindowServices& services = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Types a path given as bytes (the command line's PATH) into the path
    // box and runs Go: the box shows its display text, but Go uses the bytes
    // themselves, so a folder whose name is not valid UTF-8 is still found.
    void goToPath(const std::string& pathBytes);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The long-lived objects, owned by the window for the whole run.
    Settings& settings() { return session_.settings(); }
    const ProgramFolder& programFolder() const { return session_.folder(); }
    // The tree column's width in pixels now.
    int treeColumnWidth() const;
    QLabel* pathPanel() const;
    QProgressBar* progressBar() const;
    // The key of the selected tree node ("ROOT", a folder path ending in
    // "/"), or empty text when no node is selected.
    std::string selectedFolderKey() const;
    // After the scan records were replaced as a whole (a loaded database),
    // or changed below the folders shown (an entry moved to the trash):
    // every view reads them afresh for the selected folder at once — the
    // item count, the chart (empty when no folder is selected) and the front
    // tab; the other views follow when their tab comes to the front.
    void showReplacedRecords();
    // What a menu command reaches of the window, as it is now.
    CommandContext commandContext();

    // Selects a folder (a click on its node): loads its child folders (or
    // marks it " (Access Denied)" in red), scans it unless a scan runs (then
    // the running scan is cancelled and this node is scanned when it has
    // unwound), shows the item count and rebuilds the front tab's view.
    // Nothing happens for the root, for null, or once the window is closing.
    // A folder gone from disk gives the message "Path not found.". All but
    // the loading of child folders follows the tree readers' answer about the
    // folder (folderChecked); another folder clicked before that answer takes
    // over: this one is then neither scanned nor shown.
    void selectFolderNode(QTreeWidgetItem* node);
    // The refresh command (F5): forgets the rows of the selected folder and
    // of everything below it and clicks it again, so the walk reads the whole
    // subtree with the current scan options; with no selected node says "You
    // must first select a folder.".
    void refreshSelectedFolder();
    // The Go button (and Enter in the path box): selects or adds the node of
    // the typed folder and clicks it; a typed path that is no folder gives the
    // "Directory not found." message. A relative path counts from the
    // program's current folder.
    void goToPathInBox();

    // Runs one user command of the window (a click, a key, a menu choice, a
    // timer tick): its failure ends it, is shown (unless silent) and logged
    // as frmMain.procedure. False when it failed.
    bool runCommand(const char* procedure, const std::function<void()>& command, bool silent = false);
    void buildWindow();
    // Gives the tree column this width (within what the window allows).
    void setTreeColumnWidth(int width);
    void startUp(const ProgramFolder& folder);
    void prepareToClose();
    void saveSettingsOnClose();
    void showSwitchedTab();
    // Go for a typed path given as bytes. Whether it is a folder is asked
    // on the tree's readers and its node revealed level by level; a newer Go
    // or click stops it.
    void goToTypedPath(const std::string& typedBytes);
    void showDirectoryNotFound();
    // Go's steps once the typed folder is known to be on disk: its node is
    // found, revealed below its drive (revealFolderNodeLater with reveal) or
    // added under the root, then selected and clicked (added: made by Go).
    void goToFolder(const std::string& folder, std::uint64_t reveal);
    void selectRevealedNode(QTreeWidgetItem* node, bool added);

    // The result views' steps (window_views.h), which do nothing while
    // there are no views (start-up failed).
    void showFrontView();
    void tellViewsFolderSelected();
    void resetResultViews();
    void setViewsScanRunning(bool running);
    // Starts the scan of a folder key on the scan thread.
    void startScan(const std::string& key);
    // The tree readers' answer about a folder: marks it when it cannot be
    // listed or entered, and goes on with the latest click when it is that
    // folder's (its scan, or "Path not found.", or its records).
    void folderChecked(const std::string& key, bool onDisk, bool listable, bool enterable);
    // The scan thread's end: the flags, the folder chosen meanwhile, the
    // status texts and the front view.
    void scanFinished(bool walked);
    // Clicks the folder chosen while the scan ran, forgetting its rows first
    // when it was refreshed.
    void clickNextFolder(const std::string& key, bool forgetFirst);
    void markAccessDenied(QTreeWidgetItem* node);
    void showItemCount();
    void showItemCount(std::int64_t items);
    void clickNodeByKey(const std::string& key);
    QTreeWidgetItem* rootNode() const;

    // Makes the result views on their tabs (window_views.h).
    void createResultViews();
    // Works out the measure the views show and says it in the size panel
    // (window_views.h). True on a change.
    bool updateSizeMeasure();
    // The same, rebuilding the front view on a change.
    void showSizeMeasure();
    void editExcludePatterns();
    // A folder opened from a view (a chart bar, a folder row, a tile, a
    // history row): selected in the tree, its node made when it is none yet,
    // and clicked; failures logged under procedure.
    void openFolderOfView(const char* procedure, const std::string& folderKey);

    // The main menu on the menu bar and the result lists' context menu
    // (main_menu_bar.h, list_menu.h).
    void createMenus();
    // Called when a scan starts (true) and when it has ended (false).
    void setScanRunning(bool running);
    // The main menu's commands that the window itself carries out.
    void toggleOwners();
    void toggleDiskUsage();
    void toggleOneFileSystem();
    void showAbout();
    void showHelpContents();

    AppSession session_;
    std::unique_ptr<ScanSession> scan_;
    std::unique_ptr<MessageBoxMessages> messageBoxes_;
    UserMessages* messages_ = nullptr;
    UserMessages* formerlyInstalledMessages_ = nullptr;
    std::unique_ptr<WindowScanUi> scanUi_;
    ScanThread* scanThread_ = nullptr;
    WalkOptions defaultWalkOptions_;
    const WalkOptions* walkOptions_ = &defaultWalkOptions_;
    std::atomic<std::int64_t> itemsAfterScan_ = -1;  // counted by the scan's thread at its end
    bool closing_ = false;  // from the moment the window is asked to close
    // Set after a load or import: a folder that this disk does not hold (a
    // scan made on another machine) is shown from the records, its child
    // folders in the tree and its views, and never scanned; "Path not found."
    // only when no record lies at or below it either.
    bool recordsLoadedFromFile_ = false;
    std::string lastClickedKey_;  // keyboard moves click the node they reach
    std::string clickAwaitingCheck_;  // the folder clicked last, until the readers' answer about it
    ScanOptionChanges scanOptions_{session_.settings()};

    QLineEdit* pathBox_ = nullptr;
    QPushButton* goButton_ = nullptr;
    FolderTree* folderTree_ = nullptr;
    QSplitter* splitter_ = nullptr;
    ResultTabs* resultTabs_ = nullptr;
    StatusPanels* statusPanels_ = nullptr;
    WindowViews* views_ = nullptr;  // a child of the window; null when start-up failed
    MainMenuBar* mainMenu_ = nullptr;  // null when start-up failed
    ListMenu* listMenu_ = nullptr;     // null when start-up failed
    ExportOptions export_;
    CommandHooks defaultHooks_;
    CommandHooks* hooks_ = &defaultHooks_;
    DialogStarts dialogStarts_;
};

}  // namespace quarrion
