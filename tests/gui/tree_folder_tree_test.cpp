// The folder tree control (a real QTreeWidget): its top, lazy expansion, lookup and selection.

#include "../test_support.h"
#include "hanging_call.h"
#include "platform/child_folder_lister.h"
#include "settings/ini_file.h"
#include "tree/folder_tree.h"
#include "widgets/icons.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarrion {
namespace {

using test::TempDir;
using test::makeDir;
using test::writeFile;

// Builds folder trees over temporary folders and checks which nodes appear, where and when.
// Folders are listed on reader threads and the results come back through the event loop, so a test
// asks, waits for childFoldersLoaded or for loading() to end, and only then reads the nodes. A
// folder node has a key ending in '/', a tag that stays empty until an expansion has loaded it,
// and at first a child keyed DUMMY that gives it an expand mark. Tests of slow or failing folders
// replace the reader's lister or access check, which has to happen before the request it is to
// serve.
std::vector<std::string> childKeys(const QTreeWidgetItem* node) {
    std::vector<std::string> keys;
    for (int i = 0; i < node->childCount(); ++i) keys.push_back(nodeKey(node->child(i)));
    return keys;
}

// Gives the texts in the order the tree shows them, so a comparison checks the sorting as well.
std::vector<QString> childTexts(const QTreeWidgetItem* node) {
    std::vector<QString> texts;
    for (int i = 0; i < node->childCount(); ++i) texts.push_back(node->child(i)->text(0));
    return texts;
}

// Until the tree has handled everything it asked its readers for.
bool waitUntilLoaded(FolderTree& tree) { return QTest::qWaitFor([&] { return !tree.loading(); }, 10000); }

// Counts nodes at every depth, folded ones and placeholders included, so an unchanged number means
// that nothing at all was added or removed.
int nodeCount(QTreeWidget& tree) {
    int count = 0;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) ++count;
    return count;
}

// A tree whose "My Computer" holds one folder node for dir, as a typed path would.
class ExpansionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Joins the tree's signal to the loading code. Without it setExpanded would only unfold
        // the node and list nothing.
        QObject::connect(&tree, &QTreeWidget::itemExpanded, [this](QTreeWidgetItem* node) { expandFolderNode(&tree, node); });
        auto* root = new QTreeWidgetItem;
        root->setData(0, kKeyRole, QByteArray(kRootKey));
        root->setText(0, "My Computer");
        // From here on the tree owns the root and, through it, every node added below.
        tree.addTopLevelItem(root);
        top = addNode(&tree, root, dir.path(), "typed");
        ASSERT_NE(top, nullptr);
        // With true the node itself is the candidate for a placeholder, with false its children
        // are.
        addPlaceholders(&tree, top, true);
    }

    // Expands node as a click on its mark does and, when that loads its
    // child folders (the first expansion), waits until they are there.
    void expand(QTreeWidgetItem* node) {
        // Made before the expansion, so the signal cannot come before anyone counts it.
        QSignalSpy loaded(&tree, &FolderTree::childFoldersLoaded);
        // Read before expanding. An empty tag means that this expansion will list the folder. With
        // a tag already set no signal would come, and waiting for one would run into the time
        // limit.
        const bool loads = nodeTag(node).isEmpty();
        node->setExpanded(true);
        if (loads) {
            // A failed ASSERT leaves only this helper, and the calling test carries on with its
            // next line.
            ASSERT_TRUE(loaded.wait(10000)) << "the listing came back";
        }
    }

    // Loads node's child folders as a click does, and waits until they are there.
    void loadChildFolders(QTreeWidgetItem* node) {
        // Does not look at the tag, so a folder that was loaded before is listed again. That is
        // how tests pick up folders made later.
        tree.loadChildFoldersLater(node);
        ASSERT_TRUE(waitUntilLoaded(tree)) << "the listing came back";
    }

    // Declared before the tree and so destroyed after it: the folders on disk outlast the tree
    // that shows them.
    TempDir dir;
    FolderTree tree;
    // Owned by the tree. After tree.clear() it points to nothing and must not be used.
    QTreeWidgetItem* top = nullptr;
};

TEST_F(ExpansionTest, AFolderNodeStartsWithOnlyAPlaceholder) {
    EXPECT_EQ(nodeKey(top), dir.path());
    EXPECT_EQ(top->text(0), "typed");
    // The placeholder's key is the folder's own key with DUMMY added. As dir.path() ends in '/',
    // it reads like a child of that name.
    EXPECT_EQ(childKeys(top), std::vector<std::string>{dir.path() + "DUMMY"});
    EXPECT_EQ(top->child(0)->text(0), "");
    EXPECT_FALSE(top->isExpanded());
}

TEST_F(ExpansionTest, ExpandingLoadsOneLevelWithPlaceholdersBelowEachFolder) {
    makeDir(dir / "beta/deep/deeper");
    makeDir(dir / "Alpha");
    makeDir(dir / "empty");
    writeFile(dir / "file.txt", "x");
    expand(top);

    EXPECT_TRUE(top->isExpanded());
    EXPECT_EQ(nodeTag(top), kFoldersProcessed);
    // Keys end in '/' while the shown texts do not. file.txt is missing because only folders
    // become nodes.
    EXPECT_EQ(childKeys(top), (std::vector<std::string>{dir / "Alpha/", dir / "beta/", dir / "empty/"}));
    EXPECT_EQ(childTexts(top), (std::vector<QString>{"Alpha", "beta", "empty"}));
    // Even empty/ gets a placeholder and an empty tag, because nobody has looked inside it yet.
    // Its mark goes only when it is expanded.
    for (int i = 0; i < top->childCount(); ++i) {
        EXPECT_EQ(childKeys(top->child(i)), std::vector<std::string>{nodeKey(top->child(i)) + "DUMMY"});
        EXPECT_EQ(nodeTag(top->child(i)), "");
    }
    EXPECT_EQ(findNode(&tree, dir / "beta/deep/"), nullptr);  // only one level read
}

TEST_F(ExpansionTest, ExpandingAgainChangesNothingAndMissesLaterFolders) {
    makeDir(dir / "one");
    expand(top);
    int before = nodeCount(tree);
    makeDir(dir / "two");
    // Expanding a node that is already open emits nothing, so it has to be folded first for the
    // second expansion to count.
    top->setExpanded(false);
    // The tag is set by now, so this returns without waiting and two/ stays unseen.
    expand(top);
    EXPECT_EQ(nodeCount(tree), before);
    EXPECT_EQ(findNode(&tree, dir / "two/"), nullptr);
    loadChildFolders(top);  // what a click does
    EXPECT_NE(findNode(&tree, dir / "two/"), nullptr);
}

TEST_F(ExpansionTest, PlaceholdersGoOnlyBelowFoldersThatExist) {
    makeDir(dir / "kept");
    // The path is given without its closing '/', and the key looked up below has one, so addNode
    // supplies it.
    addNode(&tree, top, dir / "kept");
    addNode(&tree, top, dir / "vanished");  // listed once, gone from disk since
    // Looks at the children of top: kept/ is on disk and gets a mark, vanished/ is not and stays
    // bare.
    addPlaceholders(&tree, top, false);
    EXPECT_EQ(childKeys(findNode(&tree, dir / "kept/")), std::vector<std::string>{dir / "kept/DUMMY"});
    EXPECT_TRUE(childKeys(findNode(&tree, dir / "vanished/")).empty());

    QTreeWidgetItem* missing = addNode(&tree, tree.topLevelItem(0), dir / "never-there");
    addPlaceholders(&tree, missing, true);
    EXPECT_EQ(missing->childCount(), 0);
    // Its one child is the placeholder from before, and a second one must not join it.
    addPlaceholders(&tree, findNode(&tree, dir / "kept/"), true);  // has a child: self is no candidate
    EXPECT_EQ(findNode(&tree, dir / "kept/")->childCount(), 1);
}

TEST_F(ExpansionTest, AFolderWithoutSubfoldersLosesItsExpandMarkOnFirstExpansion) {
    expand(top);
    // The placeholder is taken away and nothing replaces it, which is what removes the expand
    // mark.
    EXPECT_EQ(top->childCount(), 0);
    EXPECT_EQ(nodeTag(top), kFoldersProcessed);
}

TEST_F(ExpansionTest, AFolderAlreadyInTheTreeIsNotAddedTwice) {
    makeDir(dir / "shown/inner");
    // Puts the folder directly below the root, outside its real parent, as a typed path may do.
    QTreeWidgetItem* elsewhere = addNode(&tree, tree.topLevelItem(0), dir / "shown", "typed too");
    ASSERT_NE(elsewhere, nullptr);
    expand(top);
    // The listing does find shown/ on disk but leaves it out, as a key may occur only once in the
    // whole tree. addNode answers such a duplicate with null, as checked below.
    EXPECT_TRUE(childKeys(top).empty());
    EXPECT_EQ(findNode(&tree, dir / "shown/"), elsewhere);
    EXPECT_EQ(addNode(&tree, top, dir / "shown/"), nullptr);
}

TEST_F(ExpansionTest, NamesKeepTheirBytesAndShowReadably) {
    // The byte ff can never be part of valid UTF-8. The key has to keep it to reach the folder on
    // disk, while the shown text replaces it with the character U+FFFD, the bytes ef bf bd below.
    std::string odd = std::string("caf\xc3\xa9|\xff");
    makeDir(dir / odd);
    makeDir(dir / "a");
    makeDir(dir / "A");
    expand(top);
    QTreeWidgetItem* node = findNode(&tree, dir / (odd + "/"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), QString::fromUtf8("caf\xc3\xa9|\xef\xbf\xbd"));
    // Keys compare exactly: a/ and A/ are two nodes, and case matters in lookups.
    ASSERT_NE(findNode(&tree, dir / "a/"), nullptr);
    ASSERT_NE(findNode(&tree, dir / "A/"), nullptr);
    EXPECT_NE(findNode(&tree, dir / "a/"), findNode(&tree, dir / "A/"));
    EXPECT_EQ(findNode(&tree, dir / "CAF\xc3\xa9|\xff/"), nullptr);
}

TEST_F(ExpansionTest, FindNodeSeesChangesMadeOutsideTheseFunctions) {
    auto* direct = new QTreeWidgetItem(top);
    // Sets the key directly on the item, past addNode. A lookup that knew only what addNode had
    // added would miss this node.
    direct->setData(0, kKeyRole, QByteArray("/direct/"));
    EXPECT_EQ(findNode(&tree, "/direct/"), direct);
    direct->setData(0, kKeyRole, QByteArray("/renamed/"));
    EXPECT_EQ(findNode(&tree, "/direct/"), nullptr);
    EXPECT_EQ(findNode(&tree, "/renamed/"), direct);
    // Removes the node behind the lookup's back. A remembered pointer would now lead to freed
    // memory, so findNode has to notice that it is gone.
    delete direct;
    EXPECT_EQ(findNode(&tree, "/renamed/"), nullptr);
    tree.clear();
    EXPECT_EQ(findNode(&tree, dir.path()), nullptr);
    EXPECT_EQ(findNode(&tree, kRootKey), nullptr);
}

TEST_F(ExpansionTest, AListingBackForANodeGoneMeanwhileAddsNothingAndRunsNothing) {
    makeDir(dir / "child");
    QSignalSpy loaded(&tree, &FolderTree::childFoldersLoaded);
    bool ran = false;
    tree.loadChildFoldersLater(top, [&](QTreeWidgetItem*) { ran = true; });
    // Deletes the node while its listing is under way, so top is dangling from here on.
    tree.clear();  // before the listing is back
    ASSERT_TRUE(loaded.wait(10000));
    // The signal carries the folder's key and not a node, so it can still be sent after the node
    // has gone.
    EXPECT_EQ(loaded.front().at(0).toByteArray().toStdString(), dir.path());
    EXPECT_FALSE(ran);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST_F(ExpansionTest, AListingInHandHoldsUpNeitherTheExpansionNorTheWindow) {
    makeDir(dir / "child");
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::thread::id listedOn;
    // The lister runs on a reader thread and uses the test's locals by reference, so the test must
    // not end before the listing has returned.
    tree.childFolderReader().setLister([&](const std::string& folder) {
        std::unique_lock lock(mutex);
        listedOn = std::this_thread::get_id();
        // Gives up the mutex while it waits, and goes on after 10 seconds at the latest, so a
        // failed test cannot block the thread for good.
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
        return listChildFolders(folder);
    });
    QSignalSpy loaded(&tree, &FolderTree::childFoldersLoaded);
    top->setExpanded(true);  // returns while the folder is still being listed
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    // Runs the event loop for a moment. The timer has to fire in that time although the listing is
    // still held.
    QTest::qWait(50);
    EXPECT_TRUE(timerRan) << "the window's events run meanwhile";
    EXPECT_TRUE(loaded.isEmpty());
    {
        // Set under the mutex the lister waits with, so the change cannot slip in between its
        // check and its sleep. The block ends the lock before the thread is woken.
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_NE(listedOn, std::this_thread::get_id()) << "listed on the reader's thread";
    EXPECT_EQ(childKeys(top), std::vector<std::string>{dir / "child/"});
    EXPECT_EQ(nodeTag(top), kFoldersProcessed);
    EXPECT_TRUE(top->isExpanded());
}

TEST_F(ExpansionTest, AFolderThatDoesNotAnswerHoldsUpOnlyItsOwnListing) {
    makeDir(dir / "hung/inner");
    makeDir(dir / "fine/inner");
    // Done with the normal lister, so that both nodes exist before one of the folders stops
    // answering.
    loadChildFolders(top);
    const std::string hungKey = dir / "hung/";
    auto hung = std::make_shared<test::HangingCall>();
    // Holds its own share of the hanging call, so the object lives as long as a reader still uses
    // it, even after the test has ended.
    tree.childFolderReader().setLister([hung, hungKey](const std::string& folder) {
        if (folder == hungKey) hung->hang();
        return listChildFolders(folder);
    });
    QSignalSpy loaded(&tree, &FolderTree::childFoldersLoaded);
    QTreeWidgetItem* hungNode = findNode(&tree, hungKey);
    hungNode->setExpanded(true);
    ASSERT_TRUE(hung->waitUntilHanging());
    // Asked for again and again (clicks on it), it still holds one reader.
    for (int i = 0; i < 2 * ChildFolderReader::kMaxThreads; ++i) tree.loadChildFoldersLater(hungNode);
    QTreeWidgetItem* fine = findNode(&tree, dir / "fine/");
    fine->setExpanded(true);
    ASSERT_TRUE(loaded.wait(10000)) << "the other folder's listing came back";
    EXPECT_EQ(loaded.front().at(0).toByteArray().toStdString(), dir / "fine/");
    EXPECT_EQ(childKeys(fine), std::vector<std::string>{dir / "fine/inner/"});
    EXPECT_TRUE(fine->isExpanded());
    EXPECT_TRUE(hung->hanging());
    EXPECT_EQ(hung->calls(), 1) << "one listing answers every request for the folder";
    EXPECT_TRUE(tree.loading()) << "the hung listing is still awaited";

    // The listing now returns and its signal is the second one, after that of fine/.
    hung->releaseAndWait();
    while (loaded.size() < 2) ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(childKeys(hungNode), std::vector<std::string>{dir / "hung/inner/"});
    EXPECT_EQ(nodeTag(hungNode), kFoldersProcessed);
    EXPECT_TRUE(hungNode->isExpanded());
    // Leaves time for a late signal. If the repeated requests had been queued and not merged, more
    // would arrive here.
    QTest::qWait(20);
    EXPECT_EQ(loaded.size(), 2) << "handled once";
    EXPECT_FALSE(tree.loading());
}

TEST_F(ExpansionTest, WhileEveryReaderHangsTheLatestRequestIsTheFirstToGoNext) {
    // One hanging call for each reader, so that a single reader can be set free while the others
    // stay blocked.
    std::map<std::string, std::shared_ptr<test::HangingCall>> hanging;
    for (int i = 0; i < ChildFolderReader::kMaxThreads; ++i) {
        makeDir(dir / ("hung" + std::to_string(i)));
        hanging[dir / ("hung" + std::to_string(i) + "/")] = std::make_shared<test::HangingCall>();
    }
    makeDir(dir / "earlier/inner");
    makeDir(dir / "later/inner");
    loadChildFolders(top);
    // Captures a copy of the map, which the reader threads then only read. The copies share the
    // hanging calls themselves, so releasing one here reaches the lister.
    tree.childFolderReader().setLister([hanging](const std::string& folder) {
        if (const auto it = hanging.find(folder); it != hanging.end()) it->second->hang();
        return listChildFolders(folder);
    });
    QSignalSpy loaded(&tree, &FolderTree::childFoldersLoaded);
    for (const auto& [key, hung] : hanging) {
        findNode(&tree, key)->setExpanded(true);
        // Waits for each folder in turn, so each certainly holds a reader of its own before
        // anything else is asked for.
        ASSERT_TRUE(hung->waitUntilHanging()) << key;
    }
    // With all readers taken, this request and the next can only wait in line, earlier/ ahead of
    // later/.
    findNode(&tree, dir / "earlier/")->setExpanded(true);
    findNode(&tree, dir / "later/")->setExpanded(true);
    QTest::qWait(50);
    EXPECT_TRUE(loaded.isEmpty()) << "at most " << ChildFolderReader::kMaxThreads << " listings at once";

    // The freed reader first hands over its own folder, signal 0, and then takes a waiting
    // request. Signal 1 therefore shows which one was preferred: the newest, later/.
    hanging.begin()->second->releaseAndWait();  // one reader free again
    while (loaded.size() < 2) ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(loaded.at(1).at(0).toByteArray().toStdString(), dir / "later/");
    EXPECT_EQ(childKeys(findNode(&tree, dir / "later/")), std::vector<std::string>{dir / "later/inner/"});
    // Covers the one released before as well, which does no harm, since a released call stays
    // released.
    for (const auto& [key, hung] : hanging) hung->releaseAndWait();
    while (loaded.size() < 2 + ChildFolderReader::kMaxThreads) ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(childKeys(findNode(&tree, dir / "earlier/")), std::vector<std::string>{dir / "earlier/inner/"});
}

TEST_F(ExpansionTest, ANodeCollapsedBeforeItsListingIsBackStaysClosedAndListsAgainWhenOpened) {
    makeDir(dir / "shown");
    makeDir(dir / "listed");
    addNode(&tree, top, dir / "shown");  // a child already there (a typed path below it), so it can be collapsed
    auto hung = std::make_shared<test::HangingCall>();
    tree.childFolderReader().setLister([hung](const std::string& folder) {
        hung->hang();
        return listChildFolders(folder);
    });
    QSignalSpy loaded(&tree, &FolderTree::childFoldersLoaded);
    top->setExpanded(true);
    ASSERT_TRUE(hung->waitUntilHanging());
    // Folded while the listing hangs, so its result comes back to a node the user has closed
    // again.
    top->setExpanded(false);
    hung->releaseAndWait();
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_FALSE(top->isExpanded()) << "not opened again";
    // The empty tag is what makes the next expansion list the folder again.
    EXPECT_EQ(nodeTag(top), "");
    // listed/ is missing: the result was dropped and not added unseen. The placeholder is put back
    // after the child that was already there.
    EXPECT_EQ(childKeys(top), (std::vector<std::string>{dir / "shown/", dir.path() + "DUMMY"})) << "its mark is back";

    expand(top);
    EXPECT_TRUE(top->isExpanded());
    EXPECT_EQ(nodeTag(top), kFoldersProcessed);
    // The child that was there keeps its place and the newly listed one follows it, so the order
    // is not alphabetical here.
    EXPECT_EQ(childKeys(top), (std::vector<std::string>{dir / "shown/", dir / "listed/"}));
}

TEST(ChildFolderReaderTest, TheTreeGoesWhileAListingHangsWithoutWaitingForIt) {
    TempDir dir;
    makeDir(dir / "hung");
    // Held by a pointer and not taken from the fixture, because the test has to destroy the tree
    // at a chosen moment.
    auto tree = std::make_unique<FolderTree>();
    auto* root = new QTreeWidgetItem;
    root->setData(0, kKeyRole, QByteArray(kRootKey));
    tree->addTopLevelItem(root);
    QTreeWidgetItem* node = addNode(tree.get(), root, dir / "hung");
    auto hung = std::make_shared<test::HangingCall>();
    tree->childFolderReader().setLister([hung](const std::string& folder) {
        hung->hang();
        return listChildFolders(folder);
    });
    tree->loadChildFoldersLater(node);
    ASSERT_TRUE(hung->waitUntilHanging());
    // Has to return at once. A destructor that joined its reader threads would block until the
    // hanging call ended by itself, and the next check would fail.
    tree.reset();
    EXPECT_TRUE(hung->hanging()) << "the tree went without waiting for the listing";
    // The thread left behind ends when the listing returns, handing nothing over.
    hung->releaseAndWait();
    // Lets events run once more, so that a result sent to the destroyed tree would show up within
    // this test.
    QTest::qWait(20);
}

TEST_F(ExpansionTest, AFailedListingIsLoggedAndEndsOnlyTheListingNotTheExpansion) {
    makeDir(dir / "child");
    // Has to exist before the listing fails, or the message would not be recorded.
    test::MessageRecorder messages;
    // Throws on the reader's thread. The error has to be caught there, as an exception that leaves
    // a thread function ends the program.
    tree.childFolderReader().setLister(
        [](const std::string&) -> std::vector<std::string> { throw std::runtime_error("listing refused"); });
    expand(top);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0], "5 listing refused\n[modGlobal.getChildFoldersAPI]");
    EXPECT_TRUE(childKeys(top).empty());  // the placeholder went, nothing was listed
    // A failed listing still counts as done, so another expansion does not try again. Asking as a
    // click does would, since that ignores the tag.
    EXPECT_EQ(nodeTag(top), kFoldersProcessed);
}

TEST_F(ExpansionTest, SelectingANodeByPathExpandsItsAncestors) {
    makeDir(dir / "a/b");
    loadChildFolders(top);
    loadChildFolders(findNode(&tree, dir / "a/"));
    // Folds top, so that it can be open afterwards only through the selection.
    top->setExpanded(false);
    // Given without the closing '/', yet it finds the node whose key has one.
    QTreeWidgetItem* selected = selectTreeNode(&tree, dir / "a/b");
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(nodeKey(selected), dir / "a/b/");
    EXPECT_EQ(tree.currentItem(), selected);
    EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem*>{selected});
    EXPECT_TRUE(top->isExpanded());

    // Selecting only looks among loaded nodes. A path that is not there gives null and leaves the
    // earlier selection in place.
    EXPECT_EQ(selectTreeNode(&tree, dir / "not-loaded"), nullptr);
    EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem*>{selected});
    EXPECT_EQ(selectTreeNode(&tree, ""), nullptr);
}

TEST_F(ExpansionTest, SelectingANodeExpandsItsAncestorsWithoutRunningEvents) {
    makeDir(dir / "a/b");
    loadChildFolders(top);
    QTreeWidgetItem* a = findNode(&tree, dir / "a/");
    loadChildFolders(a);  // b is listed; a stays folded and unloaded
    QTreeWidgetItem* b = findNode(&tree, dir / "a/b/");
    ASSERT_NE(b, nullptr);
    ASSERT_FALSE(a->isExpanded());
    bool ranInside = false;
    // Fires as soon as events are processed, so a flag that is still false after the selection
    // shows that no nested event loop ran in it.
    QTimer::singleShot(0, [&] { ranInside = true; });
    // Made after the two loads above, so it counts only what the selection sets off: top and a/
    // are both opened for the first time, which makes the two listings awaited below.
    QSignalSpy loaded(&tree, &FolderTree::childFoldersLoaded);
    EXPECT_EQ(selectTreeNode(&tree, b), b);
    EXPECT_FALSE(ranInside) << "no event runs inside the selection";
    EXPECT_TRUE(a->isExpanded());
    EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem*>{b});
    // a's listing comes back later and keeps b, still selected.
    while (loaded.size() < 2) ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(findNode(&tree, dir / "a/b/"), b);
    EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem*>{b});
}

TEST_F(ExpansionTest, NodeIndexCountsFromTheRootInIndexOrder) {
    makeDir(dir / "x");
    loadChildFolders(top);
    EXPECT_EQ(nodeIndex(&tree, tree.topLevelItem(0)), 1);
    EXPECT_EQ(nodeIndex(&tree, top), 2);
    // Loading as a click does leaves the placeholder of top in place beside x/, so it takes number
    // 3 and x/ follows with 4.
    EXPECT_EQ(nodeIndex(&tree, findNode(&tree, dir.path() + "DUMMY")), 3);
    EXPECT_EQ(nodeIndex(&tree, findNode(&tree, dir / "x/")), 4);
    EXPECT_EQ(nodeIndex(&tree, findNode(&tree, dir / "x/DUMMY")), 5);
    // Counting begins at 1, which leaves 0 free to mean no node.
    EXPECT_EQ(nodeIndex(&tree, nullptr), 0);
}

// The node revealFolderNodeLater finds for key, once it has.
QTreeWidgetItem* revealNode(FolderTree& tree, const std::string& key) {
    QTreeWidgetItem* revealed = nullptr;
    // Kept apart from the node, because null is a valid answer and could not tell "not found" from
    // "not finished".
    bool done = false;
    revealFolderNodeLater(&tree, key, tree.startReveal(), [&](QTreeWidgetItem* node) {
        revealed = node;
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000)) << key;
    return revealed;
}

TEST_F(ExpansionTest, RevealingAFolderLoadsEachLevelDownToItBelowTheNodeThatHoldsIt) {
    makeDir(dir / "a/b/c");
    makeDir(dir / "a/x");
    // Needs three listings one after another, those of top, a/ and b/. The node for c/ comes out
    // of the last one, and c/ itself is not listed.
    QTreeWidgetItem* c = revealNode(tree, dir / "a/b/c/");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->text(0), "c");
    QTreeWidgetItem* b = c->parent();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(nodeKey(b), dir / "a/b/");
    EXPECT_EQ(nodeKey(b->parent()), dir / "a/");
    EXPECT_EQ(b->parent()->parent(), top);
    // Each level was loaded as its expansion loads it: a/x/ is there too.
    EXPECT_EQ(childKeys(b->parent()), (std::vector<std::string>{dir / "a/b/", dir / "a/x/"}));
    EXPECT_EQ(nodeTag(b->parent()), kFoldersProcessed);
    EXPECT_EQ(nodeTag(b), kFoldersProcessed);
    EXPECT_EQ(childKeys(c), std::vector<std::string>{dir / "a/b/c/DUMMY"}) << "the folder itself is not loaded";

    // Asked again, the same node; nothing is added.
    const int nodes = nodeCount(tree);
    EXPECT_EQ(revealNode(tree, dir / "a/b/c/"), c);
    EXPECT_EQ(nodeCount(tree), nodes);
}

TEST_F(ExpansionTest, RevealingAFolderMadeAfterItsParentWasLoadedAddsItThere) {
    // Leaves top tagged as processed, so expanding it again would not find late/. The reveal has
    // to look beyond the tag.
    expand(top);
    makeDir(dir / "late");
    QTreeWidgetItem* late = revealNode(tree, dir / "late/");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->parent(), top);
    EXPECT_EQ(late->text(0), "late");
}

TEST_F(ExpansionTest, RevealingFindsNothingBelowNoFolderNodeOrForOddParts) {
    TempDir elsewhere;
    makeDir(elsewhere / "q");
    makeDir(dir / "a/b");
    const int nodes = nodeCount(tree);
    // The first key lies below no folder node of the tree. The others hold "..", "." or an empty
    // part, lack the leading '/', or lack the closing one.
    for (const std::string& key : {elsewhere / "q/", dir / "a/../a/b/", dir / "a/./b/", dir / "a//b/",
                                   std::string("relative/"), dir / "a/b"}) {
        EXPECT_EQ(revealNode(tree, key), nullptr) << key;
    }
    EXPECT_EQ(nodeCount(tree), nodes) << "nothing loaded or added";
}

// The top of the tree from a sample mount table.
class TreeTopTest : public ::testing::Test {
protected:
    void SetUp() override {
        makeDir(dir / "disk/sub");
        makeDir(dir / "ram");
        // A table in the format of Linux's mountinfo: an ext4 disk, a tmpfs, two network mounts of
        // different types with zeta ahead of Alpha, and a proc mount that must not appear in the
        // tree.
        writeFile(dir / "mountinfo",
                  "1 0 8:1 / " + dir / "disk" + " rw - ext4 /dev/sda1 rw\n" +
                  "2 1 0:40 / " + dir / "ram" + " rw - tmpfs tmpfs rw\n" +
                  "3 1 0:50 / /mnt/zeta rw - nfs4 srv:/z rw\n" +
                  "4 1 0:51 / /mnt/Alpha rw - cifs //nas/alpha rw\n" +
                  "5 1 0:21 / /proc rw - proc proc rw\n");
        // The second path does not exist, so the drives have to be told apart by the mount table
        // alone.
        sources = {dir / "mountinfo", dir / "no-sysfs"};
        settings.setPath(dir / "settings.ini");
    }

    std::vector<QString> topTexts(const std::string& dontUseNetwork) {
        settings.setValue("startup", "dontUseNetwork", dontUseNetwork);
        // A new tree for each value, since the setting takes effect when the top is built.
        FolderTree tree;
        buildTreeTop(&tree, settings, sources);
        // EXPECT and not ASSERT, because ASSERT can be used only in functions that return nothing.
        EXPECT_TRUE(waitUntilLoaded(tree));
        return childTexts(tree.topLevelItem(0));
    }

    TempDir dir;
    MountSources sources;
    IniFile settings;
};

TEST_F(TreeTopTest, MyComputerHoldsDrivesThenSortedNetworkShares) {
    FolderTree tree;
    buildTreeTop(&tree, settings, sources);  // no settings file: network shown
    ASSERT_TRUE(waitUntilLoaded(tree));
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(nodeKey(root), kRootKey);
    EXPECT_EQ(root->text(0), "My Computer");
    EXPECT_TRUE(root->font(0).bold());
    EXPECT_TRUE(root->isExpanded());
    // Drives come first, in the table's order. The shares follow sorted, so Alpha stands before
    // zeta although the table has them the other way round. The proc mount is left out.
    EXPECT_EQ(childTexts(root),
              (std::vector<QString>{QString::fromStdString(dir / "disk/ (Hard Drive)"),
                                    QString::fromStdString(dir / "ram/ (RAM Disk)"), "/mnt/Alpha/ (//nas/alpha)",
                                    "/mnt/zeta/ (srv:/z)"}));
    EXPECT_EQ(childKeys(root),
              (std::vector<std::string>{dir / "disk/", dir / "ram/", "/mnt/Alpha/", "/mnt/zeta/"}));
}

TEST_F(TreeTopTest, OnlyDontUseNetworkZeroShowsShares) {
    EXPECT_EQ(topTexts("0").size(), 4u);
    // Any value but "0" leaves just the two drives, even an empty one. A setting that is missing
    // altogether counts as "0", as the test above shows.
    for (const char* value : {"1", "yes", ""}) EXPECT_EQ(topTexts(value).size(), 2u) << value;
}

TEST_F(TreeTopTest, RootKeepsTheApplicationPictureAndFoldersGetTheirIcons) {
    FolderTree tree;
    buildTreeTop(&tree, settings, sources);
    ASSERT_TRUE(waitUntilLoaded(tree));
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(itemImage(root), 1);
    EXPECT_GT(itemImage(findNode(&tree, dir / "disk/")), 1);
    // Nothing there: the icon its key tells, a folder's.
    IconStore& icons = tree.icons();
    // Compares the icons' keys and not their numbers. Neither folder is expected to exist, so both
    // icons have to come from the form of the path.
    EXPECT_EQ(icons.key(itemImage(findNode(&tree, "/mnt/zeta/"))), icons.key(getIcon("/nowhere/folder/", icons)));
}

TEST_F(TreeTopTest, StartUpPlaceholdersMarkOnlyDrivesThatExist) {
    FolderTree tree;
    buildTreeTop(&tree, settings, sources);
    ASSERT_TRUE(waitUntilLoaded(tree));
    EXPECT_EQ(childKeys(findNode(&tree, dir / "disk/")), std::vector<std::string>{dir / "disk/DUMMY"});
    // ram/ is empty and still gets a mark: at start-up only the folder's existence counts, not
    // what it holds.
    EXPECT_EQ(childKeys(findNode(&tree, dir / "ram/")), std::vector<std::string>{dir / "ram/DUMMY"});
    EXPECT_EQ(findNode(&tree, "/mnt/zeta/")->childCount(), 0);
    EXPECT_EQ(findNode(&tree, "/mnt/Alpha/")->childCount(), 0);
}

TEST_F(TreeTopTest, TheRootShowsAtOnceAndTheDrivesFollowWhileADriveDoesNotAnswer) {
    const std::string diskKey = dir / "disk/";
    auto hung = std::make_shared<test::HangingCall>();
    FolderTree tree;
    // Set before the top is built, because building it is what starts the check of the drives.
    tree.childFolderReader().setAccessCheck([hung, diskKey](const std::string& folder) {
        if (folder == diskKey) hung->hang();
        return ChildFolderReader::Access{folderExists(folder), true, true};
    });
    buildTreeTop(&tree, settings, sources);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "My Computer");
    ASSERT_TRUE(hung->waitUntilHanging());
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    QTest::qWait(50);
    EXPECT_TRUE(timerRan) << "the window's events run while the drive is looked at";
    // Not even ram/, which does answer, is shown yet: the drives appear together once the last
    // check is back.
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 0);
    EXPECT_TRUE(tree.loading());

    hung->releaseAndWait();
    ASSERT_TRUE(waitUntilLoaded(tree));
    // The drive that answered last still stands first, so the order follows the mount table and
    // not the order of the answers.
    EXPECT_EQ(childKeys(tree.topLevelItem(0)),
              (std::vector<std::string>{diskKey, dir / "ram/", "/mnt/Alpha/", "/mnt/zeta/"}));
    EXPECT_EQ(childKeys(findNode(&tree, diskKey)), std::vector<std::string>{diskKey + "DUMMY"});
}

TEST(TreeOfThisMachine, ShowsTheRootFolderAsAHardDrive) {
    IniFile settings;
    // No such file exists, so the defaults apply.
    settings.setPath("/nonexistent/settings.ini");
    FolderTree tree;
    // Without sources given, the mounts of the machine running the test are read, so this test
    // depends on that machine's root folder.
    buildTreeTop(&tree, settings);
    ASSERT_TRUE(waitUntilLoaded(tree));
    QTreeWidgetItem* slash = findNode(&tree, "/");
    ASSERT_NE(slash, nullptr);
    EXPECT_EQ(slash->text(0), "/ (Hard Drive)");
}

}  // namespace
}  // namespace quarrion
