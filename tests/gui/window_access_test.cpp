// A folder the scanning user may not read is marked in the tree, once.
//
// Permissions do not bind root, so as root the check runs again in a child
// process of this program that has dropped to the unprivileged user 65534.
#include "window_test_fixture.h"

#include "tree/folder_tree.h"
#include "views/file_folder_list.h"

#include <QBrush>

#include <sys/stat.h>
#include <unistd.h>

namespace quarrion::test {
namespace {

constexpr const char* kTreeVariable = "QUARRION_TEST_LOCKED_TREE";
constexpr uid_t kNobody = 65534;

// The checks themselves, on the folders of makeLockedTree: locked/, which
// the running user cannot read, and listed/, which it can list but not
// enter (its entries' names are seen, nothing else of them).
void expectLockedFolderMarkedOnce(MainWindow& window, const ProgramFolder& folder, const std::string& tree) {
    for (const char* name : {"locked", "listed"}) {
        SCOPED_TRACE(name);
        const std::string locked = tree + name;
        typeAndGo(window, locked);
        waitForScan(window);
        QTreeWidgetItem* node = findNode(folderTree(window), locked + "/");
        ASSERT_NE(node, nullptr);
        clickFolderNode(window, node);
        waitForScan(window);
        // Shown in its place below its parent folder, or on its own when no
        // drive holds it: either way with the mark once.
        EXPECT_TRUE(node->text(0).endsWith(QString::fromLatin1(name) + " (Access Denied)")) << node->text(0).toStdString();
        EXPECT_EQ(node->text(0).count("(Access Denied)"), 1) << node->text(0).toStdString();
        EXPECT_EQ(node->foreground(0).color(), QColor(Qt::red));
        EXPECT_FALSE(scanRunning(window));
        // The scan still ran over what could be seen, and its count is shown.
        EXPECT_TRUE(test::ratePanel(window)->text().endsWith(" items."));
    }
    // The listed folder's entry is there, its size unknown rather than 0.
    Database records;
    records.openReadOnly(scanDatabasePath(folder));
    const Value size = records.scalar("SELECT size FROM details WHERE drive || fullPath = ?", {tree + "listed/seen.txt"});
    EXPECT_TRUE(isNull(size)) << "size " << valueText(size);
    resultTabs(window)->setCurrentIndex(ResultTabs::kFilesTab);
    QApplication::processEvents();
    FileFolderList* list = window.findChild<FileFolderList*>();
    ASSERT_EQ(list->rowTotal(), 1);
    EXPECT_EQ(list->text(0, 0), "seen.txt");
    EXPECT_EQ(list->text(0, 1), "") << "no size shown";
}

void makeLockedTree(const std::string& tree) {
    writeFile(tree + "locked/hidden.txt", "secret");
    chmod((tree + "locked").c_str(), 0);
    writeFile(tree + "listed/seen.txt", "secret");
    chmod((tree + "listed").c_str(), 0444);
}

TEST(AccessDenied, AnUnreadableFolderIsMarkedOnceInRed) {
    TempDir tree;
    TempDir home;
    makeLockedTree(tree.path());
    if (geteuid() != 0) {
        MessageRecorder messages;
        ProgramFolder folder{buildDir(), home.path()};
        MainWindow window(folder, {&messages});
        expectLockedFolderMarkedOnce(window, folder, tree.path());
        return;
    }
    // The unprivileged child must reach the tree, its home and the template.
    chmod(tree.path().c_str(), 0755);
    chmod(home.path().c_str(), 0777);
    const ProcessResult child =
        runProcess({selfPath(), "--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_AccessDeniedChild.*"},
                   {std::string(kTreeVariable) + "=" + tree.path(), std::string(kUidVariable) + "=65534",
                    "QUARRION_HOME=" + home.path(), "QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(child.status, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out << child.err;
}

// Runs only inside the child started above (disabled in a normal run).
TEST(DISABLED_AccessDeniedChild, MarksTheLockedFolder) {
    const char* tree = std::getenv(kTreeVariable);
    if (!tree) GTEST_SKIP() << "runs only as the unprivileged child";
    ASSERT_EQ(geteuid(), kNobody);
    MessageRecorder messages;
    ProgramFolder folder{buildDir(), std::getenv("QUARRION_HOME")};
    MainWindow window(folder, {&messages});
    expectLockedFolderMarkedOnce(window, folder, tree);
}

}  // namespace
}  // namespace quarrion::test

int main(int argc, char** argv) {
    if (!quarrion::test::dropPrivilegesIfAsked()) return 3;
    return quarrion::test::runWindowTests(argc, argv);
}
