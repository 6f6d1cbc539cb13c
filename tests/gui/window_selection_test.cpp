// Selecting a folder: clicks, the Go command, refresh, and a click during a scan.
#include "views/totals_list.h"
#include "window_test_fixture.h"

#include "platform/child_folder_lister.h"
#include "tree/folder_tree.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace quarrion::test {
namespace {

// Plays a user who picks folders in a live window by Go, click, keyboard or Refresh, then compares
// tree, status panels, message boxes and the details table. The usual path is go(): it types a
// path, presses Go and waits for the scan, after which the checks read the results. Tests that
// need something to happen in mid-scan register it with duringNextScan before they start the scan,
// because the hook belongs to the scan that comes next. The tree under a/ made in SetUp is shared
// by the tests, and their item counts build on it.
class Selection : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // a/ holds two files and one subfolder with one file: five rows.
        writeFile(files / "a/one.txt", "12345");
        // The scanned folder is a row itself: a/, one.txt, two.dat, sub/ and three.txt make the
        // five. A scan of a/sub/ alone gives two, sub/ and three.txt.
        writeFile(files / "a/two.dat", "123");
        writeFile(files / "a/sub/three.txt", "1");
    }

    // Drops the result of waitForScan, so a scan that did not end in time shows up in the checks
    // that follow, not here.
    void go(const std::string& path) {
        typeAndGo(*window, path);
        waitForScan(*window);
    }

    // Looks at the direct children of My Computer and no deeper, which tells a folder given a node
    // of its own there from one placed below its drive.
    int rootChildrenWithKey(const std::string& key) {
        int n = 0;
        for (int i = 0; i < rootNode()->childCount(); ++i)
            if (nodeKey(rootNode()->child(i)) == key) ++n;
        return n;
    }

    // Nodes of the whole tree with this key.
    int nodesWithKey(const std::string& key) {
        int n = 0;
        // The iterator has no filter, so it also visits nodes inside folded parents; a duplicate
        // hidden there is counted too.
        for (QTreeWidgetItemIterator it(folderTree(*window)); *it; ++it)
            if (nodeKey(*it) == key) ++n;
        return n;
    }

    // Makes the scratch folder a node of its own below My Computer, as a
    // drive or share would be: the folders below it then belong to it.
    QTreeWidgetItem* addScratchDrive() {
        QTreeWidgetItem* drive = addNode(folderTree(*window), rootNode(), files.path(), "scratch");
        addPlaceholders(folderTree(*window), drive, true);
        return drive;
    }
};

TEST_F(Selection, ClickingMyComputerDoesNothing) {
    clickFolderNode(*window, rootNode());
    // Without an argument this is the fixture's ratePanel(), which gives the text; the calls that
    // take the window, such as pathPanel(*window), are the free functions that give the label.
    EXPECT_EQ(ratePanel(), "");
    EXPECT_EQ(pathPanel(*window)->text(), "");
    EXPECT_EQ(detailsCount(), 0);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Selection, GoOnAFolderBelowADriveOpensTheTreeDownToItScansItAndShowsTheItemCount) {
    // Has to come before go(): with the scratch folder in the tree, Go finds an ancestor to open
    // down from instead of adding a/sub/ below My Computer.
    addScratchDrive();
    go(files / "a/sub");
    EXPECT_EQ(rootChildrenWithKey(files / "a/sub/"), 0) << "no node of its own";
    QTreeWidgetItem* sub = findNode(folderTree(*window), files / "a/sub/");
    ASSERT_NE(sub, nullptr);
    // A node shows the last part of its path, while its key is the full path with a closing slash.
    EXPECT_EQ(sub->text(0), "sub");
    EXPECT_TRUE(sub->isSelected());
    QTreeWidgetItem* a = sub->parent();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(nodeKey(a), files / "a/");
    EXPECT_EQ(a->text(0), "a");
    EXPECT_TRUE(a->isExpanded());
    EXPECT_EQ(nodeKey(a->parent()), files.path());
    EXPECT_TRUE(a->parent()->isExpanded());
    EXPECT_EQ(selectedFolderKey(*window), files / "a/sub/");
    EXPECT_EQ(ratePanel(), "2 items.");

    // Folding a/ and opening it again shows sub/ there, once.
    a->setExpanded(false);
    // Opening a folder can load its child folders, so this would bring out a second sub/ beside
    // the one Go put there. The count must stay 1, and the parent must still be the same node a.
    a->setExpanded(true);
    EXPECT_EQ(nodesWithKey(files / "a/sub/"), 1);
    EXPECT_EQ(findNode(folderTree(*window), files / "a/sub/")->parent(), a);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Selection, GoScansTheFolderAndShowsTheItemCount) {
    // Typed without a closing slash; the node is looked up with one, since that is the form of the
    // key.
    go(files / "a");
    QTreeWidgetItem* node = findNode(folderTree(*window), files / "a/");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(nodesWithKey(files / "a/"), 1);
    EXPECT_TRUE(node->isSelected());
    EXPECT_EQ(selectedFolderKey(*window), files / "a/");
    EXPECT_TRUE(folderMarked(files / "a/"));
    // The table and the rate panel are checked apart: the first shows what the scan wrote, the
    // second what the window made of it.
    EXPECT_EQ(detailsCount(), 5);
    EXPECT_EQ(ratePanel(), "5 items.");
    EXPECT_TRUE(pathPanel(*window)->text().startsWith("Finished in ")) << pathPanel(*window)->text().toStdString();
    EXPECT_FALSE(busyAnimationPlaying(*window));
    // The click loaded the folder's child folder into the tree.
    EXPECT_NE(findNode(folderTree(*window), files / "a/sub/"), nullptr);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Selection, GoWithAPathOfBytesThatAreNotUtf8ScansThatFolder) {
    const std::string folder = files / "caf\xE9";  // Latin-1 e acute: no valid UTF-8
    writeFile(folder + "/one.txt", "12345");
    // Typing the path would not do here: typeAndGo turns it into a QString, which replaces the
    // byte E9 with U+FFFD, and the folder's real name would be lost. goToPath is given the bytes
    // as they are.
    window->goToPath(folder);  // as the command line's PATH
    waitForScan(*window);
    // front() needs a message to be there. The streamed text is evaluated when the check fails,
    // and then the list is not empty.
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
    EXPECT_EQ(selectedFolderKey(*window), folder + "/");
    EXPECT_TRUE(folderMarked(folder + "/"));
    EXPECT_EQ(ratePanel(), "2 items.");
    // Only the shown text is lossy.
    EXPECT_EQ(pathBox(*window)->text(), QString::fromStdString(files / "caf") + QChar(0xFFFD));
}

TEST_F(Selection, GoOnAPathAlreadyInTheTreeSelectsThatNode) {
    // The first round may add the node; the second, with a closing slash, and the third, a plain
    // repeat, must both find it again.
    for (const std::string& typed : {files / "a", files / "a/", files / "a"}) {
        go(typed);
        EXPECT_EQ(nodesWithKey(files / "a/"), 1) << typed;
        EXPECT_EQ(selectedFolderKey(*window), files / "a/") << typed;
    }
    EXPECT_EQ(ratePanel(), "5 items.");
}

TEST_F(Selection, EnterInThePathBoxRunsGo) {
    pathBox(*window)->setFocus();
    pathBox(*window)->setText(QString::fromStdString(files / "a"));
    QTest::keyClick(pathBox(*window), Qt::Key_Return);
    waitForScan(*window);
    EXPECT_EQ(ratePanel(), "5 items.");
    EXPECT_EQ(selectedFolderKey(*window), files / "a/");
}

TEST_F(Selection, MovingToANodeWithTheKeyboardClicksIt) {
    // Gives sub/ a child folder, whose node appears once sub/ has been clicked; that is how the
    // end of the test recognises the click.
    makeDir(files / "a/sub/deeper");
    go(files / "a");
    QTreeWidgetItem* a = findNode(folderTree(*window), files / "a/");
    a->setExpanded(true);
    // The child folders are listed in the background. Without this wait the Down key could come
    // before sub/ has its node.
    ASSERT_TRUE(waitForTree(*folderTree(*window)));
    folderTree(*window)->setFocus();
    // Makes the last check mean something: deeper/ is not in the tree yet, so finding it later is
    // the work of the key press.
    ASSERT_EQ(findNode(folderTree(*window), files / "a/sub/deeper/"), nullptr);
    // Goes from a/, current since go(), to the next visible row. That is sub/ because a/ is open;
    // were it folded, the key would go past its children.
    QTest::keyClick(folderTree(*window), Qt::Key_Down);
    EXPECT_EQ(selectedFolderKey(*window), files / "a/sub/");
    ASSERT_TRUE(waitForScan(*window));
    EXPECT_NE(findNode(folderTree(*window), files / "a/sub/deeper/"), nullptr) << "the click loaded its folders";
}

TEST_F(Selection, FocusingThePathBoxSelectsItsTextSoTypingReplacesIt) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Puts the focus elsewhere first, so that the click really brings the path box a change of
    // focus.
    folderTree(*window)->setFocus();
    QTest::mouseClick(pathBox(*window), Qt::LeftButton);
    // Lets events posted by the focus change and the click run before the selection is read.
    QApplication::processEvents();
    EXPECT_EQ(pathBox(*window)->selectedText(), "(Type network [UNC] path here)");
    QTest::keyClicks(pathBox(*window), QString::fromStdString(files / "a"));
    EXPECT_EQ(pathBox(*window)->text().toStdString(), files / "a");
}

TEST_F(Selection, GoOnAPathThatIsNoFolderSaysDirectoryNotFound) {
    // Taken before the attempts, to show that a refused path leaves no node behind.
    const int rootChildren = rootNode()->childCount();
    // Three ways to be no folder: a name that does not exist, a file, and the text the box holds
    // at start-up.
    for (const std::string& typed : {files / "missing", files / "a/one.txt", std::string("(Type network [UNC] path here)")}) {
        // Each round expects exactly one message, so those of the round before must go.
        messages.messages.clear();
        go(typed);
        ASSERT_EQ(messages.messages.size(), 1u) << typed;
        EXPECT_EQ(messages.messages[0],
                  "Directory not found.  You can select a directory in the list on the left hand side of "
                  "the screen, or try again.");
    }
    EXPECT_EQ(rootNode()->childCount(), rootChildren);
    EXPECT_EQ(detailsCount(), 0);
}

TEST_F(Selection, ClickingAFolderGoneFromDiskSaysPathNotFound) {
    go(files / "a");
    QTreeWidgetItem* sub = findNode(folderTree(*window), files / "a/sub/");
    ASSERT_NE(sub, nullptr);
    // remove() takes a directory when it is empty, so three.txt has to go before sub/. The tree is
    // not told, and its node for sub/ stays to be clicked.
    std::remove((files / "a/sub/three.txt").c_str());
    std::remove((files / "a/sub").c_str());
    // Still the count from the scan of a/; a click that fails must not replace it.
    const QString statusBefore = ratePanel();
    clickFolderNode(*window, sub);
    waitForScan(*window);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0], "Path not found.");
    EXPECT_EQ(ratePanel(), statusBefore);
}

TEST_F(Selection, RefreshWithoutASelectedFolderSaysSoAndChangesNothing) {
    folderTree(*window)->clearSelection();
    mainMenuItem(*window, "Refresh")->trigger();
    waitForScan(*window);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0], "You must first select a folder.");
    EXPECT_EQ(detailsCount(), 0);
}

TEST_F(Selection, F5RunsTheRefresh) {
    folderTree(*window)->clearSelection();
    window->activateWindow();
    // Keyboard shortcuts work in the active window, so F5 has to wait for that. The message is the
    // one the Refresh menu item gives, which shows that the key leads to the same command.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F5);
    waitForScan(*window);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0], "You must first select a folder.");
}

TEST_F(Selection, RefreshReReadsAFolderWhoseContentChanged) {
    go(files / "a");
    ASSERT_EQ(ratePanel(), "5 items.");
    writeFile(files / "a/new.txt", "new");
    clickFolderNode(*window, findNode(folderTree(*window), files / "a/"));
    waitForScan(*window);
    EXPECT_EQ(ratePanel(), "5 items.") << "a second click shows the recorded scan";

    mainMenuItem(*window, "Refresh")->trigger();
    waitForScan(*window);
    EXPECT_EQ(ratePanel(), "6 items.");
    // parentFolder is matched with its leading slash, unlike fullPath, which is stored without it.
    // The size of 3 is the three bytes of "new".
    const Value row = database().db().scalar(
        "SELECT size FROM details WHERE fileName = 'new.txt' AND parentFolder = ?", {Value(files / "a/")});
    EXPECT_EQ(valueInt(row), 3);
}

TEST_F(Selection, RefreshDropsTotalsOfFileTypesThatAreGone) {
    writeFile(files / "a/only.gone", "x");
    resultTabs(*window)->setCurrentIndex(ResultTabs::kTypesTab);
    go(files / "a");
    // find() gives -1 for a key that is not listed. The row has to be there first, or its absence
    // after the refresh would prove nothing.
    ASSERT_NE(window->findChild<FileTypeList*>()->rows().find("KEY_gone"), -1);
    ::unlink((files / "a/only.gone").c_str());
    mainMenuItem(*window, "Refresh")->trigger();
    waitForScan(*window);
    EXPECT_EQ(window->findChild<FileTypeList*>()->rows().find("KEY_gone"), -1);
}

TEST_F(Selection, ASecondFolderClickedDuringAScanCancelsTheFirstAndIsThenScanned) {
    makeWideFolder(files / "big", 50);
    // Registered before go(), as it acts on the next scan: while big/ is being walked, Go is
    // pressed for a/, and the hook stays until the window has got to a/.
    duringNextScan(*window, walkOptions, [this] {
        EXPECT_TRUE(runUntilFolderChecked(*window, files / "a/", [this] { typeAndGo(*window, files / "a"); }));
    });
    go(files / "big");

    EXPECT_FALSE(folderMarked(files / "big/")) << "the first walk was cancelled";
    EXPECT_TRUE(folderMarked(files / "a/")) << "the second folder was scanned after it";
    EXPECT_FALSE(scanRunning(*window));
    EXPECT_EQ(selectedFolderKey(*window), files / "a/");
    // Rows of big/ written before the cancel can remain in the table, and how many is a matter of
    // timing, so the expected number is read from the table.
    EXPECT_EQ(ratePanel(), QString::number(detailsCount()) + " items.");
    EXPECT_FALSE(busyAnimationPlaying(*window));
    EXPECT_TRUE(messages.messages.empty());
    // The cancel was meant for one scan. If it stayed set, this walk would stop early too and big/
    // would remain unmarked.
    go(files / "big");
    EXPECT_TRUE(folderMarked(files / "big/")) << "no cancel is left over for the next scan";
}

TEST_F(Selection, AFolderClickedWhileTheFirstIsStillBeingListedTakesOverFromIt) {
    makeWideFolder(files / "big", 5);
    // Brings a/ into the tree, where the click in mid-scan needs its node. A node for big/ need
    // not come with it, hence the fallback below.
    go(files / "a");
    const std::string bigKey = files / "big/";
    QTreeWidgetItem* big = findNode(folderTree(*window), bigKey);
    if (!big) big = addNode(folderTree(*window), rootNode(), files / "big");
    ASSERT_NE(big, nullptr);
    // big/'s child folders stay in the listing, and its scan at its first
    // folder, until a/ has been clicked.
    std::mutex mutex;
    std::condition_variable changed;
    bool clicked = false;
    // Called away from the window's thread, which must stay free to click a/ while big/ is held
    // here; the mutex guards clicked between the two.
    folderTree(*window)->childFolderReader().setLister([&](const std::string& folder) {
        std::unique_lock lock(mutex);
        // Other folders pass without waiting. The condition is tested before the first sleep, so a
        // click that came earlier is not missed, and the ten seconds keep a click that does not
        // come from hanging the test.
        if (folder == bigKey) changed.wait_for(lock, std::chrono::seconds(10), [&] { return clicked; });
        return listChildFolders(folder);
    });
    duringNextScan(*window, walkOptions, [&] {
        QTreeWidgetItem* a = findNode(folderTree(*window), files / "a/");
        // clickFolderNode just emits the tree's signal and selects nothing, so the node is made
        // current first, as a real click would do.
        folderTree(*window)->setCurrentItem(a);
        EXPECT_TRUE(runUntilFolderChecked(*window, files / "a/", [&] { clickFolderNode(*window, a); }));
        // Reached after the window has turned to a/, so the listing of big/ is let go when the
        // takeover has already happened.
        std::lock_guard lock(mutex);
        clicked = true;
        changed.notify_all();
    });
    folderTree(*window)->setCurrentItem(big);
    clickFolderNode(*window, big);
    ASSERT_TRUE(waitForScan(*window));

    EXPECT_FALSE(folderMarked(bigKey)) << "the scan that was taken over stopped";
    EXPECT_TRUE(folderMarked(files / "a/"));
    EXPECT_EQ(selectedFolderKey(*window), files / "a/");
    EXPECT_EQ(ratePanel(), QString::number(detailsCount()) + " items.");
    EXPECT_NE(findNode(folderTree(*window), files / "big/sub0/"), nullptr) << "big/'s listing still came back";
    EXPECT_FALSE(busyAnimationPlaying(*window));
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Selection, TheBusyAnimationPlaysWhileAScanRuns) {
    makeWideFolder(files / "big", 5);
    // Starts as false, so the test also fails if the hook is not run at all.
    bool playing = false;
    duringNextScan(*window, walkOptions, [&] { playing = busyAnimationPlaying(*window); });
    go(files / "big");
    EXPECT_TRUE(playing);
    EXPECT_FALSE(busyAnimationPlaying(*window));
}

}  // namespace
}  // namespace quarrion::test
