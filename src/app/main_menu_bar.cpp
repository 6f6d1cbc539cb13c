#include "app/main_menu_bar.h"

#include "app/accessible_names.h"
#include "app/chart_export.h"
#include "app/database_commands.h"
#include "app/export_commands.h"
#include "platform/user_messages.h"
#include "settings/error_log.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>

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
    MainMenuBar::Command command;
};

using Commands = MainMenuCommands;

// Captions are exact: "-" is a separator. (The shortcut column is empty
// without a trailing TAB, which a screen reader would read out.) Two
// separators share the key "Spacer1". Each entry of one menu has its own
// access letter.
const MainMenuEntry kMainMenu[] = {
    {"&File", nullptr, {}, "", nullptr},
    {"&Export Data", "&File", {"document-save-as"}, "Export", nullptr},
    {"&XML File...", "Export", {"text-xml", "text-x-generic"}, "ExportXML",
     [](MainMenuBar&, const Commands& c) { exportReportCommand(c.context(), ReportFormat::Xml); }},
    {"&HTML File...", "Export", {"text-html", "text-x-generic"}, "ExportHTML",
     [](MainMenuBar&, const Commands& c) { exportReportCommand(c.context(), ReportFormat::Html); }},
    {"&Text File...", "Export", {"text-x-generic"}, "ExportText",
     [](MainMenuBar&, const Commands& c) { exportReportCommand(c.context(), ReportFormat::Csv); }},
    {"&Excel File...", "Export", {"x-office-spreadsheet"}, "ExportExcel",
     [](MainMenuBar&, const Commands& c) { exportReportCommand(c.context(), ReportFormat::Excel); }},
    {"&Access Database...", "Export", {"drive-harddisk"}, "ExportMDB",
     [](MainMenuBar&, const Commands& c) { exportDatabaseCommand(c.context()); }},
    {"Export C&hart", "&File", {"office-chart-bar", "x-office-presentation", "image-x-generic"}, "ExportChart",
     nullptr},
    {"&Entire Chart...", "ExportChart", {"office-chart-bar", "x-office-presentation", "image-x-generic"},
     "ExportChartEntire", [](MainMenuBar&, const Commands& c) { exportChartCommand(c.context(), true); }},
    {"&Visible Portion Only...", "ExportChart", {"office-chart-bar", "x-office-presentation", "image-x-generic"},
     "ExportChartVisible", [](MainMenuBar&, const Commands& c) { exportChartCommand(c.context(), false); }},
    {"&Map Picture...", "ExportChart", {"image-x-generic"}, "ExportMapPicture",
     [](MainMenuBar&, const Commands& c) { exportMapPictureCommand(c.context()); }},
    {"-", "&File", {}, "Spacer0", nullptr},
    {"&Load from Access Database...", "&File", {"drive-harddisk"}, "LoadMDB",
     [](MainMenuBar&, const Commands& c) { loadDatabaseCommand(c.context()); }},
    {"&Compare with Saved Scan...", "&File", {"document-open"}, "CompareScan",
     [](MainMenuBar&, const Commands& c) { compareWithSavedScanCommand(c.context()); }},
    {"&Import ncdu Scan...", "&File", {"document-import", "document-open"}, "ImportNcdu",
     [](MainMenuBar&, const Commands& c) { importNcduCommand(c.context()); }},
    {"-", "&File", {}, "Spacer2", nullptr},
    {"E&xit", "&File", {}, "ExitApp", [](MainMenuBar&, const Commands& c) { c.exit(); }},
    {"&View", nullptr, {}, "", nullptr},
    {"&Refresh [F5]", "&View", {"view-refresh"}, "Refresh", [](MainMenuBar&, const Commands& c) { c.refresh(); }},
    {"&Cancel Scan ", "&View", {"process-stop"}, "CancelScan",
     [](MainMenuBar&, const Commands& c) { c.cancelScan(); }},
    {"-", "&View", {}, "Spacer1", nullptr},
    {"&Bar Chart", "&View", {"office-chart-bar", "x-office-presentation"}, "ViewBarChart",
     [](MainMenuBar& menu, const Commands& c) {
         menu.showChartMode(false);
         c.showChart(false);
     }},
    {"&Pie Chart", "&View", {"office-chart-pie", "x-office-presentation"}, "ViewPieChart",
     [](MainMenuBar& menu, const Commands& c) {
         menu.showChartMode(true);
         c.showChart(true);
     }},
    {"-", "&View", {}, "Spacer1", nullptr},
    {"&File Owners (Slower Scan) ", "&View", {"system-users", "avatar-default"}, "ShowOwners",
     [](MainMenuBar&, const Commands& c) { c.toggleOwners(); }},
    {"-", "&View", {}, "Spacer3", nullptr},
    {"Show &Disk Usage", "&View", {}, "ShowDiskUsage", [](MainMenuBar&, const Commands& c) { c.toggleDiskUsage(); }},
    {"Stay on &One File System", "&View", {}, "OneFileSystem",
     [](MainMenuBar&, const Commands& c) { c.toggleOneFileSystem(); }},
    {"E&xclude Patterns...", "&View", {"edit-find"}, "ExcludePatterns",
     [](MainMenuBar&, const Commands& c) { c.editExcludePatterns(); }},
    {"&Help", nullptr, {}, "", nullptr},
    {"&Contents", "&Help", {"help-contents", "help-browser"}, "HelpContents",
     [](MainMenuBar&, const Commands& c) { c.showHelpContents(); }},
    {"-", "&Help", {}, "HelpSpacer0", nullptr},
    {"&About", "&Help", {"help-about"}, "HelpAbout", [](MainMenuBar&, const Commands& c) { c.showAbout(); }},
};

QIcon themeIcon(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
        if (!icon.isNull()) return icon;
    }
    return {};
}

bool opensMenu(const MainMenuEntry& entry) {
    if (!entry.under) return true;
    for (const MainMenuEntry& other : kMainMenu)
        if (other.under && std::strcmp(other.under, entry.key) == 0) return true;
    return false;
}

}  // namespace

MainMenuBar::MainMenuBar(QMenuBar* bar, MainMenuCommands commands, UserMessages& messages)
    : QObject(bar), commands_(std::move(commands)), messages_(messages) {
    bar->clear();
    // The menus opened so far, by the name entries hang under.
    std::map<std::string, QMenu*> menus;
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
            connect(action, &QAction::triggered, this, [this, action] { dispatch(action); });
        }
        action->setData(key);
        action->setObjectName(key);
        action->setIcon(themeIcon(entry.icons));
        items_.push_back(action);
        itemCommands_.push_back(entry.command);
    }
    for (const char* checkable : {"ViewBarChart", "ViewPieChart", "ShowOwners", "ShowDiskUsage", "OneFileSystem"}) {
        QAction* item = action(checkable);
        item->setCheckable(true);
        // The style draws a checked item's picture in place of its check mark.
        item->setIcon({});
    }
    auto* chartModes = new QActionGroup(bar);
    chartModes->setExclusive(true);
    chartModes->addAction(action("ViewBarChart"));
    chartModes->addAction(action("ViewPieChart"));
    nameMenuEntriesForScreenReaders(items_);
    action("ExitApp")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    action("ViewBarChart")->setChecked(true);
    setScanRunning(false);
}

QAction* MainMenuBar::action(const char* key) const {
    for (QAction* item : items_)
        if (item->data().toString() == QLatin1String(key)) return item;
    return nullptr;
}

void MainMenuBar::dispatch(QAction* item) {
    runLogged(kWindowModule, "cp_Click", [&] {
        const auto at = std::find(items_.begin(), items_.end(), item);
        const auto index = static_cast<std::size_t>(at - items_.begin());
        if (at != items_.end() && itemCommands_[index]) return itemCommands_[index](*this, commands_);
        // The number the item was added as, counting from 1.
        const QString key = item ? item->data().toString() : QString();
        const std::string number = std::to_string(index + 1);
        showMessage(messages_, "Unassigned item click [cp_Click(" + number + ")] " + key.toStdString());
        showMessage(messages_, number + " Clicked.");
    });
}

void MainMenuBar::showChartMode(bool pie) {
    // Chosen again while checked, an item is checked again (a click unchecks it).
    action(pie ? "ViewBarChart" : "ViewPieChart")->setChecked(false);
    action(pie ? "ViewPieChart" : "ViewBarChart")->setChecked(true);
    action("ExportChartEntire")->setEnabled(!pie);
}

void MainMenuBar::setScanRunning(bool running) { action("CancelScan")->setEnabled(running); }

void MainMenuBar::setChecked(const char* key, bool checked) { action(key)->setChecked(checked); }

}  // namespace quarrion
