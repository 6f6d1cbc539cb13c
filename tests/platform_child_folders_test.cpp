// Child-folder listing for the lazy tree.

#include "platform/child_folder_lister.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace quarrion {
namespace {

using test::TempDir;
using test::makeDir;
using test::writeFile;

// Checks the listing of one folder's direct child folders against real temporary folders. A test
// sets the root path, calls listFolders and then reads folders, which holds full paths without a
// trailing slash. The last two tests pass a callback that runs during the listing, once to start a
// second listing on the same object and once to count the calls.
TEST(ChildFolderLister, RootPathGetsExactlyOneTrailingSlash) {
    ChildFolderLister lister;
    EXPECT_EQ(lister.rootPath(), "");
    lister.setRootPath("/home/ann");
    EXPECT_EQ(lister.rootPath(), "/home/ann/");
    lister.setRootPath("/");
    EXPECT_EQ(lister.rootPath(), "/");
    lister.setRootPath("");
    EXPECT_EQ(lister.rootPath(), "");
}

TEST(ChildFolderLister, ListsChildFoldersOnlyOneLevelDeepInNameOrder) {
    TempDir dir;
    makeDir(dir / "beta/deeper");
    makeDir(dir / "Alpha");
    makeDir(dir / ".hidden");
    makeDir(dir / "pipe|name");
    // The literal is split because the b of "bytes" is a hex digit and would otherwise join the
    // \xff escape.
    makeDir(dir / std::string("bad\xff" "bytes"));
    writeFile(dir / "file.txt", "x");
    ASSERT_EQ(::symlink((dir / "beta").c_str(), (dir / "link-to-folder").c_str()), 0);

    ChildFolderLister lister;
    lister.setRootPath(dir.path().substr(0, dir.path().size() - 1));  // without its "/"
    lister.listFolders();
    // The order is by byte value: "." comes before "A", "A" before "b", and "bad" before "beta".
    // The link to a folder and the plain file are left out.
    std::vector<std::string> expected = {dir / ".hidden", dir / "Alpha", dir / std::string("bad\xff" "bytes"),
                                         dir / "beta", dir / "pipe|name"};
    EXPECT_EQ(lister.folders(), expected);
}

TEST(ChildFolderLister, FoldersDifferingOnlyInCaseAreBothListed) {
    TempDir dir;
    makeDir(dir / "a");
    makeDir(dir / "A");
    ChildFolderLister lister;
    lister.setRootPath(dir.path());
    lister.listFolders();
    EXPECT_EQ(lister.folders(), (std::vector<std::string>{dir / "A", dir / "a"}));
}

TEST(ChildFolderLister, NothingToListGivesAnEmptyList) {
    TempDir dir;
    makeDir(dir / "empty");
    makeDir(dir / "files-only");
    writeFile(dir / "files-only/a.txt", "a");
    writeFile(dir / "plain-file", "x");
    ChildFolderLister lister;
    // A missing root and a root that is a plain file give an empty list, just like a folder
    // without child folders.
    for (const std::string& root : {dir / "empty", dir / "files-only", dir / "missing", dir / "plain-file"}) {
        lister.setRootPath(dir / "beta");
        lister.setRootPath(root);
        lister.listFolders();
        EXPECT_TRUE(lister.folders().empty()) << root;
    }
}

TEST(ChildFolderLister, ANestedListingDuringEventsDoesNotMixIntoTheOuterList) {
    TempDir dir;
    makeDir(dir / "outer/x");
    makeDir(dir / "inner/y");
    ChildFolderLister* self = nullptr;
    int hookCalls = 0;
    std::vector<std::string> innerResult;
    ChildFolderLister lister([&] {
        // The inner listing can run this callback too; the counter keeps it from nesting again.
        // The outer listing must call it at least once, even for a single folder, or innerResult
        // stays empty.
        if (++hookCalls == 1) {  // a second expansion handled while the first one waits
            self->setRootPath(dir / "inner");
            self->listFolders();
            innerResult = self->folders();
        }
    });
    // The callback needs the object's address, which must be set before the first listing starts.
    self = &lister;
    lister.setRootPath(dir / "outer");
    lister.listFolders();
    EXPECT_EQ(innerResult, std::vector<std::string>{dir / "inner/y"});
    // The inner call changed the root to "inner" midway, yet the outer listing must still end with
    // its own result.
    EXPECT_EQ(lister.folders(), std::vector<std::string>{dir / "outer/x"});
}

TEST(ChildFolderLister, LetsEventsRunDuringALongListing) {
    TempDir dir;
    for (int i = 0; i < 3000; ++i) makeDir(dir / ("d" + std::to_string(i)));
    int hookCalls = 0;
    ChildFolderLister lister([&] { ++hookCalls; });
    lister.setEventIntervalMs(0);  // every entry counts as long
    lister.setRootPath(dir.path());
    lister.listFolders();
    EXPECT_EQ(lister.folders().size(), 3000u);
    EXPECT_GT(hookCalls, 1000);
}

}  // namespace
}  // namespace quarrion
