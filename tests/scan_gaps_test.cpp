// `quarrion scan` leaves no silent gap: a folder it cannot read is named on
// standard error (the first 20, then a count), and the database is written
// all the same; a pseudo file system asked for directly is refused in one
// line, except /dev's devtmpfs, which is scanned as tmpfs is.
#include "cli/command_line.h"
#include "platform/file_system.h"
#include "platform/mounts.h"
#include "store/database.h"
#include "command_line_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace quarrion {
namespace {

using test::TempDir;

// Runs the built program on real folders and judges it from outside: by exit status, by the lines
// on standard error, and by the database it leaves, which count() opens afresh. Tests on
// unreadable folders build a tree, lock parts of it, scan it as an ordinary user and then unlock
// it again. The split into lines yields no empty last entry for a final newline, so the number of
// lines equals the number of messages.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Opens the file read-only for each query, so checking cannot change or create what the scan
// should have written. The query must yield a single number.
std::int64_t count(const std::string& db, const std::string& sql) {
    Database database;
    database.openReadOnly(db);
    return valueInt(database.scalar(sql));
}

class ScanGaps : public test::CommandLineTest {
protected:
    // Runs `quarrion scan` as a user whom permissions bind (root drops to
    // the unprivileged user for the scan); home, tree and out are that
    // user's.
    test::ProcessResult scanUnprivileged(const std::vector<std::string>& args) {
        std::vector<std::string> argv;
        // Root passes permission checks, so locked folders would be read after all. Any other user
        // runs the program directly, with nothing put in front.
        if (geteuid() == 0) {
            const std::string id = std::to_string(test::unprivilegedUid());
            argv = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
            // Ownership changes at this point, so the tree has to be complete before the call;
            // anything created later would still belong to root.
            for (const TempDir* dir : {&home, &tree, &out})
                EXPECT_EQ(std::system(("chown -R " + id + ":" + id + " '" + dir->path() + "'").c_str()), 0);
        }
        // The --home option belongs to the program and stands before the command; the caller's
        // arguments follow "scan".
        argv.insert(argv.end(), {test::buildDir() + "quarrion", "--home", home.path(), "scan"});
        argv.insert(argv.end(), args.begin(), args.end());
        return test::runProcess(argv);
    }
    void lock(const std::string& folder, mode_t mode) {
        test::makeDir(folder);
        // The file has to be written before the mode is set, because mode 0000 would keep an
        // ordinary user from creating it.
        test::writeFile(folder + "/inside.txt", "12345");
        ASSERT_EQ(chmod(folder.c_str(), mode), 0);
    }
    // The database goes to a folder outside the scanned tree, so it cannot appear in its own scan.
    TempDir tree, out;
};

TEST_F(ScanGaps, FoldersThatCannotBeReadAreNamedCountedAndTheDatabaseIsWritten) {
    test::writeFile(tree / "open/file.txt", "123");
    lock(tree / "locked", 0000);    // neither listed nor searched
    lock(tree / "listable", 0444);  // listed, its entries not looked at
    const std::string db = out / "scan.db";
    const auto result = scanUnprivileged({tree.path(), "--db", db, "--no-owners"});
    // Access is restored before the first assertion, since a failing ASSERT leaves the test early
    // and the scratch folder must still be removable.
    chmod((tree / "locked").c_str(), 0755);
    chmod((tree / "listable").c_str(), 0755);
    EXPECT_EQ(result.status, kExitOk) << result.err;
    std::vector<std::string> lines = linesOf(result.err);
    ASSERT_EQ(lines.size(), 3u) << result.err;
    EXPECT_EQ(lines.back(), "quarrion: 2 folders could not be read; their sizes are not counted");
    // The summary must come last, but the two named folders may come in either order, so they are
    // sorted once it is taken off.
    lines.pop_back();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"quarrion: cannot read " + tree / "listable" + ": Permission denied",
                                               "quarrion: cannot read " + tree / "locked" + ": Permission denied"}));
    ASSERT_TRUE(fileExists(db));
    // The readable file keeps its 3 bytes, and the locked folder still gets a row even though its
    // contents are unknown.
    EXPECT_EQ(count(db, "SELECT size FROM details WHERE fileName = 'file.txt'"), 3);
    EXPECT_EQ(count(db, "SELECT count(*) FROM details WHERE fileName = 'locked/'"), 1);
}

TEST_F(ScanGaps, AfterTwentyNamedFoldersOneLineCountsThemAll) {
    // 25 folders exceed the limit of 20, which gives 20 named lines and one summary, 21 in all.
    // The summary states the full 25, not the 5 left unnamed.
    for (int i = 0; i < 25; ++i) lock(tree / ("locked" + std::to_string(i)), 0000);
    const auto result = scanUnprivileged({tree.path(), "--db", out / "scan.db", "--no-owners"});
    for (int i = 0; i < 25; ++i) chmod((tree / ("locked" + std::to_string(i))).c_str(), 0755);
    EXPECT_EQ(result.status, kExitOk) << result.err;
    const std::vector<std::string> lines = linesOf(result.err);
    ASSERT_EQ(lines.size(), 21u) << result.err;
    // rfind with position 0 tests for a prefix only; which of the folders are named is left open.
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(lines[i].rfind("quarrion: cannot read " + tree / "locked", 0), 0u);
    EXPECT_EQ(lines.back(),
              "quarrion: 25 folders could not be read (the first 20 are named above); their sizes are not counted");
}

TEST_F(ScanGaps, APseudoFileSystemAskedForDirectlyIsRefusedInOneLineAndNothingIsWritten) {
    for (const std::string folder : {"/proc", "/sys", "/proc/self"}) {
        SCOPED_TRACE(folder);
        const std::string db = out / "pseudo.db";
        const auto result = quarrion({"scan", folder, "--db", db});
        EXPECT_EQ(result.status, kExitFailure);
        // The prefix ends before the file system's type, so the check holds for each of the
        // folders.
        EXPECT_EQ(result.err.rfind("quarrion: cannot scan " + folder + ": it is a ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find("holds no disk space"), std::string::npos) << result.err;
        EXPECT_EQ(linesOf(result.err).size(), 1u);
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(fileExists(db));
    }
}

TEST_F(ScanGaps, DevOnDevtmpfsAskedForDirectlyIsScannedAsARamFileSystem) {
    std::ifstream mountInfo("/proc/self/mountinfo");
    std::stringstream text;
    text << mountInfo.rdbuf();
    bool devtmpfs = false;
    // A later mount on the same point covers an earlier one, so the last "/dev" entry decides:
    // devtmpfs followed by tmpfs gives false.
    for (const MountEntry& mount : parseMountInfo(text.str()))
        if (mount.mountPoint == "/dev") devtmpfs = mount.fsType == "devtmpfs";
    // What is mounted on /dev depends on the machine, and containers often have a tmpfs there, so
    // the test is skipped instead of failing.
    if (!devtmpfs) GTEST_SKIP() << "/dev is not a devtmpfs here";
    const std::string db = out / "dev.db";
    const auto result = quarrion({"scan", "/dev", "--db", db, "--no-owners"});
    EXPECT_EQ(result.status, kExitOk) << result.err;
    // Its device nodes and folders, not one empty row.
    EXPECT_GT(count(db, "SELECT count(*) FROM details"), 1);
    // The path is stored without its leading drive, hence "dev/null".
    EXPECT_EQ(count(db, "SELECT count(*) FROM details WHERE fullPath = 'dev/null'"), 1);
}

}  // namespace
}  // namespace quarrion
