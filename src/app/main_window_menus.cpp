// MainWindow's menus: the main menu on the menu bar, each item connected to
// the command of its key, with the key dispatcher for a key without one; and
// the list context menu, shown when the right button is released over a
// result list, each choice acting on the front tab's list.

#include "app/main_window.h"

#include "app/about_dialog.h"
#include "app/accessible_names.h"
#include "app/chart_export.h"
#include "app/database_commands.h"
#include "app/entry_commands.h"
#include "app/export_commands.h"
#include "platform/user_messages.h"
#include "scan/scan_session.h"
#include "views/file_folder_list.h"
#include "views/list_copy.h"
#include "views/size_chart.h"
#include "views/totals_list.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <vector>

namespace quarrion {
namespace {

// One entry of the main menu, in order of addition. under names the menu it
// hangs under: the caption of a menu on the menu bar, or the key of a
// submenu (null: the entry is itself on the menu bar). An entry opens a
// submenu when others hang under it. icons are theme names tried in turn;
// none for an empty list. key is the entry's name as data (the settings and
// the messages of the window name entries by it); command is what choosing
// the entry runs, null for a menu or a separator.
struct MainMenuEntry {
    const char* caption;
    const char* under;
    std::initializer_list<const char*> icons;
    const char* key;
    void (*command)(MainWindow& window);
};


QIcon themeIcon(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
        if (!icon.isNull()) return icon;
    }
    return {};
}

// Shows a list's context menu when the right button is released over its
// rows. The desktop would ask for the menu already when the button goes
// down; that request is dropped here, while the menu key of the keyboard
// still opens the menu through the list's own contextMenuRequested.
class RightReleaseMenu : public QObject {
public:
    RightReleaseMenu(ResultList* list, std::function<void(const QPoint&)> show)
        : QObject(list), show_(std::move(show)) {
        list->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ContextMenu &&
            static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse)
            return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) show_(mouse->globalPosition().toPoint());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(const QPoint&)> show_;
};

// The row the entry commands act on: the list's current row when it is
// selected and stands for a file or folder; null otherwise.
const ListRow* entryRow(const ResultList& list) {
    const QModelIndex current = list.currentIndex();
    if (!current.isValid() || !list.selectionModel()->isRowSelected(current.row(), current.parent())) return nullptr;
    const ListRow& row = list.rows().row(current.row());
    return row.kind == RowKind::File || row.kind == RowKind::Folder ? &row : nullptr;
}

// The row's size in bytes, from its first size column; nothing when it has none.
std::optional<double> sizeOfRow(const ResultList& list, const ListRow& row) {
    const std::vector<ListColumn>& columns = list.rows().columns();
    for (std::size_t c = 0; c < columns.size() && c < row.cells.size(); ++c)
        if (columns[c].kind == ColumnKind::Size) return row.cells[c].number;
    return std::nullopt;
}

}  // namespace

void MainWindow::createMenus() {
    runCommand("createMenus", [this] { createMainMenu(); });
    runCommand("createMenus", [this] { createListMenu(); });
}

void MainWindow::createMainMenu() {
    // Inside the window's own function, so that the commands reach its
    // private ones.
    // Captions are exact: "-" is a separator. (The shortcut column is empty
    // without a trailing TAB, which a screen reader would read out.) Two
    // separators share the key "Spacer1". Each entry of one menu has its own
    // access letter.
    static const MainMenuEntry kMainMenu[] = {
        {"&File", nullptr, {}, "", nullptr},
        {"&Export Data", "&File", {"document-save-as"}, "Export", nullptr},
        {"&XML File...", "Export", {"text-xml", "text-x-generic"}, "ExportXML",
         [](MainWindow& w) { exportReportCommand(w.commandContext(), ReportFormat::Xml); }},
        {"&HTML File...", "Export", {"text-html", "text-x-generic"}, "ExportHTML",
         [](MainWindow& w) { exportReportCommand(w.commandContext(), ReportFormat::Html); }},
        {"&Text File...", "Export", {"text-x-generic"}, "ExportText",
         [](MainWindow& w) { exportReportCommand(w.commandContext(), ReportFormat::Csv); }},
        {"&Excel File...", "Export", {"x-office-spreadsheet"}, "ExportExcel",
         [](MainWindow& w) { exportReportCommand(w.commandContext(), ReportFormat::Excel); }},
        {"&Access Database...", "Export", {"drive-harddisk"}, "ExportMDB",
         [](MainWindow& w) { exportDatabaseCommand(w.commandContext()); }},
        {"Export C&hart", "&File", {"office-chart-bar", "x-office-presentation", "image-x-generic"}, "ExportChart",
         nullptr},
        {"&Entire Chart...", "ExportChart", {"office-chart-bar", "x-office-presentation", "image-x-generic"},
         "ExportChartEntire",
         [](MainWindow& w) { exportChartCommand(w.commandContext(), true); }},
        {"&Visible Portion Only...", "ExportChart", {"office-chart-bar", "x-office-presentation", "image-x-generic"},
         "ExportChartVisible",
         [](MainWindow& w) { exportChartCommand(w.commandContext(), false); }},
        {"&Map Picture...", "ExportChart", {"image-x-generic"}, "ExportMapPicture",
         [](MainWindow& w) { exportMapPictureCommand(w.commandContext()); }},
        {"-", "&File", {}, "Spacer0", nullptr},
        {"&Load from Access Database...", "&File", {"drive-harddisk"}, "LoadMDB",
         [](MainWindow& w) { loadDatabaseCommand(w.commandContext()); }},
        {"&Compare with Saved Scan...", "&File", {"document-open"}, "CompareScan",
         [](MainWindow& w) { compareWithSavedScanCommand(w.commandContext()); }},
        {"&Import ncdu Scan...", "&File", {"document-import", "document-open"}, "ImportNcdu",
         [](MainWindow& w) { importNcduCommand(w.commandContext()); }},
        {"-", "&File", {}, "Spacer2", nullptr},
        {"E&xit", "&File", {}, "ExitApp",
         [](MainWindow& w) { w.close(); }},
        {"&View", nullptr, {}, "", nullptr},
        {"&Refresh [F5]", "&View", {"view-refresh"}, "Refresh",
         [](MainWindow& w) { w.refreshScreen(); }},
        {"&Cancel Scan ", "&View", {"process-stop"}, "CancelScan",
         [](MainWindow& w) { w.cancelScan(); }},
        {"-", "&View", {}, "Spacer1", nullptr},
        {"&Bar Chart", "&View", {"office-chart-bar", "x-office-presentation"}, "ViewBarChart",
         [](MainWindow& w) { w.chooseChartMode(false); }},
        {"&Pie Chart", "&View", {"office-chart-pie", "x-office-presentation"}, "ViewPieChart",
         [](MainWindow& w) { w.chooseChartMode(true); }},
        {"-", "&View", {}, "Spacer1", nullptr},
        {"&File Owners (Slower Scan) ", "&View", {"system-users", "avatar-default"}, "ShowOwners",
         [](MainWindow& w) { w.toggleOwners(); }},
        {"-", "&View", {}, "Spacer3", nullptr},
        {"Show &Disk Usage", "&View", {}, "ShowDiskUsage",
         [](MainWindow& w) { w.toggleDiskUsage(); }},
        {"Stay on &One File System", "&View", {}, "OneFileSystem",
         [](MainWindow& w) { w.toggleOneFileSystem(); }},
        {"E&xclude Patterns...", "&View", {"edit-find"}, "ExcludePatterns",
         [](MainWindow& w) { w.editExcludePatterns(); }},
        {"&Help", nullptr, {}, "", nullptr},
        {"&Contents", "&Help", {"help-contents", "help-browser"}, "HelpContents",
         [](MainWindow& w) { w.showHelpContents(); }},
        {"-", "&Help", {}, "HelpSpacer0", nullptr},
        {"&About", "&Help", {"help-about"}, "HelpAbout",
         [](MainWindow& w) { w.showAbout(); }},
    };
    menuItems_.clear();
    menuCommands_.clear();
    QMenuBar* bar = menuBar();
    bar->clear();
    // The menus opened so far, by the name entries hang under.
    std::map<std::string, QMenu*> menus;
    const auto opensMenu = [](const MainMenuEntry& entry) {
        if (!entry.under) return true;
        for (const MainMenuEntry& other : kMainMenu)
            if (other.under && std::strcmp(other.under, entry.key) == 0) return true;
        return false;
    };
    for (const MainMenuEntry& entry : kMainMenu) {
        const QString caption = QString::fromLatin1(entry.caption);
        const QString key = QString::fromLatin1(entry.key);
        QMenu* parent = entry.under ? menus.at(entry.under) : nullptr;
        QAction* action = nullptr;
        if (opensMenu(entry)) {
            QMenu* submenu = parent ? parent->addMenu(caption) : bar->addMenu(caption);
            menus[entry.under ? entry.key : entry.caption] = submenu;
            action = submenu->menuAction();
        } else if (caption == QLatin1String("-")) {
            action = parent->addSeparator();
        } else {
            action = parent->addAction(caption);
            connect(action, &QAction::triggered, this, [this, action] { dispatchMenuItem(action); });
        }
        action->setData(key);
        action->setIcon(themeIcon(entry.icons));
        menuItems_.push_back(action);
        menuCommands_.push_back(entry.command);
    }
    for (const char* checkable : {"ViewBarChart", "ViewPieChart", "ShowOwners", "ShowDiskUsage", "OneFileSystem"}) {
        QAction* item = menuAction(checkable);
        item->setCheckable(true);
        // The style draws a checked item's picture in place of its check mark.
        item->setIcon({});
    }
    auto* chartModes = new QActionGroup(bar);
    chartModes->setExclusive(true);
    chartModes->addAction(menuAction("ViewBarChart"));
    chartModes->addAction(menuAction("ViewPieChart"));
    nameMenuEntriesForScreenReaders(menuItems_);
    menuAction("ExitApp")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    menuAction("ViewBarChart")->setChecked(true);
    menuAction("ShowOwners")->setChecked(settings().getOwnerInfo);
    menuAction("ShowDiskUsage")->setChecked(settings().showDiskUsage);
    menuAction("OneFileSystem")->setChecked(nextScanSettings().oneFileSystem);
    setScanRunning(scanSession().running());
}

void MainWindow::setScanRunning(bool running) {
    if (QAction* cancel = menuAction("CancelScan")) cancel->setEnabled(running);
}

QAction* MainWindow::menuAction(const char* key) const {
    for (QAction* item : menuItems_)
        if (item->data().toString() == QLatin1String(key)) return item;
    return nullptr;
}

void MainWindow::dispatchMenuItem(QAction* item) {
    runCommand("cp_Click", [&] {
        const auto at = std::find(menuItems_.begin(), menuItems_.end(), item);
        const auto index = static_cast<std::size_t>(at - menuItems_.begin());
        if (at != menuItems_.end() && menuCommands_[index]) return menuCommands_[index](*this);
        // The number the item was added as, counting from 1.
        const QString key = item ? item->data().toString() : QString();
        const std::string number = std::to_string(index + 1);
        showMessage(*messages_, "Unassigned item click [cp_Click(" + number + ")] " + key.toStdString());
        showMessage(*messages_, number + " Clicked.");
    });
}

void MainWindow::cancelScan() { scanSession().requestCancel(); }

void MainWindow::toggleOwners() {
    settings().getOwnerInfo = !settings().getOwnerInfo;
    // A running scan looks owners up, or not, from its next row on.
    scanSession().setLookUpOwners(settings().getOwnerInfo);
    menuAction("ShowOwners")->setChecked(settings().getOwnerInfo);
}

void MainWindow::toggleDiskUsage() {
    settings().showDiskUsage = !settings().showDiskUsage;
    menuAction("ShowDiskUsage")->setChecked(settings().showDiskUsage);
    showSizeMeasure();
}

void MainWindow::toggleOneFileSystem() {
    ScanSettings next = nextScanSettings();
    next.oneFileSystem = !next.oneFileSystem;
    menuAction("OneFileSystem")->setChecked(next.oneFileSystem);
    changeScanSettings(std::move(next));
}

void MainWindow::chooseChartMode(bool pie) {
    // Chosen again while checked, an item is checked again (a click unchecks it).
    menuAction(pie ? "ViewBarChart" : "ViewPieChart")->setChecked(false);
    menuAction(pie ? "ViewPieChart" : "ViewBarChart")->setChecked(true);
    menuAction("ExportChartEntire")->setEnabled(!pie);
    setChartPie(pie);
}

void MainWindow::showAbout() {
    AboutDialog about(this);
    runModalDialog(hooks_, about);
}

void MainWindow::showHelpContents() {
    // A missing page is the browser's to report, not ours; a desktop
    // without a browser is said in the status bar.
    const QString page = QFile::decodeName(QByteArray::fromStdString(programFolder().resource("quarrion.html")));
    if (!openFile(hooks_, page)) pathPanel()->setText(notOpenedText(QStringLiteral("the help page"), page));
}

void MainWindow::createListMenu() {
    listMenu_ = new QMenu(this);
    // Each choice acts on the front tab's list and its title.
    const auto add = [this](const char* icon, const char* caption, const char* key,
                            std::function<void(ResultList&, const std::string& title)> command) {
        QAction* action = listMenu_->addAction(QIcon::fromTheme(QString::fromLatin1(icon)), QString::fromLatin1(caption));
        action->setData(QString::fromLatin1(key));
        connect(action, &QAction::triggered, this, [this, command = std::move(command)] { runOnFrontList(command); });
    };
    add("x-office-spreadsheet", "&Export Entire List to Excel", "ExportExcel",
        [this](ResultList& list, const std::string& title) {
            const auto copy = copyListToWorkbook(list, progressBar(), title, *messages_,
                                           workbookOpener_ ? workbookOpener_ : openWithSpreadsheetProgram);
            if (copy) pathPanel()->setText(writtenFileText(QStringLiteral("List written to"), copy->path, !copy->opened));
        });
    add("edit-copy", "&Copy Entire List to Clipboard", "ExportText",
        [this](ResultList& list, const std::string&) { copyListToClipboard(list, progressBar(), *messages_); });
    listMenu_->addSeparator();
    add("folder-open", "Open Containing &Folder", "OpenContainingFolder", [this](ResultList& list, const std::string&) {
        if (const ListRow* row = entryRow(list)) openContainingFolderCommand(commandContext(), row->key);
    });
    add("user-trash", "Move to &Trash...", "MoveToTrash", [this](ResultList& list, const std::string&) {
        if (const ListRow* row = entryRow(list)) moveToTrashCommand(commandContext(), row->key, sizeOfRow(list, *row));
    });
    for (ResultView* view : views_) {
        ResultList* list = view->menuList().list;
        if (!list) continue;
        new RightReleaseMenu(list, [this](const QPoint& at) { showListMenu(at); });
        connect(list, &ResultList::contextMenuRequested, this, &MainWindow::showListMenu);
    }
}

QAction* MainWindow::listMenuAction(const char* key) const {
    if (!listMenu_) return nullptr;
    for (QAction* action : listMenu_->actions())
        if (action->data().toString() == QLatin1String(key)) return action;
    return nullptr;
}

void MainWindow::showListMenu(const QPoint& globalPosition) {
    if (!listMenu_) return;
    // The entry commands need a file or folder row.
    ResultView* front = frontView();
    const ResultList* list = front ? front->menuList().list : nullptr;
    const bool onEntry = list && entryRow(*list);
    for (const char* key : {"OpenContainingFolder", "MoveToTrash"}) listMenuAction(key)->setEnabled(onEntry);
    listMenu_->popup(globalPosition);
}

void MainWindow::setWorkbookOpener(std::function<bool(const QString& path)> opener) {
    workbookOpener_ = std::move(opener);
}

void MainWindow::runOnFrontList(const std::function<void(ResultList&, const std::string& title)>& command) {
    runCommand("cPLvw_Click", [&] {
        ResultView* front = frontView();
        if (!front) return;
        const ResultView::MenuList menuList = front->menuList();
        if (!menuList.list) return;
        command(*menuList.list, menuList.titlePrefix + selectedFolderKey());
    });
}

}  // namespace quarrion
