// A folder that does not answer (a network mount whose server is gone) holds
// up neither the window nor its closing.

#include "hanging_call.h"
#include "window_test_fixture.h"

#include "platform/child_folder_lister.h"
#include "tree/child_folder_reader.h"
#include "tree/folder_tree.h"

#include <QTest>

namespace quarrion::test {
namespace {

class HungFolder : public WindowTest {
protected:
    // A node for folder below the root, as a typed path gets one.
    QTreeWidgetItem* nodeOf(const std::string& folder) {
        QTreeWidgetItem* node = addNode(folderTree(*window), rootNode(), folder);
        EXPECT_NE(node, nullptr);
        return node;
    }
    void waitForScanEnd() {
        ASSERT_TRUE(waitUntil([&] { return !scanRunning(*window); }, 60000));
    }
    // A node for files/drive/ below the root, as a drive's, whose listing
    // hangs; a/sub/ is a folder below it.
    QTreeWidgetItem* addHungDrive() {
        writeFile(files / "drive/a/sub/f.txt", "x");
        QTreeWidgetItem* drive = addNode(folderTree(*window), rootNode(), files / "drive", "drive");
        addPlaceholders(folderTree(*window), drive, true);
        // The lambda holds its own copies of the shared pointer and the key and not the fixture,
        // so it stays valid for as long as the reader uses it. Only the key with its trailing
        // slash hangs; other folders, such as drive/a/, get their real listing.
        folderTree(*window)->childFolderReader().setLister([hung = hung, key = files / "drive/"](const std::string& folder) {
            if (folder == key) hung->hang();
            return listChildFolders(folder);
        });
        return drive;
    }
    // Until the listing hangs; Go first asks whether the folder is there,
    // and goes on with the window's events.
    bool untilHanging() { return waitUntil([&] { return hung->hanging(); }, 10000); }
    // The window's events run: a timer fires.
    bool eventsRun() {
        // A zero timer fires only from the event loop, so it stays false if the window's thread is
        // stuck in the hanging call.
        bool timerRan = false;
        QTimer::singleShot(0, [&] { timerRan = true; });
        QTest::qWait(50);
        return timerRan;
    }
    std::shared_ptr<HangingCall> hung = std::make_shared<HangingCall>();
};

TEST_F(HungFolder, GoOnAFolderBelowADriveWhoseListingHangsLeavesTheWindowFreeAndScansItOnceTheListingAnswers) {
    QTreeWidgetItem* drive = addHungDrive();
    typeAndGo(*window, files / "drive/a/sub");
    ASSERT_TRUE(untilHanging());
    EXPECT_TRUE(eventsRun()) << "the window's events run while the listing hangs";
    EXPECT_FALSE(scanRunning(*window));
    // The typed folder has no node yet, because the levels leading to it come from the listing
    // that still hangs.
    EXPECT_EQ(findNode(folderTree(*window), files / "drive/a/sub/"), nullptr);

    hung->releaseAndWait();
    ASSERT_TRUE(waitForScan(*window));
    QTreeWidgetItem* sub = findNode(folderTree(*window), files / "drive/a/sub/");
    ASSERT_NE(sub, nullptr);
    // Two levels up, from sub over a to drive: the late listing filled in the existing drive node
    // and did not add the folder elsewhere.
    EXPECT_EQ(sub->parent()->parent(), drive) << "shown in its place below the drive";
    EXPECT_EQ(selectedFolderKey(*window), files / "drive/a/sub/");
    EXPECT_TRUE(folderMarked(files / "drive/a/sub/"));
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
}

TEST_F(HungFolder, ANewerGoTakesOverFromOneWhoseListingHangs) {
    addHungDrive();
    writeFile(files / "other/f.txt", "x");
    typeAndGo(*window, files / "drive/a/sub");
    ASSERT_TRUE(untilHanging());
    typeAndGo(*window, files / "other");
    // Both conditions are needed: "no scan running" is already true before the newer scan has
    // started, and the mark shows that it took place.
    ASSERT_TRUE(waitUntil([&] { return folderMarked(files / "other/") && !scanRunning(*window); }, 60000))
        << "the newer Go is scanned while the older one's listing hangs";

    // Now the older listing answers as well; the checks below show that its late result neither
    // moves the selection nor starts a scan.
    hung->releaseAndWait();
    ASSERT_TRUE(waitForScan(*window));
    EXPECT_EQ(selectedFolderKey(*window), files / "other/");
    EXPECT_FALSE(folderMarked(files / "drive/a/sub/")) << "the older Go stopped";
    EXPECT_EQ(findNode(folderTree(*window), files / "drive/a/sub/"), nullptr);
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
}

TEST_F(HungFolder, AClickOnAFolderWhoseCheckHangsLeavesTheWindowFreeAndMarksItWhenTheAnswerComes) {
    writeFile(files / "slow/f.txt", "x");
    const std::string slowKey = files / "slow/";
    folderTree(*window)->childFolderReader().setAccessCheck([hung = hung, slowKey](const std::string& folder) {
        // Other folders are answered at once as present and readable, so only the check of slow/
        // is held up.
        if (folder != slowKey) return ChildFolderReader::Access{true, true, true};
        hung->hang();
        return ChildFolderReader::Access{true, false, false};  // it answers at last: it cannot be read
    });
    QTreeWidgetItem* slow = nodeOf(files / "slow");
    clickFolderNode(*window, slow);
    ASSERT_TRUE(hung->waitUntilHanging());
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    QTest::qWait(50);
    EXPECT_TRUE(timerRan) << "the window's events run while the check hangs";
    // Until the answer comes the node must not claim a denial; the tree reports that it is still
    // loading.
    EXPECT_FALSE(slow->text(0).contains("(Access Denied)"));
    EXPECT_TRUE(folderTree(*window)->loading());

    hung->releaseAndWait();
    ASSERT_TRUE(waitForScan(*window));
    EXPECT_TRUE(slow->text(0).endsWith("slow (Access Denied)")) << slow->text(0).toStdString();
    EXPECT_EQ(slow->foreground(0).color(), QColor(Qt::red));
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
}

TEST_F(HungFolder, AClickGoesOnWhenTheHungCheckTellsWhetherTheFolderIsThere) {
    writeFile(files / "gone/f.txt", "x");
    const std::string goneKey = files / "gone/";
    // The stand-in of a mount that answers at last that the folder is not there.
    folderTree(*window)->childFolderReader().setAccessCheck([hung = hung, goneKey](const std::string& folder) {
        if (folder != goneKey) return ChildFolderReader::Access{true, true, true};
        hung->hang();
        // The first value false says the folder is not there, unlike the test above, where it is
        // there but cannot be read.
        return ChildFolderReader::Access{false, false, false};
    });
    clickFolderNode(*window, nodeOf(files / "gone"));
    ASSERT_TRUE(hung->waitUntilHanging());
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    QTest::qWait(50);
    EXPECT_TRUE(timerRan) << "the window's events run while the check hangs";
    EXPECT_FALSE(scanRunning(*window)) << "the scan waits for the answer";
    // "Path not found." must wait for the answer, as a slow folder is not yet a missing one.
    EXPECT_TRUE(messages.messages.empty());

    hung->releaseAndWait();
    ASSERT_TRUE(waitForScan(*window));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0], "Path not found.");
    EXPECT_FALSE(folderMarked(goneKey)) << "no scan";
}

TEST_F(HungFolder, TheWindowClosesWhileAFolderListingHangs) {
    writeFile(files / "slow/sub/f.txt", "x");
    folderTree(*window)->childFolderReader().setLister([hung = hung](const std::string& folder) {
        hung->hang();
        return listChildFolders(folder);
    });
    clickFolderNode(*window, nodeOf(files / "slow"));
    ASSERT_TRUE(hung->waitUntilHanging());
    // The scan ends although the listing still hangs, so the listing is all that is left pending
    // when the window closes.
    waitForScanEnd();
    closeWindow();
    EXPECT_TRUE(hung->hanging()) << "the window closed without waiting for the listing";
    // The call is let go only after the window has closed, and the short wait gives its late
    // answer time to arrive with no window left to receive it.
    hung->releaseAndWait();
    QTest::qWait(20);
}

}  // namespace
}  // namespace quarrion::test
