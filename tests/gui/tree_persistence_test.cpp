// Saving the folder tree into `nodes` and rebuilding it from there, on the
// real main window and its scan database.

#include "store/saved_nodes.h"
#include "tree/folder_tree.h"
#include "tree/tree_persistence.h"
#include "tree_state.h"
#include "window_waits.h"
#include "widgets/icons.h"
#include "window_test_fixture.h"

#include <QTreeWidgetItemIterator>

#include <filesystem>

namespace quarrion::test {
namespace {



// Carries a folder tree through the `nodes` table and back, and checks both the rows and the
// rebuilt tree. openScannedFolder brings the window's tree into a known state: two levels
// expanded, a/b/ selected. saveTreeNodes writes it, and loadTreeNodes rebuilds it from the rows
// alone. Tests that need odd rows put them in with writeSavedNodes. treeState snapshots taken
// before and after are compared as text.
class TreePersistenceTest : public test::WindowTest {
protected:
    Database& db() { return database().db(); }
    FolderTree* tree() { return folderTree(*window); }

    // The scanned folder files/ with a/b/ and c/, expanded down to a/, and
    // a/b/ selected.
    void openScannedFolder() {
        writeFile(files / "a/b/one.txt", "1");
        writeFile(files / "c/two.txt", "22");
        typeAndGo(*window, files.path());
        waitForScan(*window);
        // The scan has to end before the tree is touched. A failing ASSERT returns from this
        // helper only, which is why it returns void.
        ASSERT_EQ(selectedFolderKey(*window), files.path());
        // Each level is waited for before a node below it is looked up, because the result of
        // findNode is used without a null check.
        findNode(tree(), files.path())->setExpanded(true);
        ASSERT_TRUE(waitForTree(*tree()));
        findNode(tree(), files / "a/")->setExpanded(true);
        ASSERT_TRUE(waitForTree(*tree()));
        selectTreeNode(tree(), files / "a/b/");
        ASSERT_EQ(nodeTag(findNode(tree(), files / "a/")), kFoldersProcessed);
    }
};

TEST_F(TreePersistenceTest, ATreeOfMyComputerAndItsDrivesSavesOneTopRowAndOneRowPerDriveAndItsExpandMark) {
    TempDir dir;
    makeDir(dir / "disk");
    makeDir(dir / "ram");
    // The two lines follow Linux's mountinfo: the fifth field is the mount point, and the file
    // system type comes after the dash.
    writeFile(dir / "mountinfo", "1 0 8:1 / " + dir / "disk" + " rw - ext4 /dev/sda1 rw\n" + "2 1 0:40 / " +
                                     dir / "ram" + " rw - tmpfs tmpfs rw\n");
    FolderTree drives;
    IniFile settingsFile;
    settingsFile.setPath(home / "settings.ini");
    buildTreeTop(&drives, settingsFile, {dir / "mountinfo", dir / "no-sysfs"});
    ASSERT_TRUE(waitForTree(drives));
    ASSERT_TRUE(saveTreeNodes(&drives, db()));

    const std::vector<SavedNode> rows = readSavedNodes(db());
    // One top row, two drives and a DUMMY child under each drive make five.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].nodeKey, kRootKey);
    EXPECT_EQ(rows[0].parentIndex, -1);
    EXPECT_EQ(rows[0].nodeText, "My Computer");
    EXPECT_TRUE(rows[0].expanded);
    EXPECT_EQ(valueInt(db().scalar("SELECT count(*) FROM nodes WHERE parentIndex = -1 AND parentKey IS NULL")), 1);
    EXPECT_EQ(rows[1].nodeKey, dir / "disk/");
    EXPECT_EQ(rows[1].nodeText, dir / "disk/ (Hard Drive)");
    EXPECT_EQ(rows[2].nodeKey, dir / "disk/DUMMY");
    EXPECT_EQ(rows[3].nodeKey, dir / "ram/");
    EXPECT_EQ(rows[4].nodeKey, dir / "ram/DUMMY");
    for (size_t i = 1; i < rows.size(); ++i) {
        // After the top row, drives and their DUMMY rows alternate. For i = 4 the row has index 5
        // and parent index 4, the drive just before it; for i = 3 it has index 4 and parent index
        // 1, the top row.
        const bool mark = i % 2 == 0;
        EXPECT_EQ(rows[i].nodeIndex, static_cast<std::int64_t>(i) + 1);
        EXPECT_EQ(rows[i].parentIndex, mark ? static_cast<std::int64_t>(i) : 1);
        EXPECT_EQ(rows[i].parentKey, mark ? rows[i - 1].nodeKey : std::string(kRootKey));
        EXPECT_EQ(rows[i].nodeTag, "");
    }
    // An absent tag is stored as NULL, although the reader hands it back as an empty string.
    EXPECT_EQ(valueInt(db().scalar("SELECT count(*) FROM nodes WHERE nodeTag IS NULL")), 5);
}

TEST_F(TreePersistenceTest, SavingThenLoadingRestoresSelectionExpansionTagsAndPlaceholders) {
    openScannedFolder();
    const std::vector<std::string> saved = treeState(tree());
    ASSERT_TRUE(saveTreeNodes(tree(), db()));

    // Another state meanwhile, and the disk changes: the load shows what was saved.
    findNode(tree(), files / "a/")->setExpanded(false);
    selectTreeNode(tree(), files / "c/");
    // A load that looked at the disk would gain a/new and lose c/, so an equal snapshot shows that
    // only the rows were used.
    makeDir(files / "a/new");
    std::filesystem::remove_all(files / "c");
    ASSERT_TRUE(loadTreeNodes(tree(), db()));

    EXPECT_EQ(treeState(tree()), saved);
    EXPECT_EQ(selectedFolderKey(*window), files / "a/b/");
    // Qt keeps the current item apart from the selection, and treeState records only the
    // selection.
    EXPECT_EQ(tree()->currentItem(), findNode(tree(), files / "a/b/"));
    QTreeWidgetItem* root = tree()->topLevelItem(0);
    // Font and icon are not among the saved fields, so the load has to set them again for each
    // kind of node.
    EXPECT_TRUE(root->font(0).bold());
    EXPECT_EQ(itemImage(root), 1);
    EXPECT_NE(itemImage(findNode(tree(), files / "a/")), 0);
    EXPECT_EQ(itemImage(findNode(tree(), files / "a/b/DUMMY")), 0);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(TreePersistenceTest, OpeningTheSavedNodesReadsNoFoldersFromDisk) {
    makeDir(files / "a");
    makeDir(files / "c");
    // c/ exists on disk but has no row, and a/ has no DUMMY row. Either one turning up in the tree
    // would mean that folders were read.
    writeSavedNodes(db(), {{1, "ROOT", true, false, -1, "My Computer", "", ""},
                           {2, files.path(), true, false, 1, "files", "", "ROOT"},
                           {3, files / "a/", false, true, 2, "a", "", files.path()}});
    ASSERT_TRUE(loadTreeNodes(tree(), db()));
    EXPECT_EQ(treeState(tree()),
              (std::vector<std::string>{"ROOT | My Computer |  | open | ",
                                        files.path() + " | files |  | open | ROOT",
                                        files / "a/" + " | a |  | closed selected | " + files.path()}));
}

TEST_F(TreePersistenceTest, ANodeTextWithQuotesComesBackUnchanged) {
    openScannedFolder();
    // Pasted into an SQL string, the single quote would end the literal, so the text has to travel
    // as a bound or escaped value.
    const QString text = QStringLiteral("Ann's \"best\" folder; DROP TABLE nodes; --");
    findNode(tree(), files / "c/")->setText(0, text);
    ASSERT_TRUE(saveTreeNodes(tree(), db()));
    ASSERT_TRUE(loadTreeNodes(tree(), db()));
    EXPECT_EQ(findNode(tree(), files / "c/")->text(0), text);
}

TEST_F(TreePersistenceTest, RowsWithoutAParentInTheTreeOrWithARepeatedKeyAreLeftOut) {
    // Row 3 names parent index 9, which no row has, row 4 repeats a key, and row 5 is a second top
    // row. The load still succeeds and keeps the first of each.
    writeSavedNodes(db(), {{1, "ROOT", true, false, -1, "My Computer", "", ""},
                           {2, "/a/", false, false, 1, "a", "", "ROOT"},
                           {3, "/x/y/", false, true, 9, "orphan", "", "/x/"},
                           {4, "/a/", false, false, 1, "a again", "", "ROOT"},
                           {5, "OTHER", false, false, -1, "second top", "", ""}});
    ASSERT_TRUE(loadTreeNodes(tree(), db()));
    EXPECT_EQ(treeState(tree()), (std::vector<std::string>{"ROOT | My Computer |  | open | ", "/a/ | a |  | closed | ROOT"}));
    // The only row marked as selected was the orphan, so nothing is selected.
    EXPECT_TRUE(tree()->selectedItems().isEmpty());
}

TEST_F(TreePersistenceTest, WithoutATopRowTheTreeStaysAsItIs) {
    const std::vector<std::string> before = treeState(tree());
    // First the table is empty, then it holds a row whose parent is missing. The load must find a
    // top row before it clears the tree.
    db().execute("DELETE FROM nodes");
    EXPECT_FALSE(loadTreeNodes(tree(), db()));
    writeSavedNodes(db(), {{2, "/a/", false, false, 1, "a", "", "ROOT"}});
    EXPECT_FALSE(loadTreeNodes(tree(), db()));
    EXPECT_EQ(treeState(tree()), before);
}

TEST_F(TreePersistenceTest, AFailedSaveIsLoggedAndKeepsTheFormerRows) {
    openScannedFolder();
    ASSERT_TRUE(saveTreeNodes(tree(), db()));
    const std::int64_t rows = valueInt(db().scalar("SELECT count(*) FROM nodes"));
    // A TEMP trigger is seen only by the connection that made it, so the save must run on this
    // one. ABORT undoes just the failing insert, so the former rows survive only if the whole save
    // is rolled back.
    db().execute("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.nodes WHEN NEW.nodeIndex = 3 "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The new selection tells the two states apart: a row count alone could match after either
    // save.
    selectTreeNode(tree(), files / "c/");
    EXPECT_FALSE(saveTreeNodes(tree(), db()));
    EXPECT_EQ(valueInt(db().scalar("SELECT count(*) FROM nodes")), rows);
    EXPECT_EQ(valueText(db().scalar("SELECT nodeKey FROM nodes WHERE selected = 1")), files / "a/b/");
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].find("[modGlobal.tvwSaveNodes]"), std::string::npos) << messages.messages[0];
}

}  // namespace
}  // namespace quarrion::test
