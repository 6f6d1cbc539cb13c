// Start-up, shutdown and the layout of the main window.
#include "window_test_fixture.h"

#include "platform/file_system.h"
#include "settings/ini_file.h"
#include "views/totals_list.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <optional>
#include <utility>
#include <vector>

namespace quarrion::test {
namespace {

using StartUp = WindowTest;

// Follows the window through its life: what it starts with, how it lays itself out, what it saves
// when closed, and how it ends while a scan runs. Settings are checked in the file after closing,
// because the window writes them then; the scan database already exists while the window is open.
// The tests that close in mid-scan register the close with duringNextScan first and start the scan
// after it. The last tests need no window: they run the program as a child process with the
// display variables taken away and read its exit status and output.
TEST_F(StartUp, WithoutSettingsFileUsesTheDefaultsAndWritesTheFileOnClose) {
    ASSERT_FALSE(fileExists(home / "settings.ini"));
    const Settings s = savedSettings();  // what the window started with
    EXPECT_EQ(s.databasePath, home / "main.dat");
    EXPECT_TRUE(s.lookUpOwners);
    EXPECT_EQ(s.filesListSortColumn, 1);
    EXPECT_EQ(s.typesListSortColumn, 2);
    EXPECT_EQ(s.ownersListSortOrder, 1);
    EXPECT_TRUE(fileExists(home / "main.dat"));

    closeWindow();
    ASSERT_TRUE(fileExists(home / "settings.ini"));
    IniFile ini;
    ini.setPath(home / "settings.ini");
    // The file counts columns from 1 and the settings in memory from 0: column 1 of the files list
    // is saved as "2", column 2 of the types list as "3".
    EXPECT_EQ(ini.value("User_Settings", "DetailListSortColumn", ""), "2");
    EXPECT_EQ(ini.value("User_Settings", "FileTypeListSortColumn", ""), "3");
    EXPECT_EQ(ini.value("Application_Settings", "getOwnerInfo", ""), "1");
}

TEST_F(StartUp, ChangedSortAndOwnerSettingsAreWrittenBackOnClose) {
    // Picks header 0, which is saved as column "1", and leaves the sort order at "0", ascending,
    // where the default is 1.
    window->findChild<UserList*>()->clickHeader(0);
    // The menu item switches the setting over: owner look-up is on by default, so one choice turns
    // it off and "0" is saved.
    chooseMenu("ShowOwners");
    closeWindow();
    // A fresh IniFile reads from disk, so the values are those the closed window wrote.
    IniFile ini;
    ini.setPath(home / "settings.ini");
    EXPECT_EQ(ini.value("User_Settings", "UserListSortColumn", ""), "1");
    EXPECT_EQ(ini.value("User_Settings", "UserListSortOrder", ""), "0");
    EXPECT_EQ(ini.value("Application_Settings", "getOwnerInfo", ""), "0");
}

TEST_F(StartUp, EachStartBeginsWithAnEmptyDetailsTable) {
    writeFile(files / "a/one.txt", "12345");
    typeAndGo(*window, files / "a");
    waitForScan(*window);
    // Without rows from the first run, the empty table after the next start would show nothing.
    ASSERT_GT(detailsCount(), 0);
    closeWindow();

    openWindow();
    EXPECT_EQ(detailsCount(), 0);
    // A second restart, this time after a run that scanned nothing, must come up empty as well.
    closeWindow();
    openWindow();
    EXPECT_EQ(detailsCount(), 0);
}

TEST_F(StartUp, ShowsCaptionPathBoxTabsAndAnIdleStatusBar) {
    EXPECT_EQ(window->windowTitle(), "Quarrion ");
    EXPECT_EQ(pathBox(*window)->text(), "(Type network [UNC] path here)");
    EXPECT_EQ(goButton(*window)->text(), "Go");
    ASSERT_EQ(resultTabs(*window)->count(), 6);
    EXPECT_EQ(resultTabs(*window)->tabText(0), "Chart");
    // In Qt a single & marks a shortcut letter, so && is how one visible ampersand is written: the
    // tab reads "Files & Folders".
    EXPECT_EQ(resultTabs(*window)->tabText(1), "  Files && Folders  ");
    EXPECT_EQ(resultTabs(*window)->tabText(2), " File Types");
    EXPECT_EQ(resultTabs(*window)->tabText(3), "Owners");
    EXPECT_EQ(resultTabs(*window)->tabText(4), "  Map  ");
    EXPECT_EQ(resultTabs(*window)->tabText(5), "  History  ");
    EXPECT_EQ(resultTabs(*window)->currentIndex(), 0);
    for (QWidget* page : {resultTabs(*window)->widget(ResultTabs::kChartTab), resultTabs(*window)->widget(ResultTabs::kFilesTab), resultTabs(*window)->widget(ResultTabs::kTypesTab), resultTabs(*window)->widget(ResultTabs::kOwnersTab),
                          resultTabs(*window)->widget(ResultTabs::kMapTab), resultTabs(*window)->widget(ResultTabs::kHistoryTab)}) {
        auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
        ASSERT_NE(layout, nullptr);
        // Qt gives a layout margins from the style unless told otherwise; zero lets the view reach
        // the edges of its page.
        EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    }
    ASSERT_NE(rootNode(), nullptr);
    EXPECT_EQ(rootNode()->text(0), "My Computer");
    EXPECT_FALSE(progressBar(*window)->isVisible());
    EXPECT_FALSE(busyAnimationPlaying(*window));
}

TEST_F(StartUp, ResizingKeepsTheTreeWidthAndGivesTheTabsTheRest) {
    struct Size { int width, height; };
    int treeWidth = -1;
    for (const Size size : {Size{1280, 800}, Size{800, 500}, Size{1600, 1000}}) {
        window->resize(size.width, size.height);
        // The resize reaches the child widgets through events, which must run before anything is
        // measured.
        QApplication::processEvents();
        // -1 stands for not measured yet. The width at the first size becomes the reference, so
        // the real comparisons are those at 800 and 1600 pixels.
        if (treeWidth < 0) treeWidth = folderTree(*window)->width();
        EXPECT_EQ(folderTree(*window)->width(), treeWidth) << size.width;
        // The two widgets have different parents, so both are mapped to the central widget before
        // their edges are compared.
        const QRect tabs(resultTabs(*window)->mapTo(window->centralWidget(), QPoint()), resultTabs(*window)->size());
        const QRect tree(folderTree(*window)->mapTo(window->centralWidget(), QPoint()), folderTree(*window)->size());
        // QRect::right() is the last pixel inside: a tree at 0 that is 200 wide has right() 199,
        // and tabs starting at 200 pass. By the same measure, in a central widget 1280 wide the
        // tabs must reach pixel 1268.
        EXPECT_GT(tabs.left(), tree.right()) << size.width;
        // The tabs end a small margin short of the window's right edge.
        EXPECT_LE(window->centralWidget()->width() - tabs.right(), 12) << size.width;
        EXPECT_LE(window->centralWidget()->height() - tabs.bottom(), 12) << size.width;
        // The front page fills the tab widget but for its frame.
        EXPECT_GE(resultTabs(*window)->widget(ResultTabs::kChartTab)->width(), tabs.width() - 12) << size.width;
    }
}

TEST_F(StartUp, ClosingDuringAScanStopsTheWalkAndSavesTheSettings) {
    makeWideFolder(files / "big", 50);
    window->findChild<FileTypeList*>()->clickHeader(0);  // ascending
    // Closes the window from within the walk, so that a/ scan is certain to be running when the
    // close arrives.
    duringNextScan(*window, walkOptions, [this] { window->close(); });
    typeAndGo(*window, files / "big");
    waitForScan(*window);

    EXPECT_FALSE(scanRunning(*window));
    EXPECT_FALSE(folderMarked(files / "big/"));
    IniFile ini;
    ini.setPath(home / "settings.ini");
    EXPECT_EQ(ini.value("User_Settings", "FileTypeListSortOrder", ""), "0");
}

TEST_F(StartUp, ClosingDuringAScanEndsTheProgramOnceTheWalkHasStoppedWithNoThreadLeft) {
    makeWideFolder(files / "big", 50);
    QApplication::setQuitOnLastWindowClosed(true);
    // Counts the tree's readers too, as their names begin the same way. With 3 such threads, 2 of
    // them the tree's, 1 is expected to be left after the window has gone.
    const int threadsBefore = threadsNamed("quarrion-");
    // The tree's readers, which listed the drives, go with the window.
    const int threadsAfter = threadsBefore - threadsNamed("quarrion-tree");
    int threadsDuringScan = 0;
    bool timedOut = false;
    // Runs once exec() below has started the event loop, as in the real program; closing the
    // window can end that loop only when it is running.
    QTimer::singleShot(0, window.get(), [&] {
        duringNextScan(*window, walkOptions, [&] {
            threadsDuringScan = threadsNamed("quarrion-");
            window->close();
        });
        typeAndGo(*window, files / "big");
    });
    QTimer::singleShot(10000, [&] {
        timedOut = true;
        QApplication::quit();
    });
    // Returns when closing the window ends the program or when the ten-second limit does; timedOut
    // tells the two apart.
    QApplication::exec();
    // The application object is shared with other tests, in which closing a window must not ask it
    // to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    EXPECT_FALSE(timedOut) << "closing the window did not end the program";
    EXPECT_GT(threadsDuringScan, threadsBefore) << "the scan runs on threads of its own";
    // What the program does after its event loop: the window goes, and with
    // it the scan's threads.
    window.reset();
    EXPECT_EQ(threadsNamedOnceExited("quarrion-", threadsAfter), threadsAfter);
    Database db;
    db.openReadOnly(home / "main.dat");
    // fullPath is stored without its leading slash: /tmp/x/big/ is looked up as tmp/x/big/.
    const std::string big = (files / "big/").substr(1);  // without the drive "/"
    // One row means that big/ was recorded but not completed. A finished scan would give 0, and so
    // would a folder that was not recorded at all.
    EXPECT_EQ(valueInt(db.scalar("SELECT count(*) FROM details WHERE fullPath = ? AND scanCompleteTime IS NULL",
                                 {big})),
              1)
        << "the walk was cancelled and its folder left unmarked";
}

TEST_F(StartUp, AFolderChosenDuringTheScanIsNotScannedOnceTheWindowCloses) {
    makeWideFolder(files / "big", 50);
    writeFile(files / "other/x.txt", "x");
    duringNextScan(*window, walkOptions, [this] {
        // Without the close, this choice would cancel big/ and then be scanned itself; the close
        // that follows must drop it.
        typeAndGo(*window, files / "other");
        window->close();
    });
    typeAndGo(*window, files / "big");
    waitForScan(*window);

    EXPECT_FALSE(scanRunning(*window));
    EXPECT_FALSE(folderMarked(files / "other/"));
    EXPECT_FALSE(folderMarked(files / "big/"));
}

// The program itself, started where no window can open.
class WithoutDisplay : public ::testing::Test {
protected:
    // The child process inherits this environment, so the variables are removed here.
    // QT_QPA_PLATFORM is among them because it can name a platform that needs no display.
    void SetUp() override {
        for (const char* name : kDisplayVariables) {
            const char* value = std::getenv(name);
            // Copied into a string before the variable is removed, since the pointer from getenv()
            // need not outlive that. A variable that was not set is kept as nullopt, so TearDown
            // leaves it unset instead of making it empty.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_)
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
    }

private:
    static constexpr const char* kDisplayVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(WithoutDisplay, TheWindowCommandSaysThereIsNoDisplayAndFails) {
    TempDir home;
    // Started without a path and with one: both ask for the window and must fail alike.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {home.path()}}) {
        std::vector<std::string> argv{buildDir() + "quarrion", "--home", home.path()};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProcessResult run = runProcess(argv);
        // Status 1 means that the window could not open; a wrong command line gives 2, as the next
        // test checks.
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("usage: quarrion"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// The display is missing here too, so the status 2 shows that the options are judged before the
// display is looked for.
TEST_F(WithoutDisplay, AnUnknownOptionIsStillAUsageError) {
    const ProcessResult run = runProcess({buildDir() + "quarrion", "--bogus"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("unknown option --bogus"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace quarrion::test
