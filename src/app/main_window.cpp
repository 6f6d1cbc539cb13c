// MainWindow (main_window.h): its widgets and start-up, the folder clicks
// and Go, the start and end of a scan, the window's own menu commands, and
// the steps it hands to its views (window_views.h) and menus.
#include "app/main_window.h"

#include "app/about_dialog.h"
#include "app/accessible_names.h"
#include "app/exclude_patterns_dialog.h"
#include "app/list_menu.h"
#include "app/main_menu_bar.h"
#include "app/message_box_messages.h"
#include "app/result_tabs.h"
#include "app/scan_thread.h"
#include "app/status_panels.h"
#include "app/window_scan_ui.h"
#include "app/window_views.h"
#include "display/view_queries.h"
#include "platform/file_system.h"
#include "scan/folder_walker.h"
#include "scan/scan_history.h"
#include "scan/scan_session.h"
#include "settings/error_log.h"
#include "store/scan_comparison.h"
#include "tree/folder_tree.h"
#include "widgets/key_release_action.h"
#include "widgets/path_text.h"
#include "widgets/wait_cursor.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quarrion {
namespace {

constexpr const char* kPathBoxText = "(Type network [UNC] path here)";
constexpr const char* kAccessDenied = " (Access Denied)";
constexpr const char* kIconFile = "quarrion.svg";
constexpr int kMinimumTreeColumnWidth = 120;
constexpr int kDefaultWidth = 1100;
constexpr int kDefaultHeight = 720;


// A typed relative path counts from the current folder: keys are absolute.
std::string absoluteTypedPath(const std::string& typed) {
    if (typed.empty() || typed[0] == '/') return typed;
    return pathBytes(QDir::currentPath()) + "/" + typed;
}

bool endsWithAccessDenied(const QString& text) {
    const QString suffix = QString::fromLatin1(kAccessDenied).trimmed();
    return text.right(suffix.size()).toUpper() == suffix.toUpper();
}

bool isNavigationKey(int key) {
    switch (key) {
        case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right:
        case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
            return true;
        default:
            return false;
    }
}

}  // namespace

MainWindow::MainWindow(const ProgramFolder& folder, const WindowServices& services, QWidget* parent)
    : QMainWindow(parent) {
    UserMessages* messages = services.messages;
    if (services.commandHooks) hooks_ = services.commandHooks;
    if (services.walkOptions) walkOptions_ = services.walkOptions;
    if (!messages) {
        messageBoxes_ = std::make_unique<MessageBoxMessages>(this);
        messages = messageBoxes_.get();
    }
    messages_ = messages;
    formerlyInstalledMessages_ = setUserMessages(messages_);
    buildWindow();
    startUp(folder);
}

MainWindow::~MainWindow() {
    // The scan thread uses the session and the scan object: it ends first.
    if (scan_) scan_->requestCancel();
    if (scanThread_) scanThread_->wait();
    // The views' reader threads keep connections to the scan database: they
    // end before the session closes it, so that its close is the last one and
    // removes the write-ahead log.
    delete takeCentralWidget();
    setUserMessages(formerlyInstalledMessages_);
}

void MainWindow::buildWindow() {
    auto* central = new QWidget(this);
    auto* columns = new QHBoxLayout(central);
    columns->setContentsMargins(6, 6, 6, 4);
    columns->setSpacing(0);
    // The tree column and the tabs share the width; the user drags the
    // handle between them, and the tabs take what the window gains.
    splitter_ = new QSplitter(Qt::Horizontal, central);
    splitter_->setObjectName(QStringLiteral("treeAndTabs"));
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(6);

    auto* left = new QWidget(splitter_);
    left->setMinimumWidth(kMinimumTreeColumnWidth);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(4);
    auto* pathRow = new QHBoxLayout;
    pathRow->setSpacing(4);
    pathBox_ = new QLineEdit(QString::fromLatin1(kPathBoxText), left);
    pathBox_->setObjectName(QStringLiteral("pathBox"));
    pathBox_->setToolTip(tr("A folder or network share to scan; Enter runs Go"));
    goButton_ = new QPushButton(tr("Go"), left);
    goButton_->setObjectName(QStringLiteral("goButton"));
    goButton_->setFixedWidth(std::max(48, goButton_->fontMetrics().horizontalAdvance("Go") + 24));
    pathRow->addWidget(pathBox_, 1);
    pathRow->addWidget(goButton_);
    leftColumn->addLayout(pathRow);
    folderTree_ = new FolderTree(left);
    folderTree_->setObjectName(QStringLiteral("folderTree"));
    folderTree_->setHeaderHidden(true);
    folderTree_->setColumnCount(1);
    folderTree_->setUniformRowHeights(true);
    folderTree_->setSelectionMode(QAbstractItemView::SingleSelection);
    leftColumn->addWidget(folderTree_, 1);

    resultTabs_ = new ResultTabs(splitter_);
    // Below this the tabs keep their size instead of vanishing.
    resultTabs_->setMinimumSize(240, 160);
    splitter_->addWidget(left);
    splitter_->addWidget(resultTabs_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    columns->addWidget(splitter_);
    setCentralWidget(central);

    statusPanels_ = new StatusPanels(statusBar());
    resize(kDefaultWidth, kDefaultHeight);

    connect(goButton_, &QPushButton::clicked, this, &MainWindow::goToPathInBox);
    connect(pathBox_, &QLineEdit::returnPressed, this, &MainWindow::goToPathInBox);
    pathBox_->installEventFilter(this);
    folderTree_->installEventFilter(this);
    connect(folderTree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { selectFolderNode(item); });
    connect(folderTree_, &FolderTree::folderAccessChecked, this,
            [this](const QByteArray& key, bool onDisk, bool listable, bool enterable) {
                folderChecked(key.toStdString(), onDisk, listable, enterable);
            });
    // The expansion handler logs its own failures (frmMain.tvw_Expand).
    connect(folderTree_, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { expandFolderNode(folderTree_, item); });
    connect(resultTabs_, &QTabWidget::currentChanged, this, &MainWindow::showSwitchedTab);
    new KeyReleaseAction(this, Qt::Key_F5, [this] { refreshSelectedFolder(); });
    // The tree, not the path box with its hint, has the focus at the start.
    folderTree_->setFocus();
}

int MainWindow::treeColumnWidth() const { return splitter_->sizes().value(0); }

void MainWindow::setTreeColumnWidth(int width) {
    const int total = splitter_->width() > 0 ? splitter_->width() : kDefaultWidth;
    width = std::max(width, kMinimumTreeColumnWidth);
    splitter_->setSizes({width, std::max(total - width, resultTabs_->minimumWidth())});
}

void MainWindow::startUp(const ProgramFolder& folder) {
    // Settings, error log and the scan database, in that order.
    const bool started = session_.startUp(folder, kWindowModule);
    scan_ = std::make_unique<ScanSession>(session_.database(), session_.settings(), *messages_);
    scanUi_ = std::make_unique<WindowScanUi>(statusPanels_->pathPanel(), statusPanels_->ratePanel());
    scanThread_ = new ScanThread(this);
    connect(scanThread_, &ScanThread::finished, this, &MainWindow::scanFinished);
    setTreeColumnWidth(session_.settings().treeColumnWidth);
    if (!started) return;
    runCommand("form_load", [&] {
        // Before the views exist, which name themselves.
        nameControlsForScreenReaders(pathBox_, goButton_, folderTree_);
        createResultViews();
        createMenus();
        updateSizeMeasure();
        statusPanels_->openBusyAnimation(folder.resource("busy.gif"));
        // The drives and their marks follow from the tree's readers.
        buildTreeTop(folderTree_, session_.iniFile());
        folderTree_->setRecordedFolders([this](const std::string& key, std::size_t limit) {
            if (!recordsLoadedFromFile_) return std::vector<std::string>();
            return readRecordedSubfolders(session_.database().views(), key, limit);
        });
        setWindowTitle(QStringLiteral("Quarrion "));
        setWindowIcon(QIcon(QFile::decodeName(QByteArray::fromStdString(folder.resource(kIconFile)))));
        resultTabs_->setCurrentIndex(0);
    });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    prepareToClose();
    saveSettingsOnClose();
    // A scan still running stops at its next folder entry; the window's
    // destruction waits for its thread, so the program ends only after it.
    event->accept();
}

void MainWindow::prepareToClose() {
    closing_ = true;
    if (views_) views_->stopRefreshing();
}

void MainWindow::saveSettingsOnClose() {
    // Closing the window never shows an error box.
    runCommand("form_unload", [&] {
        session_.settings().treeColumnWidth = treeColumnWidth();
        if (scan_) scan_->requestCancel();
        // Changes waiting for a running scan to end are kept all the same.
        Settings saved = session_.settings();
        scanOptions_.addWaitingTo(saved);
        session_.writeBackSettings(saved);
    }, true);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pathBox_ && event->type() == QEvent::FocusIn) {
        // After the click that gave the focus, so typing replaces the whole text.
        QTimer::singleShot(0, pathBox_, &QLineEdit::selectAll);
    } else if (watched == pathBox_ && event->type() == QEvent::MouseButtonRelease &&
               pathBox_->text() == QLatin1String(kPathBoxText)) {
        // A click into the hint, focused already or not, selects all of it
        // (after the box's own handling of the release, which may deselect).
        QTimer::singleShot(0, pathBox_, &QLineEdit::selectAll);
    } else if (watched == folderTree_ && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        QTreeWidgetItem* current = folderTree_->currentItem();
        if (!key->isAutoRepeat() && isNavigationKey(key->key()) && current &&
            nodeKey(current) != lastClickedKey_)
            selectFolderNode(current);
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::runCommand(const char* procedure, const std::function<void()>& command, bool silent) {
    return runLogged(kWindowModule, procedure, command, silent);
}

QTreeWidgetItem* MainWindow::rootNode() const { return folderTree_->topLevelItemCount() > 0 ? folderTree_->topLevelItem(0) : nullptr; }

void MainWindow::selectFolderNode(QTreeWidgetItem* node) {
    if (!node || closing_) return;
    runCommand("tvw_NodeClick", [&] {
        if (node == rootNode()) return;
        const std::string key = nodeKey(node);
        lastClickedKey_ = key;
        clickAwaitingCheck_ = key;
        folderTree_->cancelReveals();  // a folder on its way from an older Go is not clicked
        tellViewsFolderSelected();
        // Listed on the tree's readers, which also find out whether it is on
        // disk and can be listed and entered (a hung mount must not hold up
        // the window): the click goes on with that answer (folderChecked); the
        // nodes follow. A folder not on disk gets its recorded child folders.
        folderTree_->loadChildFoldersLater(
            node, [tree = folderTree_](QTreeWidgetItem* loaded) { addPlaceholders(tree, loaded, false); },
            {.checkAccess = true, .dropped = {}});
    });
}

void MainWindow::folderChecked(const std::string& key, bool onDisk, bool listable, bool enterable) {
    if (closing_) return;
    runCommand("tvw_NodeClick", [&] {
        // Not listed, or listed but not entered (its entries' names only, their sizes unknown).
        if (onDisk && !(listable && enterable))
            if (QTreeWidgetItem* node = findNode(folderTree_, key)) markAccessDenied(node);
        // Only the latest click goes on.
        if (key != clickAwaitingCheck_) return;
        clickAwaitingCheck_.clear();
        if (!onDisk) {
            if (!recordsLoadedFromFile_ || !holdsRowsAtOrBelow(session_.database().views(), key)) {
                showError(*messages_, "Path not found.");
                return;
            }
            // A loaded scan's folder that this disk does not hold: its
            // records in the views, no scan.
        } else {
            statusPanels_->startBusyAnimation();
            if (scan_->running())
                scan_->scanNext(key, /*forgetFirst=*/false);  // the running walk stops, then this node is clicked
            else
                startScan(key);
        }
        WaitCursor wait;
        showFrontView();
    });
}

void MainWindow::startScan(const std::string& key) {
    const Settings& settings = session_.settings();
    scan_->setHistoryStore(settings.keepHistory ? std::optional(historyStoreLocation(session_.folder(), settings))
                                                : std::nullopt);
    scan_->begin(*scanUi_);
    setScanRunning(true);
    setViewsScanRunning(true);
    scanThread_->start([this, key, options = *walkOptions_] {
        const bool walked = scan_->walk(key, *scanUi_, options);
        // Counting a million rows takes longer than the window may wait: it
        // is done here, on the scan's thread, once the rows are written.
        try {
            itemsAfterScan_ = valueInt(session_.database().db().scalar("select count(*) as total from details"));
        } catch (const std::exception&) {
            itemsAfterScan_ = -1;
        }
        return walked;
    });
}

void MainWindow::scanFinished(bool walked) {
    const ScanSession::End end = scan_->finish(*scanUi_, walked);
    setViewsScanRunning(false);
    scanOptions_.applyWaiting();
    if (views_) views_->scanEnded();
    if (end.nextFolder) clickNextFolder(*end.nextFolder, end.forgetFirst);
    setScanRunning(scan_->running());  // the next folder's scan may have started
    if (closing_) return;
    if (end.historyProblem) messages_->showMessage(*end.historyProblem);
    if (end.historyNote) messages_->showMessage(*end.historyNote);
    runCommand("tvw_NodeClick", [&] {
        if (itemsAfterScan_ >= 0)
            showItemCount(itemsAfterScan_);
        else
            showItemCount();
        if (!scan_->running()) statusPanels_->stopBusyAnimation();
        WaitCursor wait;
        updateSizeMeasure();
        showFrontView();
    });
}

void MainWindow::clickNextFolder(const std::string& key, bool forgetFirst) {
    if (forgetFirst) {
        // Refreshed while the scan ran: the folder is forgotten now that no
        // walk writes, then scanned afresh.
        runCommand("refreshScreen", [&] {
            scan_->recorder().forgetFolder(key);
            resetResultViews();
        });
    }
    clickNodeByKey(key);
}

void MainWindow::markAccessDenied(QTreeWidgetItem* node) {
    if (!endsWithAccessDenied(node->text(0))) node->setText(0, node->text(0) + QString::fromLatin1(kAccessDenied));
    node->setForeground(0, QBrush(Qt::red));
}

void MainWindow::showItemCount() {
    showItemCount(valueInt(session_.database().views().scalar("select count(*) as total from details")));
}

void MainWindow::showItemCount(std::int64_t items) {
    statusPanels_->ratePanel()->setText(QString::number(items) + QStringLiteral(" items."));
}

void MainWindow::clickNodeByKey(const std::string& key) {
    if (closing_) return;  // a folder chosen during the scan is not scanned once closing
    if (QTreeWidgetItem* node = findNode(folderTree_, key)) selectFolderNode(node);
}

void MainWindow::refreshSelectedFolder() {
    runCommand("refreshScreen", [&] {
        const QList<QTreeWidgetItem*> selected = folderTree_->selectedItems();
        if (selected.isEmpty()) {
            showMessage(*messages_, "You must first select a folder.");
            return;
        }
        QTreeWidgetItem* node = selected.front();
        if (scan_->running()) {
            // No row may change under the running walk: it stops, and the
            // folder is forgotten and scanned when it has.
            scan_->scanNext(nodeKey(node), /*forgetFirst=*/true);
            return;
        }
        scan_->recorder().forgetFolder(nodeKey(node));
        // Every view reads the folder afresh: kept rows would show file
        // types or owners that are gone from it.
        resetResultViews();
        selectFolderNode(node);
    });
}

void MainWindow::goToPathInBox() { goToTypedPath(pathBytes(pathBox_->text())); }

void MainWindow::goToTypedPath(const std::string& typedBytes) {
    runCommand("cmdGo_Click", [&] {
        const std::string typed = absoluteTypedPath(typedBytes);
        const std::uint64_t reveal = folderTree_->startReveal();
        if (typed.empty()) {
            showDirectoryNotFound();
            return;
        }
        // Whether it is a folder is asked on the tree's readers (a hung mount
        // must not hold up the window); Go goes on with the answer.
        folderTree_->runLater([this, typed, reveal, check = folderTree_->childFolderReader().accessCheck()] {
            const bool onDisk = check(withTrailingSlash(typed)).onDisk;
            return std::function<void()>([this, typed, reveal, onDisk] {
                if (!folderTree_->revealIsCurrent(reveal) || closing_) return;
                runCommand("cmdGo_Click", [&] {
                    if (onDisk)
                        goToFolder(typed, reveal);
                    else
                        showDirectoryNotFound();
                });
            });
        });
    });
}

void MainWindow::showDirectoryNotFound() {
    showError(*messages_, "Directory not found.  You can select a directory in the list on the left "
                "hand side of the screen, or try again.");
}

void MainWindow::goToFolder(const std::string& folder, std::uint64_t reveal) {
    const std::string key = withTrailingSlash(folder);
    if (QTreeWidgetItem* node = findNode(folderTree_, key)) {
        selectRevealedNode(node, /*added=*/false);
        return;
    }
    // A folder below a drive or share is shown in its place there; only
    // one below none of them gets a node of its own under the root.
    revealFolderNodeLater(folderTree_, key, reveal, [this, folder, key](QTreeWidgetItem* node) {
        runCommand("cmdGo_Click", [&] {
            if (!node) {
                node = addNode(folderTree_, rootNode(), key, QString());
                if (!node) return;
                node->setText(0, displayText(folder));
            }
            selectRevealedNode(node, /*added=*/true);
        });
    });
}

void MainWindow::selectRevealedNode(QTreeWidgetItem* node, bool added) {
    // Selecting may expand ancestors, whose listings follow later.
    node = selectTreeNode(folderTree_, node);
    if (!node) return;
    folderTree_->setFocus();
    // Known to be a folder: a node just made gets its expand mark; the
    // click loads the child folders.
    if (added) addPlaceholders(folderTree_, node, true, [](const std::string&) { return true; });
    selectFolderNode(node);
}

void MainWindow::goToPath(const std::string& pathBytes) {
    pathBox_->setText(displayText(pathBytes));
    goToTypedPath(pathBytes);
}

void MainWindow::showSwitchedTab() {
    runCommand("xtab_TabSwitch", [&] {
        WaitCursor wait;
        showFrontView();
    });
}

std::string MainWindow::selectedFolderKey() const {
    const QList<QTreeWidgetItem*> selected = folderTree_->selectedItems();
    return selected.isEmpty() ? std::string() : nodeKey(selected.front());
}

QLabel* MainWindow::pathPanel() const { return statusPanels_->pathPanel(); }
QProgressBar* MainWindow::progressBar() const { return statusPanels_->progressBar(); }

CommandContext MainWindow::commandContext() {
    return CommandContext{
        this,
        session_.database(),
        session_.settings(),
        session_.iniFile(),
        *scan_,
        *messages_,
        session_.folder(),
        folderTree_,
        pathPanel(),
        progressBar(),
        views_ ? views_->chart() : nullptr,
        views_ ? views_->map() : nullptr,
        views_ ? views_->sizeMeasure() : SizeMeasure::Apparent,
        export_,
        *hooks_,
        dialogStarts_,
        [this](std::unique_ptr<SavedScan> saved) {
            if (views_) views_->setSavedScan(std::move(saved));
        },
        [this] { showReplacedRecords(); },
        [this] { recordsLoadedFromFile_ = true; },
    };
}

void MainWindow::createMenus() {
    runCommand("createMenus", [this] {
        MainMenuCommands commands;
        commands.context = [this] { return commandContext(); };
        commands.exit = [this] { close(); };
        commands.refresh = [this] { refreshSelectedFolder(); };
        commands.cancelScan = [this] { scan_->requestCancel(); };
        commands.showChart = [this](bool pie) {
            if (views_) views_->setChartPie(pie);
        };
        commands.toggleOwners = [this] { toggleOwners(); };
        commands.toggleDiskUsage = [this] { toggleDiskUsage(); };
        commands.toggleOneFileSystem = [this] { toggleOneFileSystem(); };
        commands.editExcludePatterns = [this] { editExcludePatterns(); };
        commands.showHelpContents = [this] { showHelpContents(); };
        commands.showAbout = [this] { showAbout(); };
        mainMenu_ = new MainMenuBar(menuBar(), std::move(commands), *messages_);
        mainMenu_->setChecked("ShowOwners", settings().lookUpOwners);
        mainMenu_->setChecked("ShowDiskUsage", settings().showDiskUsage);
        mainMenu_->setChecked("OneFileSystem", scanOptions_.next().oneFileSystem);
        mainMenu_->setScanRunning(scan_->running());
    });
    runCommand("createMenus", [this] {
        const auto frontList = [this] {
            ResultView* front = views_ ? views_->frontView() : nullptr;
            const ResultView::MenuList menuList = front ? front->menuList() : ResultView::MenuList{};
            return ListMenu::Target{menuList.list, menuList.titlePrefix + selectedFolderKey()};
        };
        listMenu_ = new ListMenu(frontList, [this] { return commandContext(); }, this);
        if (!views_) return;
        for (ResultView* view : views_->views())
            if (ResultList* list = view->menuList().list) listMenu_->attach(list);
    });
}

void MainWindow::setScanRunning(bool running) {
    if (mainMenu_) mainMenu_->setScanRunning(running);
}

void MainWindow::toggleOwners() {
    settings().lookUpOwners = !settings().lookUpOwners;
    // A running scan looks owners up, or not, from its next row on.
    scan_->setLookUpOwners(settings().lookUpOwners);
    mainMenu_->setChecked("ShowOwners", settings().lookUpOwners);
}

void MainWindow::toggleDiskUsage() {
    settings().showDiskUsage = !settings().showDiskUsage;
    mainMenu_->setChecked("ShowDiskUsage", settings().showDiskUsage);
    showSizeMeasure();
}

void MainWindow::toggleOneFileSystem() {
    ScanOptionChanges::Options next = scanOptions_.next();
    next.oneFileSystem = !next.oneFileSystem;
    mainMenu_->setChecked("OneFileSystem", next.oneFileSystem);
    scanOptions_.change(std::move(next), scan_->running());
}

void MainWindow::editExcludePatterns() {
    ScanOptionChanges::Options next = scanOptions_.next();
    ExcludePatternsDialog dialog(next.excludePatterns, this);
    runModalDialog(*hooks_, dialog);
    if (dialog.result() != QDialog::Accepted) return;
    next.excludePatterns = dialog.patterns();
    scanOptions_.change(std::move(next), scan_->running());
}

void MainWindow::showAbout() {
    AboutDialog about(this);
    runModalDialog(*hooks_, about);
}

void MainWindow::showHelpContents() {
    // A missing page is the browser's to report, not ours; a desktop
    // without a browser is said in the status bar.
    const QString page = QFile::decodeName(QByteArray::fromStdString(programFolder().resource("quarrion.html")));
    if (!openFile(*hooks_, page)) pathPanel()->setText(notOpenedText(QStringLiteral("the help page"), page));
}

void MainWindow::createResultViews() {
    WindowViewsHooks hooks;
    hooks.selectedFolderKey = [this] { return selectedFolderKey(); };
    hooks.scanRunning = [this] { return scan_->running(); };
    hooks.openFolder = [this](const char* procedure, const std::string& key) { openFolderOfView(procedure, key); };
    hooks.context = [this] { return commandContext(); };
    views_ = new WindowViews(*resultTabs_, *folderTree_, session_.database(), session_.settings(), *messages_,
                             historyStoreLocation(session_.folder(), session_.settings()), std::move(hooks), this);
}

void MainWindow::showFrontView() {
    if (views_) views_->showFrontView();
}

void MainWindow::tellViewsFolderSelected() {
    if (views_) views_->tellFolderSelected();
}

void MainWindow::resetResultViews() {
    if (views_) views_->resetViews();
}

void MainWindow::setViewsScanRunning(bool running) {
    if (views_) views_->setScanRunning(running);
}

void MainWindow::showReplacedRecords() {
    if (views_) views_->forgetDiskUsageRecords();
    updateSizeMeasure();
    resetResultViews();
    showItemCount();
    // The views that follow the selection behind other tabs, then the front one.
    tellViewsFolderSelected();
    showFrontView();
}

bool MainWindow::updateSizeMeasure() {
    bool changed = false;
    runCommand("showSizeMeasure", [&] {
        if (!views_) return;
        const bool wanted = settings().showDiskUsage;
        changed = views_->updateSizeMeasure(wanted);
        statusPanels_->showSizeMeasure(wanted, views_->sizeMeasure());
    });
    return changed;
}

void MainWindow::showSizeMeasure() {
    // The other views read afresh when their tab comes to the front.
    if (updateSizeMeasure()) showFrontView();
}

void MainWindow::openFolderOfView(const char* procedure, const std::string& folderKey) {
    runCommand(procedure, [&] {
        // The folder's level is loaded when it is no node yet (its parent's
        // listing may still be on its way); the click follows its listing.
        const auto select = [this, procedure](QTreeWidgetItem* node) {
            runCommand(procedure, [&] {
                if (node) node = selectTreeNode(folderTree_, node);
                if (node) selectFolderNode(node);
            });
        };
        if (QTreeWidgetItem* node = findNode(folderTree_, folderKey))
            select(node);
        else
            revealFolderNodeLater(folderTree_, folderKey, folderTree_->startReveal(), select);
    });
}

}  // namespace quarrion
