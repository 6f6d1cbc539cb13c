// Child-folder listing for the lazy tree.

#include "platform/child_folder_lister.h"

#include <thread>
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

// Tests the listing of the folders directly under a root, on real temporary trees. A lister is
// used in three steps: setRootPath, listFolders, then folders() for the result as full paths
// without a trailing slash. The last test calls the free function listChildFolders instead, from
// two threads at once, to show that concurrent listings do not mix.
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
    // The literal is split because b is a hex digit: in one piece the escape would read on into
    // "bytes" and no longer be a single 0xff byte.
    makeDir(dir / std::string("bad\xff" "bytes"));
    writeFile(dir / "file.txt", "x");
    // The link leads to a real folder yet is missing from the expected list, so a link to a folder
    // does not count as a child folder.
    ASSERT_EQ(::symlink((dir / "beta").c_str(), (dir / "link-to-folder").c_str()), 0);

    ChildFolderLister lister;
    lister.setRootPath(dir.path().substr(0, dir.path().size() - 1));  // without its "/"
    lister.listFolders();
    // The order is by byte value: "." (0x2e), then "A" (0x41), then the small letters, with "bad"
    // before "beta" because a sorts before e.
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
    for (const std::string& root : {dir / "empty", dir / "files-only", dir / "missing", dir / "plain-file"}) {
        lister.setRootPath(dir / "beta");
        lister.setRootPath(root);
        lister.listFolders();
        EXPECT_TRUE(lister.folders().empty()) << root;
    }
}

TEST(ChildFolderLister, ListingsOnTwoThreadsAtOnceKeepTheirOwnLists) {
    TempDir dir;
    for (int i = 0; i < 400; ++i) makeDir(dir / ("outer/o" + std::to_string(i)));
    for (int i = 0; i < 400; ++i) makeDir(dir / ("inner/i" + std::to_string(i)));
    std::vector<std::string> outer, inner;
    std::thread other([&] { inner = listChildFolders(dir / "inner"); });
    outer = listChildFolders(dir / "outer");
    // The other thread writes inner, so it must have ended before that list is read.
    other.join();
    ASSERT_EQ(outer.size(), 400u);
    ASSERT_EQ(inner.size(), 400u);
    for (const std::string& folder : outer) EXPECT_EQ(folder.rfind(dir / "outer/o", 0), 0u) << folder;
    for (const std::string& folder : inner) EXPECT_EQ(folder.rfind(dir / "inner/i", 0), 0u) << folder;
}

}  // namespace
}  // namespace quarrion
