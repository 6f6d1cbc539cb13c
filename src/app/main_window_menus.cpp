// MainWindow's menus: the main menu on the menu bar with its dispatcher
// runMenuItem, and the list context menu, shown when the right button is
// released over a result list, with its choices routed to the list copies.

#include "app/main_window.h"

#include "app/about_dialog.h"
#include "app/chart_export.h"
#include "app/database_commands.h"
#include "app/entry_commands.h"
#include "app/export_commands.h"
#include "platform/user_messages.h"
#include "scan/scan_recorder.h"
#include "settings/error_log.h"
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

#include <initializer_list>
#include <iterator>
#include <vector>

namespace quarrion {
namespace {

constexpr const char* kModule = "frmMain";

// One entry of the main menu, in order of addition. parent is the item
// number of the menu it hangs under (0: the menu bar). icons are theme names
// tried in turn; none for an empty list.
struct MainMenuEntry {
    const char* caption;
    int parent;
    std::initializer_list<const char*> icons;
    const char* key;
};

// Captions are exact: "-" is a separator. (The shortcut column is empty
// without a trailing TAB, which a screen reader would read out.) Two
// separators share the key "Spacer1". Bar and pie are neighbours: each
// command unchecks the other by its number.
const MainMenuEntry kMainMenu[] = {
    {"&File", 0, {}, ""},
    {"&Export Data", 1, {"document-save-as"}, "Export"},
    {"&XML File...", 2, {"text-xml", "text-x-generic"}, "ExportXML"},
    {"&HTML File...", 2, {"text-html", "text-x-generic"}, "ExportHTML"},
    {"&Text File...", 2, {"text-x-generic"}, "ExportText"},
    {"&Excel File...", 2, {"x-office-spreadsheet"}, "ExportExcel"},
    {"&Access Database...", 2, {"drive-harddisk"}, "ExportMDB"},
    {"&Export Chart", 1, {"office-chart-bar", "x-office-presentation", "image-x-generic"}, "ExportChart"},
    {"&Entire Chart...", 8, {"office-chart-bar", "x-office-presentation", "image-x-generic"}, "ExportChartEntire"},
    {"&Visible Portion Only...", 8, {"office-chart-bar", "x-office-presentation", "image-x-generic"},
     "ExportChartVisible"},
    {"-", 1, {}, "Spacer0"},
    {"Load from Access Database...", 1, {"drive-harddisk"}, "LoadMDB"},
    {"Compare with Saved Scan...", 1, {"document-open"}, "CompareScan"},
    {"Import ncdu Scan...", 1, {"document-import", "document-open"}, "ImportNcdu"},
    {"-", 1, {}, "Spacer2"},
    {"Exit", 1, {}, "ExitApp"},
    {"&View", 0, {}, ""},
    {"&Refresh [F5]", 17, {"view-refresh"}, "Refresh"},
    {"&Cancel Scan ", 17, {"process-stop"}, "CancelScan"},
    {"-", 17, {}, "Spacer1"},
    {"&Bar Chart", 17, {"office-chart-bar", "x-office-presentation"}, "ViewBarChart"},
    {"&Pie Chart", 17, {"office-chart-pie", "x-office-presentation"}, "ViewPieChart"},
    {"-", 17, {}, "Spacer1"},
    {"&File Owners (Slower Scan) ", 17, {"system-users", "avatar-default"}, "ShowOwners"},
    {"-", 17, {}, "Spacer3"},
    {"Show &Disk Usage", 17, {}, "ShowDiskUsage"},
    {"Stay on &One File System", 17, {}, "OneFileSystem"},
    {"E&xclude Patterns...", 17, {"edit-find"}, "ExcludePatterns"},
    {"&Help", 0, {}, ""},
    {"&Contents", 29, {"help-contents", "help-browser"}, "HelpContents"},
    {"-", 29, {}, "HelpSpacer0"},
    {"&About", 29, {"help-about"}, "HelpAbout"},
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
    return row.tag == QLatin1String("FILE") || row.tag == QLatin1String("FOLDER") ? &row : nullptr;
}

// The row's size in bytes, from its first size column; nothing when it has none.
std::optional<double> sizeOfRow(const ResultList& list, const ListRow& row) {
    const std::vector<ListColumn>& columns = list.rows().columns();
    for (std::size_t c = 0; c < columns.size() && c < row.cells.size(); ++c)
        if (columnKindOfTag(columns[c].tag) == ColumnKind::Size) return row.cells[c].number;
    return std::nullopt;
}

}  // namespace

void MainWindow::createMenus() {
    try {
        createMainMenu();
    } catch (const std::exception& e) {
        logError(e, kModule, "createMenus");
    }
    createListMenu();
}

void MainWindow::createMainMenu() {
    menuItems_.clear();
    QMenuBar* bar = menuBar();
    bar->clear();
    // An entry that other entries hang under opens a submenu.
    std::vector<bool> opensMenu(std::size(kMainMenu) + 1, false);
    for (const MainMenuEntry& entry : kMainMenu) opensMenu[static_cast<std::size_t>(entry.parent)] = true;
    // The submenu each item number opens (null for the others).
    std::vector<QMenu*> menus;
    for (const MainMenuEntry& entry : kMainMenu) {
        const QString caption = QString::fromLatin1(entry.caption);
        const QString key = QString::fromLatin1(entry.key);
        QMenu* parent = entry.parent > 0 ? menus[static_cast<std::size_t>(entry.parent - 1)] : nullptr;
        QAction* action = nullptr;
        QMenu* submenu = nullptr;
        const int itemNumber = static_cast<int>(menuItems_.size()) + 1;
        if (opensMenu[static_cast<std::size_t>(itemNumber)]) {
            submenu = parent ? parent->addMenu(caption) : bar->addMenu(caption);
            action = submenu->menuAction();
        } else if (caption == QLatin1String("-")) {
            action = parent->addSeparator();
        } else {
            action = parent->addAction(caption);
            connect(action, &QAction::triggered, this, [this, itemNumber] { runMenuItem(itemNumber); });
        }
        action->setData(key);
        action->setIcon(themeIcon(entry.icons));
        menus.push_back(submenu);
        menuItems_.push_back(action);
    }
    for (const char* checkable : {"ViewBarChart", "ViewPieChart", "ShowOwners", "ShowDiskUsage", "OneFileSystem"}) {
        QAction* item = menuItemByKey(checkable);
        item->setCheckable(true);
        // The style draws a checked item's picture in place of its check mark.
        item->setIcon({});
    }
    auto* chartModes = new QActionGroup(bar);
    chartModes->setExclusive(true);
    chartModes->addAction(menuItemByKey("ViewBarChart"));
    chartModes->addAction(menuItemByKey("ViewPieChart"));
    menuItemByKey("ViewBarChart")->setChecked(true);
    menuItemByKey("ShowOwners")->setChecked(settings().getOwnerInfo);
    menuItemByKey("ShowDiskUsage")->setChecked(settings().showDiskUsage);
    menuItemByKey("OneFileSystem")->setChecked(nextScanSettings().oneFileSystem);
    setScanRunning(search().processing);
}

void MainWindow::setScanRunning(bool running) {
    if (QAction* cancel = menuItemByKey("CancelScan")) cancel->setEnabled(running);
}

QAction* MainWindow::menuItem(int itemNumber) const {
    if (itemNumber < 1 || itemNumber > menuItemCount()) return nullptr;
    return menuItems_[static_cast<std::size_t>(itemNumber - 1)];
}

QAction* MainWindow::menuItemByKey(const char* key) const {
    for (QAction* item : menuItems_)
        if (item->data().toString() == QLatin1String(key)) return item;
    return nullptr;
}

void MainWindow::runMenuItem(int itemNumber) {
    try {
        QAction* item = menuItem(itemNumber);
        const QString itemKey = item ? item->data().toString() : QString();
        const QString key = itemKey.toUpper();
        if (key == QLatin1String("EXPORTHTML")) {
            exportReportCommand(*this, ReportFormat::Html);
        } else if (key == QLatin1String("EXPORTMDB")) {
            exportDatabaseCommand(*this);
        } else if (key == QLatin1String("EXPORTTEXT")) {
            exportReportCommand(*this, ReportFormat::Csv);
        } else if (key == QLatin1String("EXPORTXML")) {
            exportReportCommand(*this, ReportFormat::Xml);
        } else if (key == QLatin1String("EXPORTEXCEL")) {
            exportReportCommand(*this, ReportFormat::Excel);
        } else if (key == QLatin1String("EXPORTCHARTENTIRE")) {
            exportChartCommand(*this, true);
        } else if (key == QLatin1String("EXPORTCHARTVISIBLE")) {
            exportChartCommand(*this, false);
        } else if (key == QLatin1String("LOADMDB")) {
            loadDatabaseCommand(*this);
        } else if (key == QLatin1String("COMPARESCAN")) {
            compareWithSavedScanCommand(*this);
        } else if (key == QLatin1String("IMPORTNCDU")) {
            importNcduCommand(*this);
        } else if (key == QLatin1String("EXITAPP")) {
            close();
        } else if (key == QLatin1String("REFRESH")) {
            refreshScreen();
        } else if (key == QLatin1String("CANCELSCAN")) {
            // Only a running scan is cancelled: the flag is cleared when a
            // scan ends, so set while idle it would stop the next one.
            if (search().processing) search().CancelScan = true;
        } else if (key == QLatin1String("SHOWOWNERS")) {
            settings().getOwnerInfo = !settings().getOwnerInfo;
            item->setChecked(settings().getOwnerInfo);
        } else if (key == QLatin1String("SHOWDISKUSAGE")) {
            settings().showDiskUsage = !settings().showDiskUsage;
            item->setChecked(settings().showDiskUsage);
            showSizeMeasure();
        } else if (key == QLatin1String("ONEFILESYSTEM")) {
            ScanSettings next = nextScanSettings();
            next.oneFileSystem = !next.oneFileSystem;
            item->setChecked(next.oneFileSystem);
            changeScanSettings(std::move(next));
        } else if (key == QLatin1String("EXCLUDEPATTERNS")) {
            editExcludePatterns();
        } else if (key == QLatin1String("VIEWBARCHART") || key == QLatin1String("VIEWPIECHART")) {
            const bool pie = key == QLatin1String("VIEWPIECHART");
            // Bar is the item before pie: each unchecks its neighbour.
            if (QAction* other = menuItem(pie ? itemNumber - 1 : itemNumber + 1)) other->setChecked(false);
            item->setChecked(true);
            if (QAction* entire = menuItemByKey("ExportChartEntire")) entire->setEnabled(!pie);
            setChartPie(pie);
        } else if (key == QLatin1String("HELPABOUT")) {
            AboutDialog about(this);
            runModalDialog(hooks_, about);
        } else if (key == QLatin1String("HELPCONTENTS")) {
            // A missing page is the browser's to report, not ours.
            openFile(hooks_, QFile::decodeName(QByteArray::fromStdString(programFolder().resource("quarrion.html"))));
        } else {
            const std::string number = std::to_string(itemNumber);
            showMessage("Unassigned item click [cp_Click(" + number + ")] " + itemKey.toStdString());
            showMessage(number + " Clicked.");
        }
    } catch (const std::exception& e) {
        logError(e, kModule, "cp_Click");
    }
}

void MainWindow::createListMenu() {
    try {
        listMenu_ = new QMenu(this);
        QAction* excel = listMenu_->addAction(QIcon::fromTheme(QStringLiteral("x-office-spreadsheet")),
                                           QStringLiteral("&Export Entire List to Excel"));
        excel->setData(QStringLiteral("ExportExcel"));
        QAction* clipboard = listMenu_->addAction(QIcon::fromTheme(QStringLiteral("edit-copy")),
                                               QStringLiteral("&Copy Entire List to Clipboard"));
        clipboard->setData(QStringLiteral("ExportText"));
        listMenu_->addSeparator();
        QAction* containing = listMenu_->addAction(QIcon::fromTheme(QStringLiteral("folder-open")),
                                                QStringLiteral("Open Containing &Folder"));
        containing->setData(QStringLiteral("OpenContainingFolder"));
        QAction* trash = listMenu_->addAction(QIcon::fromTheme(QStringLiteral("user-trash")),
                                           QStringLiteral("Move to &Trash..."));
        trash->setData(QStringLiteral("MoveToTrash"));
        // The choice is routed by its position in the menu (1-based), not by its key.
        connect(listMenu_, &QMenu::triggered, this,
                [this](QAction* action) { runListMenuItem(static_cast<int>(listMenu_->actions().indexOf(action)) + 1); });
        ResultList* lists[] = {filesList_, typesList_, ownersList_};
        for (ResultList* list : lists) {
            if (!list) continue;
            new RightReleaseMenu(list, [this](const QPoint& at) { showListMenu(at); });
            connect(list, &ResultList::contextMenuRequested, this, &MainWindow::showListMenu);
        }
    } catch (const std::exception& e) {
        logError(e, kModule, "createMenus");
    }
}

void MainWindow::showListMenu(const QPoint& globalPosition) {
    if (!listMenu_) return;
    // The entry commands need a file or folder row.
    const ResultList* list = listOfTab(resultTabs_->currentIndex());
    const bool onEntry = list && entryRow(*list);
    for (int itemNumber : {kOpenContainingFolderItem, kMoveToTrashItem})
        listMenu_->actions().at(itemNumber - 1)->setEnabled(onEntry);
    listMenu_->popup(globalPosition);
}

void MainWindow::setWorkbookOpener(std::function<bool(const QString& path)> opener) {
    workbookOpener_ = std::move(opener);
}

void MainWindow::runListMenuItem(int itemNumber) {
    try {
        ResultList* list = nullptr;
        std::string title;
        switch (resultTabs_->currentIndex()) {
            case ResultTabs::kFilesTab:
                list = filesList_;
                title = "Details - ";
                break;
            case ResultTabs::kTypesTab:
                list = typesList_;
                title = "File Types - ";
                break;
            case ResultTabs::kOwnersTab:
                list = ownersList_;
                title = "Owners - ";
                break;
            default: return;
        }
        if (!list) return;
        title += selectedFolderKey();
        if (itemNumber == 1) {
            const auto copy = printToExcel(*list, progressBar(), title,
                                           workbookOpener_ ? workbookOpener_ : openWithSpreadsheetProgram);
            if (copy) pathPanel()->setText(writtenFileText(QStringLiteral("List written to"), copy->path, !copy->opened));
        } else if (itemNumber == 2) {
            copyClipboardLvw(*list, progressBar());
        } else if (itemNumber == kOpenContainingFolderItem || itemNumber == kMoveToTrashItem) {
            const ListRow* row = entryRow(*list);
            if (!row) return;
            if (itemNumber == kOpenContainingFolderItem)
                openContainingFolderCommand(row->key);
            else
                moveToTrashCommand(*this, row->key, sizeOfRow(*list, *row));
        }
    } catch (const std::exception& e) {
        logError(e, kModule, "cPLvw_Click");
    }
}

}  // namespace quarrion
