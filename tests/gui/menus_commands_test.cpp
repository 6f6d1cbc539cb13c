// The main menu on the menu bar and its dispatcher, driven in the real window.

#include "window_test_fixture.h"

#include "app/about_dialog.h"
#include "app/export_dialog.h"
#include "views/size_chart.h"

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <filesystem>

namespace quarrion::test {
namespace {

// Item numbers of the main menu that the tests click.
constexpr int kExportMenu = 2;
constexpr int kExportHtml = 4;
constexpr int kEntireChart = 9;
constexpr int kSpacer0 = 11;
constexpr int kExit = 16;
constexpr int kRefresh = 18;
constexpr int kCancelScan = 19;
constexpr int kBarChart = 21;
constexpr int kPieChart = 22;
constexpr int kOwners = 24;
constexpr int kDiskUsage = 26;
constexpr int kOneFileSystem = 27;
constexpr int kHelpContents = 30;
constexpr int kAbout = 32;

class Menus : public WindowTest {
protected:
    QAction* item(int n) { return window->menuItem(n); }
    void go(const std::string& path) {
        window->goToPath(QString::fromStdString(path));
        window->waitForScan();
    }
};

struct MenuRow {
    int number;
    const char* caption;
    int parent;  // 0: on the menu bar
    const char* key;
};

const MenuRow kExpectedMenu[] = {
    {1, "&File", 0, ""},
    {2, "&Export Data", 1, "Export"},
    {3, "&XML File...", 2, "ExportXML"},
    {4, "&HTML File...", 2, "ExportHTML"},
    {5, "&Text File...", 2, "ExportText"},
    {6, "&Excel File...", 2, "ExportExcel"},
    {7, "&Access Database...", 2, "ExportMDB"},
    {8, "&Export Chart", 1, "ExportChart"},
    {9, "&Entire Chart...", 8, "ExportChartEntire"},
    {10, "&Visible Portion Only...", 8, "ExportChartVisible"},
    {11, "-", 1, "Spacer0"},
    {12, "Load from Access Database...", 1, "LoadMDB"},
    {13, "Compare with Saved Scan...", 1, "CompareScan"},
    {14, "Import ncdu Scan...", 1, "ImportNcdu"},
    {15, "-", 1, "Spacer2"},
    {16, "Exit", 1, "ExitApp"},
    {17, "&View", 0, ""},
    {18, "&Refresh [F5]", 17, "Refresh"},
    {19, "&Cancel Scan ", 17, "CancelScan"},
    {20, "-", 17, "Spacer1"},
    {21, "&Bar Chart", 17, "ViewBarChart"},
    {22, "&Pie Chart", 17, "ViewPieChart"},
    {23, "-", 17, "Spacer1"},
    {24, "&File Owners (Slower Scan) ", 17, "ShowOwners"},
    {25, "-", 17, "Spacer3"},
    {26, "Show &Disk Usage", 17, "ShowDiskUsage"},
    {27, "Stay on &One File System", 17, "OneFileSystem"},
    {28, "E&xclude Patterns...", 17, "ExcludePatterns"},
    {29, "&Help", 0, ""},
    {30, "&Contents", 29, "HelpContents"},
    {31, "-", 29, "HelpSpacer0"},
    {32, "&About", 29, "HelpAbout"},
};

TEST_F(Menus, TheMainMenuHasEveryItemInOrderWithItsCaptionKeyAndPlace) {
    ASSERT_EQ(window->menuItemCount(), static_cast<int>(std::size(kExpectedMenu)));
    for (const MenuRow& row : kExpectedMenu) {
        SCOPED_TRACE(row.number);
        QAction* action = item(row.number);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->data().toString(), QString::fromLatin1(row.key));
        if (QString::fromLatin1(row.caption) == QLatin1String("-")) EXPECT_TRUE(action->isSeparator());
        else EXPECT_EQ(action->text(), QString::fromLatin1(row.caption));
        const QList<QAction*> siblings =
            row.parent == 0 ? window->menuBar()->actions() : item(row.parent)->menu()->actions();
        EXPECT_TRUE(siblings.contains(action)) << "hangs under item " << row.parent;
        EXPECT_FALSE(action->text().endsWith('\t')) << "a screen reader would read the TAB out";
        EXPECT_EQ(action->isEnabled(), row.number != kCancelScan) << "no scan runs yet";
    }
    EXPECT_EQ(window->menuBar()->actions().size(), 3);
}

TEST_F(Menus, OnlyBarChartAndOwnersStartChecked) {
    for (const MenuRow& row : kExpectedMenu) {
        SCOPED_TRACE(row.number);
        const bool checked = row.number == kBarChart || (row.number == kOwners && window->settings().getOwnerInfo);
        EXPECT_EQ(item(row.number)->isChecked(), checked);
    }
    EXPECT_FALSE(item(kPieChart)->isChecked());
}

TEST_F(Menus, CheckedItemsShowACheckAndBarAndPieAreAnExclusivePair) {
    for (int number : {kBarChart, kPieChart, kOwners, kDiskUsage, kOneFileSystem}) {
        SCOPED_TRACE(number);
        EXPECT_TRUE(item(number)->isCheckable());
        // The style would draw the picture in place of the check mark.
        EXPECT_TRUE(item(number)->icon().isNull());
    }
    QActionGroup* group = item(kBarChart)->actionGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isExclusive());
    EXPECT_EQ(group->actions(), (QList<QAction*>{item(kBarChart), item(kPieChart)}));
    EXPECT_EQ(item(kOwners)->actionGroup(), nullptr);
}

TEST_F(Menus, CancelScanIsEnabledExactlyWhileAScanRuns) {
    makeWideFolder(files / "big", 5);
    EXPECT_FALSE(item(kCancelScan)->isEnabled());
    bool enabledDuringScan = false;
    duringNextScan(*window, [&] { enabledDuringScan = item(kCancelScan)->isEnabled(); });
    go(files / "big");
    EXPECT_TRUE(enabledDuringScan);
    EXPECT_FALSE(item(kCancelScan)->isEnabled());
}

TEST_F(Menus, KeysAreMatchedAfterUpperCasing) {
    for (const char* key : {"ExportHTML", "exporthtml", "EXPORTHTML"}) {
        SCOPED_TRACE(key);
        item(kExportHtml)->setData(QString::fromLatin1(key));
        bool optionsShown = false;
        window->commandHooks().runDialog = [&](QDialog& dialog) {
            optionsShown = dynamic_cast<ExportDialog*>(&dialog) != nullptr;
            dialog.reject();
        };
        window->runMenuItem(kExportHtml);
        EXPECT_TRUE(optionsShown);
    }
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Menus, AnItemWithoutACommandSaysSoWithItsNumberAndKey) {
    struct Case {
        int number;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {kExportMenu, "Unassigned item click [cp_Click(2)] Export", "2 Clicked."},
        {kSpacer0, "Unassigned item click [cp_Click(11)] Spacer0", "11 Clicked."},
    };
    for (const Case& c : cases) {
        messages.messages.clear();
        window->runMenuItem(c.number);
        EXPECT_EQ(messages.messages, (std::vector<std::string>{c.first, c.second}));
    }
}

TEST_F(Menus, OwnersClickedTwiceLeavesTheSettingAsItWasAndTheCheckFollowsTheSetting) {
    const bool before = window->settings().getOwnerInfo;
    // A check mark out of step with the setting is corrected, not flipped.
    item(kOwners)->setChecked(before);
    window->runMenuItem(kOwners);
    EXPECT_EQ(window->settings().getOwnerInfo, !before);
    EXPECT_EQ(item(kOwners)->isChecked(), !before);

    item(kOwners)->setChecked(before);
    item(kOwners)->trigger();  // through the menu's own signal
    EXPECT_EQ(window->settings().getOwnerInfo, before);
    EXPECT_EQ(item(kOwners)->isChecked(), before);
}

TEST_F(Menus, TheOwnersChoiceIsKeptForTheNextStartAndItsCheckShowsIt) {
    ASSERT_TRUE(window->settings().getOwnerInfo) << "on by default";
    window->runMenuItem(kOwners);
    closeWindow();
    openWindow();
    EXPECT_FALSE(window->settings().getOwnerInfo);
    EXPECT_FALSE(item(kOwners)->isChecked());
}

TEST_F(Menus, EntireChartIsDisabledExactlyWhileThePieIsShown) {
    const int steps[] = {kPieChart, kPieChart, kBarChart, kBarChart, kPieChart, kBarChart};
    for (int step : steps) {
        SCOPED_TRACE(step);
        window->runMenuItem(step);
        const bool pie = step == kPieChart;
        EXPECT_EQ(window->sizeChart()->mode(), pie ? ChartMode::Pie : ChartMode::Bar);
        EXPECT_EQ(item(kEntireChart)->isEnabled(), !pie);
        EXPECT_EQ(item(kPieChart)->isChecked(), pie);
        EXPECT_EQ(item(kBarChart)->isChecked(), !pie);
    }
}

TEST_F(Menus, BarChartChosenWhileCheckedReappliesBarModeAndRedraws) {
    writeFile(files / "a/x/one.txt", "12345");
    writeFile(files / "a/y/two.txt", "12");
    writeFile(files / "a/own.txt", "1");
    go(files / "a");
    window->sizeChart()->showEmptyState();
    item(kBarChart)->trigger();  // a checked item unchecks itself on a click
    EXPECT_TRUE(item(kBarChart)->isChecked());
    EXPECT_FALSE(item(kPieChart)->isChecked());
    EXPECT_TRUE(item(kEntireChart)->isEnabled());
    EXPECT_EQ(window->sizeChart()->mode(), ChartMode::Bar);
    EXPECT_EQ(window->sizeChart()->points().size(), 3u) << "two folders and |Files|, drawn again";
}

TEST_F(Menus, CancelScanDuringAScanStopsIt) {
    makeWideFolder(files / "big", 50);
    duringNextScan(*window, [this] { window->runMenuItem(kCancelScan); });
    go(files / "big");
    EXPECT_FALSE(folderMarked(files / "big/")) << "the walk was cancelled";
    EXPECT_FALSE(window->search().processing);
    EXPECT_LT(detailsCount(), 100);
    EXPECT_TRUE(window->pathPanel()->text().startsWith("Scan cancelled after ")) << window->pathPanel()->text().toStdString();
}

TEST_F(Menus, CancelScanWhileNoScanRunsDoesNotStopTheNextScan) {
    makeWideFolder(files / "big", 5);
    window->runMenuItem(kCancelScan);
    go(files / "big");
    EXPECT_TRUE(folderMarked(files / "big/"));
    EXPECT_EQ(detailsCount(), 11) << "five folders of one file each, and the folder itself";
}

TEST_F(Menus, RefreshFromTheMenuReadsTheSelectedFolderAgain) {
    writeFile(files / "a/one.txt", "1");
    go(files / "a");
    const std::int64_t before = detailsCount();
    writeFile(files / "a/two.txt", "22");
    window->runMenuItem(kRefresh);
    window->waitForScan();
    EXPECT_EQ(detailsCount(), before + 1);
}

TEST_F(Menus, RefreshWithoutASelectedFolderAsksForOne) {
    window->tree()->clearSelection();
    window->runMenuItem(kRefresh);
    EXPECT_EQ(messages.messages, std::vector<std::string>{"You must first select a folder."});
}

TEST_F(Menus, ExitClosesTheWindow) {
    window->runMenuItem(kExit);
    EXPECT_TRUE(window->unloading());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Menus, AboutShowsTheProgramAndItsVersionAndOkReturnsWithNothingChanged) {
    QString title, line;
    int result = -1;
    window->commandHooks().runDialog = [&](QDialog& dialog) {
        auto* about = dynamic_cast<AboutDialog*>(&dialog);
        ASSERT_NE(about, nullptr);
        title = about->windowTitle();
        line = about->versionLabel()->text();
        about->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        result = about->result();
    };
    const std::string selectedBefore = window->selectedFolderKey();
    window->runMenuItem(kAbout);
    EXPECT_EQ(title, QStringLiteral("About Quarrion"));
    EXPECT_EQ(line, QStringLiteral("Quarrion Version 1.2.1"));
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(window->selectedFolderKey(), selectedBefore);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Menus, HelpContentsOpensTheHelpPageBesideTheProgram) {
    QStringList opened;
    window->commandHooks().openFile = [&](const QString& path) {
        opened.push_back(path);
        return false;  // no browser: the program says nothing of its own
    };
    window->runMenuItem(kHelpContents);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.front().endsWith(QStringLiteral("/quarrion.html")));
    EXPECT_TRUE(std::filesystem::exists(opened.front().toStdString()));
    EXPECT_TRUE(messages.messages.empty());
}

}  // namespace
}  // namespace quarrion::test
