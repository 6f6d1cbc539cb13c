// The main menu on the menu bar and its dispatcher, driven in the real window.

#include "window_test_fixture.h"

#include "app/about_dialog.h"
#include "app/exclude_patterns_dialog.h"
#include "app/main_menu_bar.h"
#include "app/export_dialog.h"
#include "views/size_chart.h"

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QKeySequence>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <map>

namespace quarrion::test {
namespace {

// Drives the main menu inside a real window and judges each command by what it leaves behind: the
// saved settings, the chart, the rows of the details table, the status text. Entries are fetched
// by key and run through chooseMenu, trigger() or dispatch(), which are different ways in and are
// compared with one another. Nothing waits for a user: messages gather in messages.messages, while
// hooks.runDialog and hooks.openFile answer in the user's place, so a hook has to be set before
// the command that needs it. Scans run on after a path is typed, so tests wait for them before
// they read results.
class Menus : public WindowTest {
protected:
    MainMenuBar& mainMenu() { return *window->findChild<MainMenuBar*>(); }
    // Returns after the wait for the scan, so the lines after it read finished results. Whatever
    // must happen while the scan runs has to be registered with duringNextScan before this call.
    void go(const std::string& path) {
        typeAndGo(*window, path);
        waitForScan(*window);
    }
};

// The main menu as the user meets it, one line per entry in order: its
// caption ("-" a separator) and key, indented two blanks per level below the
// menu bar.
const char* const kExpectedMenu[] = {
    "&File []",
    "  &Export Data [Export]",
    "    &XML File... [ExportXML]",
    "    &HTML File... [ExportHTML]",
    "    &Text File... [ExportText]",
    "    &Excel File... [ExportExcel]",
    "    &Access Database... [ExportMDB]",
    "  Export C&hart [ExportChart]",
    "    &Entire Chart... [ExportChartEntire]",
    "    &Visible Portion Only... [ExportChartVisible]",
    "    &Map Picture... [ExportMapPicture]",
    "  - [Spacer0]",
    "  &Load from Access Database... [LoadMDB]",
    "  &Compare with Saved Scan... [CompareScan]",
    "  &Import ncdu Scan... [ImportNcdu]",
    "  - [Spacer2]",
    "  E&xit [ExitApp]",
    "&View []",
    "  &Refresh [F5] [Refresh]",
    "  &Cancel Scan  [CancelScan]",
    "  - [Spacer1]",
    "  &Bar Chart [ViewBarChart]",
    "  &Pie Chart [ViewPieChart]",
    "  - [Spacer1]",
    "  &File Owners (Slower Scan)  [ShowOwners]",
    "  - [Spacer3]",
    "  Show &Disk Usage [ShowDiskUsage]",
    "  Stay on &One File System [OneFileSystem]",
    "  E&xclude Patterns... [ExcludePatterns]",
    "&Help []",
    "  &Contents [HelpContents]",
    "  - [HelpSpacer0]",
    "  &About [HelpAbout]",
};

// Walks a menu's entries depth first, as outline lines, and the actions met.
void outline(const QList<QAction*>& entries, int depth, std::vector<std::string>& lines,
             std::vector<QAction*>& met) {
    // The entry itself is recorded before its submenu, so lines[n] and met[n] speak of the same
    // entry, and n + 1 is its number in the messages. An entry at depth 2 gets four blanks, as in
    // "    &XML File... [ExportXML]".
    for (QAction* entry : entries) {
        const std::string caption = entry->isSeparator() ? "-" : entry->text().toStdString();
        lines.push_back(std::string(2 * depth, ' ') + caption + " [" + entry->data().toString().toStdString() + "]");
        met.push_back(entry);
        if (entry->menu()) outline(entry->menu()->actions(), depth + 1, lines, met);
    }
}

TEST_F(Menus, TheMainMenuHasEveryItemInOrderWithItsCaptionKeyAndPlace) {
    std::vector<std::string> lines;
    std::vector<QAction*> met;
    outline(window->menuBar()->actions(), 0, lines, met);
    EXPECT_EQ(lines, std::vector<std::string>(std::begin(kExpectedMenu), std::end(kExpectedMenu)));
    // Item N of the unassigned-click message is the Nth met.
    for (std::size_t n = 0; n < met.size(); ++n) {
        // Only separators and entries that open a submenu have no command. The others are passed
        // over, since dispatching them would run them, ExitApp among them.
        if (!met[n]->isSeparator() && !met[n]->menu()) continue;
        // Cleared for each entry, because the comparison below expects exactly the two messages of
        // this one click.
        messages.messages.clear();
        mainMenu().dispatch(met[n]);
        // The walk counts from 0, the messages from 1. The number is also what tells apart the two
        // separators that share the key Spacer1: they are entries 21 and 24.
        const std::string number = std::to_string(n + 1);
        EXPECT_EQ(messages.messages,
                  (std::vector<std::string>{"Unassigned item click [cp_Click(" + number + ")] " +
                                                met[n]->data().toString().toStdString(),
                                            number + " Clicked."}));
    }
    for (QAction* item : met) {
        SCOPED_TRACE(item->text().toStdString());
        EXPECT_FALSE(item->text().endsWith('\t')) << "a screen reader would read the TAB out";
        // Separators and submenu entries are held to this as well: every entry met has to be
        // enabled, with CancelScan as the one exception.
        EXPECT_EQ(item->isEnabled(), item != menuAction("CancelScan")) << "no scan runs yet";
    }
}

TEST_F(Menus, EveryEntryOfAMenuHasAnAccessLetterOfItsOwn) {
    // Gives the letter after the '&' in lower case, so "E&xit" gives x and "&C" would clash with
    // "&c". A caption with no mark, or with the mark at its very end, gives the null character.
    const auto letterOf = [](const QString& caption) {
        const qsizetype mark = caption.indexOf('&');
        return mark >= 0 && mark + 1 < caption.size() ? caption[mark + 1].toLower() : QChar();
    };
    // Works as a queue: it starts with the menu bar, each submenu met is appended, and the loop by
    // index reaches it later, down to the deepest level.
    std::vector<QList<QAction*>> menus = {window->menuBar()->actions()};
    for (std::size_t m = 0; m < menus.size(); ++m) {
        // Fresh for each menu, since a letter has to be unique only among entries shown together:
        // "&File" on the bar and "&File Owners" under View may both use f.
        std::map<QChar, QString> taken;
        for (QAction* entry : menus[m]) {
            if (entry->isSeparator()) continue;
            if (entry->menu()) menus.push_back(entry->menu()->actions());
            SCOPED_TRACE(entry->text().toStdString());
            const QChar letter = letterOf(entry->text());
            // Stops the test here, since entries without a letter would otherwise all be reported
            // as sharing the null character.
            ASSERT_FALSE(letter.isNull()) << "no access letter";
            EXPECT_EQ(taken.count(letter), 0u) << "shares it with " << taken[letter].toStdString();
            taken[letter] = entry->text();
        }
    }
}

TEST_F(Menus, CtrlQQuits) {
    EXPECT_EQ(menuAction("ExitApp")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    window->activateWindow();
    // Qt matches a window shortcut only while that window is active, so the key press below would
    // do nothing before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The key goes to the folder tree and not to the window, which shows that the shortcut also
    // works from a child widget.
    QTest::keyClick(folderTree(*window), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
    typeAndGo(*window, files.path());
    EXPECT_FALSE(scanRunning(*window)) << "once closing, the window starts no scan";
}

TEST_F(Menus, OnlyBarChartAndOwnersStartChecked) {
    for (QAction* item : mainMenuItems(*window)) {
        SCOPED_TRACE(item->data().toString().toStdString());
        // The owners entry is compared with the saved setting and not with a fixed value, so the
        // test holds whichever way that setting stands.
        const bool checked = item == menuAction("ViewBarChart") ||
                             (item == menuAction("ShowOwners") && savedSettings().lookUpOwners);
        EXPECT_EQ(item->isChecked(), checked);
    }
}

TEST_F(Menus, CheckedItemsShowACheckAndBarAndPieAreAnExclusivePair) {
    for (const char* key : {"ViewBarChart", "ViewPieChart", "ShowOwners", "ShowDiskUsage", "OneFileSystem"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(menuAction(key)->isCheckable());
        // The style would draw the picture in place of the check mark.
        EXPECT_TRUE(menuAction(key)->icon().isNull());
    }
    QActionGroup* group = menuAction("ViewBarChart")->actionGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isExclusive());
    // Compares the complete list, so a third action that joined the group by mistake would fail
    // here too.
    EXPECT_EQ(group->actions(), (QList<QAction*>{menuAction("ViewBarChart"), menuAction("ViewPieChart")}));
    // Inside the exclusive group, checking the owners entry would uncheck the chart entries.
    EXPECT_EQ(menuAction("ShowOwners")->actionGroup(), nullptr);
}

TEST_F(Menus, CancelScanIsEnabledExactlyWhileAScanRuns) {
    makeWideFolder(files / "big", 5);
    EXPECT_FALSE(menuAction("CancelScan")->isEnabled());
    bool enabledDuringScan = false;
    // Has to be registered before the scan starts. If the callback never ran, enabledDuringScan
    // would keep its false and the check after the scan would fail.
    duringNextScan(*window, walkOptions, [&] { enabledDuringScan = menuAction("CancelScan")->isEnabled(); });
    go(files / "big");
    EXPECT_TRUE(enabledDuringScan);
    EXPECT_FALSE(menuAction("CancelScan")->isEnabled());
}

TEST_F(Menus, AnItemRunsItsOwnCommandWhateverKeyItCarries) {
    // Fetched once, before its data is overwritten, so the loop does not depend on finding the
    // entry by a changed key.
    QAction* html = menuAction("ExportHTML");
    for (const char* key : {"ExportHTML", "exporthtml", "EXPORTHTML"}) {
        SCOPED_TRACE(key);
        html->setData(QString::fromLatin1(key));
        bool optionsShown = false;
        hooks.runDialog = [&](QDialog& dialog) {
            // The cast gives null for any other dialog, so the flag tells that the export options
            // came up and not just some box.
            optionsShown = dynamic_cast<ExportDialog*>(&dialog) != nullptr;
            dialog.reject();
        };
        html->trigger();
        EXPECT_TRUE(optionsShown);
    }
    // A command looked up by the altered key could have ended in the "Unassigned item click"
    // messages. None may appear for any of the three spellings.
    EXPECT_TRUE(messages.messages.empty());
}

// trigger() on an entry that opens a submenu has to stay silent, whereas handing the same entry
// straight to dispatch() reports it as unassigned, as the next test shows.
TEST_F(Menus, AMenusOwnEntryTriggeredAsAScreenReaderPressesItRunsNothing) {
    for (const char* key : {"Export", "ExportChart"}) {
        menuAction(key)->trigger();
        EXPECT_TRUE(messages.messages.empty()) << key;
    }
}

TEST_F(Menus, AnItemWithoutACommandSaysSoWithItsNumberAndKey) {
    struct Case {
        const char* key;
        const char* first;
        const char* second;
    };
    // The numbers are places in the depth-first walk: File is 1, Export 2, its five formats 3 to
    // 7, Export Chart 8 with its three entries 9 to 11, and so Spacer0 is 12.
    const Case cases[] = {
        {"Export", "Unassigned item click [cp_Click(2)] Export", "2 Clicked."},
        {"Spacer0", "Unassigned item click [cp_Click(12)] Spacer0", "12 Clicked."},
    };
    for (const Case& c : cases) {
        messages.messages.clear();
        mainMenu().dispatch(menuAction(c.key));
        EXPECT_EQ(messages.messages, (std::vector<std::string>{c.first, c.second}));
    }
}

TEST_F(Menus, OwnersClickedTwiceLeavesTheSettingAsItWasAndTheCheckFollowsTheSetting) {
    const bool before = savedSettings().lookUpOwners;  // as the window started
    // setChecked does not emit triggered, so this only brings the check mark in line with the
    // setting and runs no command.
    menuAction("ShowOwners")->setChecked(before);
    chooseMenu("ShowOwners");
    EXPECT_EQ(menuAction("ShowOwners")->isChecked(), !before);

    // A check mark out of step with the setting is corrected, not flipped.
    menuAction("ShowOwners")->setChecked(before);
    // Say the setting began as on. The first choice turned it off, and the line above put the
    // check back on. This click flips the check to off and the setting to on, so a check that was
    // merely flipped would end up wrong, while one taken from the setting ends on.
    menuAction("ShowOwners")->trigger();  // through the menu's own signal
    EXPECT_EQ(menuAction("ShowOwners")->isChecked(), before);
    // The saved value is read after the window has closed, which is also the order a real restart
    // would meet.
    closeWindow();
    EXPECT_EQ(savedSettings().lookUpOwners, before);
}

TEST_F(Menus, TheOwnersChoiceIsKeptForTheNextStartAndItsCheckShowsIt) {
    ASSERT_TRUE(savedSettings().lookUpOwners) << "on by default";
    chooseMenu("ShowOwners");
    closeWindow();
    EXPECT_FALSE(savedSettings().lookUpOwners);
    // A new window has only the saved settings to go by, so the unchecked entry shows that the
    // choice was written and read back.
    openWindow();
    EXPECT_FALSE(menuAction("ShowOwners")->isChecked());
}

TEST_F(Menus, EntireChartIsDisabledExactlyWhileThePieIsShown) {
    // Each mode is chosen once while it is already shown and also after the other one, so neither
    // a repeated choice nor a change of direction may leave the entries out of step.
    const char* const steps[] = {"ViewPieChart", "ViewPieChart", "ViewBarChart", "ViewBarChart", "ViewPieChart",
                                 "ViewBarChart"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        chooseMenu(step);
        // Made a std::string so that the text is compared and not the two pointers.
        const bool pie = std::string(step) == "ViewPieChart";
        EXPECT_EQ(sizeChart(*window)->mode(), pie ? ChartMode::Pie : ChartMode::Bar);
        EXPECT_EQ(menuAction("ExportChartEntire")->isEnabled(), !pie);
        EXPECT_EQ(menuAction("ViewPieChart")->isChecked(), pie);
        EXPECT_EQ(menuAction("ViewBarChart")->isChecked(), !pie);
    }
}

TEST_F(Menus, BarChartChosenWhileCheckedReappliesBarModeAndRedraws) {
    writeFile(files / "a/x/one.txt", "12345");
    writeFile(files / "a/y/two.txt", "12");
    writeFile(files / "a/own.txt", "1");
    go(files / "a");
    // Empties the chart first. The three points expected below can then come only from a redraw
    // and not from the scan before it.
    sizeChart(*window)->showEmptyState();
    menuAction("ViewBarChart")->trigger();  // a checked item unchecks itself on a click
    EXPECT_TRUE(menuAction("ViewBarChart")->isChecked());
    EXPECT_FALSE(menuAction("ViewPieChart")->isChecked());
    EXPECT_TRUE(menuAction("ExportChartEntire")->isEnabled());
    EXPECT_EQ(sizeChart(*window)->mode(), ChartMode::Bar);
    EXPECT_EQ(sizeChart(*window)->points().size(), 3u) << "two folders and |Files|, drawn again";
}

TEST_F(Menus, CancelScanDuringAScanStopsIt) {
    // By the count in the next test, a full scan would give 50 folders, 50 files and the folder
    // itself, 101 rows. Fewer than 100 therefore means that the scan stopped early.
    makeWideFolder(files / "big", 50);
    duringNextScan(*window, walkOptions, [this] { chooseMenu("CancelScan"); });
    go(files / "big");
    EXPECT_FALSE(folderMarked(files / "big/")) << "the walk was cancelled";
    EXPECT_FALSE(scanRunning(*window));
    EXPECT_LT(detailsCount(), 100);
    // Only the beginning is compared, as what follows it may differ from run to run.
    EXPECT_TRUE(pathPanel(*window)->text().startsWith("Scan cancelled after ")) << pathPanel(*window)->text().toStdString();
}

TEST_F(Menus, CancelScanWhileNoScanRunsDoesNotStopTheNextScan) {
    makeWideFolder(files / "big", 5);
    // No scan is there to take this request. If it were remembered, the scan below would stop
    // early, with no mark on the folder and fewer than 11 rows.
    chooseMenu("CancelScan");
    go(files / "big");
    EXPECT_TRUE(folderMarked(files / "big/"));
    EXPECT_EQ(detailsCount(), 11) << "five folders of one file each, and the folder itself";
}

TEST_F(Menus, RefreshFromTheMenuReadsTheSelectedFolderAgain) {
    writeFile(files / "a/one.txt", "1");
    go(files / "a");
    const std::int64_t before = detailsCount();
    // Written after the first scan, so the count can rise by one only if the folder is read from
    // disk again.
    writeFile(files / "a/two.txt", "22");
    chooseMenu("Refresh");
    waitForScan(*window);
    EXPECT_EQ(detailsCount(), before + 1);
}

TEST_F(Menus, RefreshReadsEveryLevelBelowTheFolderAgainWithTheCurrentExcludePatterns) {
    writeFile(files / "a/b/c/grows.txt", "1");
    writeFile(files / "a/b/c/left-out.log", "1");
    go(files / "a");
    // Grows from 1 byte to 5 three levels down, while the entries of a/ itself stay as they are. A
    // refresh that compared only the top level would miss it.
    writeFile(files / "a/b/c/grows.txt", "12345");
    // Set before the command is chosen, since it has to fill in and accept the dialog while the
    // command is running.
    hooks.runDialog = [](QDialog& dialog) {
        auto* excludes = dynamic_cast<ExcludePatternsDialog*>(&dialog);
        ASSERT_NE(excludes, nullptr);
        excludes->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("*.log"));
        excludes->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    };
    chooseMenu("ExcludePatterns");
    chooseMenu("Refresh");
    waitForScan(*window);
    const auto sizeOf = [&](const std::string& path) {
        // The table keeps a path in two parts, so they are joined to compare with a complete path.
        // For a path without a row the result is null, which is how the excluded file is
        // recognised below.
        return database().db().scalar("SELECT size FROM details WHERE drive || fullPath = ?", {path});
    };
    EXPECT_EQ(valueInt(sizeOf(files / "a/b/c/grows.txt")), 5);
    EXPECT_TRUE(isNull(sizeOf(files / "a/b/c/left-out.log")));
    // Just the 5 bytes of grows.txt. With the excluded 1-byte log still counted it would be 6.
    EXPECT_EQ(valueInt(sizeOf(files / "a/b/")), 5);
    // Refreshed below a folder walked before, which follows.
    writeFile(files / "a/b/c/grows.txt", "1234567");
    selectTreeNode(folderTree(*window), files / "a/b/");
    chooseMenu("Refresh");
    waitForScan(*window);
    EXPECT_EQ(valueInt(sizeOf(files / "a/b/")), 7);
    // Only a/b/ was refreshed, yet the folder above it has to show the new size. A total left from
    // the earlier walk would still be 5.
    EXPECT_EQ(valueInt(sizeOf(files / "a/")), 7);
}

TEST_F(Menus, RefreshWithoutASelectedFolderAsksForOne) {
    // Reaches the case without a selection whatever the window selected when it opened.
    folderTree(*window)->clearSelection();
    chooseMenu("Refresh");
    EXPECT_EQ(messages.messages, std::vector<std::string>{"You must first select a folder."});
}

TEST_F(Menus, ExitClosesTheWindow) {
    chooseMenu("ExitApp");
    EXPECT_FALSE(window->isVisible());
    typeAndGo(*window, files.path());
    EXPECT_FALSE(scanRunning(*window)) << "once closing, the window starts no scan";
}

TEST_F(Menus, AboutShowsTheProgramAndItsVersionAndOkReturnsWithNothingChanged) {
    QString title, line;
    // Neither Accepted nor Rejected, so a hook that never ran cannot pass for an accepted dialog.
    int result = -1;
    hooks.runDialog = [&](QDialog& dialog) {
        auto* about = dynamic_cast<AboutDialog*>(&dialog);
        // Inside a lambda this leaves only the lambda. The test goes on and then fails on the
        // empty title as well.
        ASSERT_NE(about, nullptr);
        title = about->windowTitle();
        line = about->findChild<QLabel*>(QStringLiteral("lbl0"))->text();
        about->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        // Read inside the hook, while the dialog is certain to exist.
        result = about->result();
    };
    const std::string selectedBefore = selectedFolderKey(*window);
    chooseMenu("HelpAbout");
    EXPECT_EQ(title, QStringLiteral("About Quarrion"));
    EXPECT_EQ(line, QStringLiteral("Quarrion Version 1.2.1"));
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(selectedFolderKey(*window), selectedBefore);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Menus, HelpContentsOpensTheHelpPageBesideTheProgram) {
    QStringList opened;
    hooks.openFile = [&](const QString& path) {
        opened.push_back(path);
        // Stands for a desktop where nothing opens the page, which leads to the status text
        // checked at the end.
        return false;  // no browser: no box of the program's own, a word in the status bar
    };
    chooseMenu("HelpContents");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.front().endsWith(QStringLiteral("/quarrion.html")));
    EXPECT_TRUE(std::filesystem::exists(opened.front().toStdString()));
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(pathPanel(*window)->text(), "No program could open the help page " + opened.front())
        << "the status bar says so";
}

TEST_F(Menus, TheHelpPageTellsOfEveryFileMenuEntryAndEveryEntryCommand) {
    const std::string page = readFile(buildDir() + "quarrion.html");
    struct Case {
        QAction* entry;
        const char* heading;  // what the page's heading for it begins with
    };
    const Case cases[] = {
        {menuAction("Export"), "File &rarr; "},      {menuAction("ExportChart"), "File &rarr; "},
        {menuAction("LoadMDB"), "File &rarr; "},     {menuAction("CompareScan"), "File &rarr; "},
        {menuAction("ImportNcdu"), "File &rarr; "},  {menuAction("ExitApp"), "File &rarr; "},
        {listMenuChoice(*window, "OpenContainingFolder"), ""}, {listMenuChoice(*window, "MoveToTrash"), ""},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.entry, nullptr);
        // Turns the caption into the words the page uses: "&Compare with Saved Scan..." becomes
        // "Compare with Saved Scan", and the heading sought is "<dt>File &rarr; Compare with Saved
        // Scan". A renamed entry fails here until the page is changed too.
        QString caption = c.entry->text();
        caption.remove('&');
        caption.remove(QStringLiteral("..."));
        const std::string heading = "<dt>" + std::string(c.heading) + caption.toStdString();
        EXPECT_NE(page.find(heading), std::string::npos) << heading;
    }
}

}  // namespace
}  // namespace quarrion::test
