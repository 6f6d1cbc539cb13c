// Two scans side by side at the store: which folder a scan holds, and the
// folders' sizes before and after, matched by exact path.

#include "store/scan_comparison.h"
#include "scan_db_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarrion {
namespace {

using test::ScanDbFixture;

// Checks the queries behind a scan comparison on small hand-written scans. Rows go in exactly as
// listed, with no parent added and no size summed, so a case controls all that the query sees. The
// change tests fill two databases, attach the older one to the newer one's connection for a single
// query, and flatten the result to text, so that order, sizes and absent sides are compared at
// once.
struct Row {
    std::string path;  // a folder's ends in "/"
    std::int64_t size;
};

// The last character alone picks the kind of row, so a path must not be empty: back() on an empty
// string is undefined.
void addRows(ScanDbFixture& db, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        if (row.path.back() == '/')
            db.folder(row.path, row.size);
        else
            db.file(row.path, row.size);
    }
}

// The third case shows the cut: "/a/bc/" and "/a/bd/" share "/a/b", which is no folder, so the
// answer falls back to "/a/".
TEST(ScannedFolder, IsTheDeepestFolderHoldingEveryRow) {
    const struct {
        const char* what;
        std::vector<Row> rows;
        const char* folder;
    } cases[] = {
        {"a folder's scan: its own row and those below", {{"/a/b/", 3}, {"/a/b/c/", 1}, {"/a/b/c/x", 1}, {"/a/b/z", 2}},
         "/a/b/"},
        {"an empty folder's scan: its own row alone", {{"/a/b/", 0}}, "/a/b/"},
        {"names sharing a start stop at the last separator", {{"/a/bc/", 1}, {"/a/bd/", 1}}, "/a/"},
        {"a drive root's scan has no row of its own", {{"/bin/", 1}, {"/usr/", 2}, {"/vmlinuz", 3}}, "/"},
        {"a share's root", {{"//nas/pub/docs/", 1}, {"//nas/pub/music/", 2}}, "//nas/pub/"},
        {"bytes that are no UTF-8 compare as bytes", {{"/t/\xff/", 1}, {"/t/\xff/\xfe", 1}}, "/t/\xff/"},
    };
    for (const auto& c : cases) {
        // A fresh database for each case keeps earlier rows from widening the common folder.
        ScanDbFixture db;
        addRows(db, c.rows);
        EXPECT_EQ(scannedFolder(db.database.db()), c.folder) << c.what;
    }
}

TEST(ScannedFolder, AnEmptyScanOrRowsOfSeveralDrivesHaveNoFolder) {
    ScanDbFixture empty;
    EXPECT_THROW(scannedFolder(empty.database.db()), ComparisonError);
    ScanDbFixture twoDrives;
    // Both paths begin with "/", so a plain common prefix would wrongly give "/" here; the drives
    // have to be told apart first.
    addRows(twoDrives, {{"/home/", 1}, {"//nas/pub/docs/", 1}});
    try {
        scannedFolder(twoDrives.database.db());
        ADD_FAILURE() << "rows of two drives gave a folder";
    } catch (const ComparisonError& e) {
        EXPECT_NE(std::string(e.what()).find("several drives"), std::string::npos) << e.what();
    }
}

// Both scans in one file's connection: the newer one as main, the older attached.
class FolderChanges : public ::testing::Test {
protected:
    std::vector<FolderChange> changes(const std::string& folderKey) {
        Database& db = newer.database.db();
        // SQLite refuses a schema name that is already attached, so the detach below is what lets
        // a test call this again.
        db.execute("ATTACH DATABASE ? AS old", {older.dir / "main.dat"});
        std::vector<FolderChange> all;
        forEachFolderChange(db, "old", folderKey, [&](const FolderChange& c) { all.push_back(c); });
        db.execute("DETACH DATABASE old");
        return all;
    }
    // One line per change, with "-" for a side that has no such folder: "/s/new/ - 30" is a folder
    // only the newer scan holds.
    static std::string describe(const std::vector<FolderChange>& changes) {
        std::string text;
        for (const FolderChange& c : changes)
            text += c.path + " " + (c.before ? std::to_string(*c.before) : "-") + " " +
                    (c.after ? std::to_string(*c.after) : "-") + "\n";
        return text;
    }
    ScanDbFixture older, newer;
};

// An absent side counts as 0 in the growth: 35, 35, 30, 10, 0, -5, -10, -25 from top to bottom.
TEST_F(FolderChanges, MatchExactPathsOnlyAndGoLargestGrowthFirst) {
    addRows(older, {{"/s/", 60}, {"/s/Docs/", 10}, {"/s/same/", 5}, {"/s/shrunk/", 40}, {"/s/gone/", 5},
                    {"/s/same/f", 5}, {"/s/file-then-folder", 7}});
    addRows(newer, {{"/s/", 95}, {"/s/docs/", 10}, {"/s/same/", 5}, {"/s/shrunk/", 15}, {"/s/new/", 30},
                    {"/s/same/f", 5}, {"/s/file-then-folder/", 35}});
    // Letter case makes two folders; a file is no folder; ties go by path.
    EXPECT_EQ(describe(changes("/s/")),
              "/s/ 60 95\n"
              "/s/file-then-folder/ - 35\n"
              "/s/new/ - 30\n"
              "/s/docs/ - 10\n"
              "/s/same/ 5 5\n"
              "/s/gone/ 5 -\n"
              "/s/Docs/ 10 -\n"
              "/s/shrunk/ 40 15\n");
}

// "/s/ab/" and "/s/a-file" start with "/s/a" but not with "/s/a/", so the separator has to take
// part in the match.
TEST_F(FolderChanges, StayAtOrBelowTheFolderAskedFor) {
    addRows(older, {{"/s/", 3}, {"/s/a/", 1}, {"/s/a/b/", 1}, {"/s/ab/", 2}, {"/s/a-file", 9}});
    addRows(newer, {{"/s/", 4}, {"/s/a/", 2}, {"/s/a/b/", 2}, {"/s/ab/", 2}});
    EXPECT_EQ(describe(changes("/s/a/")), "/s/a/ 1 2\n/s/a/b/ 1 2\n");
}

// No row exists for "/", so its line is summed: 10 + 5 + 100 = 115 before and 12 + 5 + 1 = 18
// after. The file counts in the sums without getting a line, and the loss of 97 puts the root
// last.
TEST_F(FolderChanges, ADriveRootGetsTheSumsOfWhatIsInIt) {
    addRows(older, {{"/bin/", 10}, {"/etc/", 5}, {"/vmlinuz", 100}});
    addRows(newer, {{"/bin/", 12}, {"/etc/", 5}, {"/vmlinuz", 1}});
    EXPECT_EQ(describe(changes("/")), "/bin/ 10 12\n/etc/ 5 5\n/ 115 18\n");
}

TEST(EntriesDirectlyIn, GivesTheFolderOwnEntriesWithTheirKind) {
    ScanDbFixture db;
    addRows(db, {{"/s/", 6}, {"/s/b/", 4}, {"/s/b/deeper", 4}, {"/s/a", 2}});
    const std::vector<ScanEntry> entries = entriesDirectlyIn(db.database.db(), "/s/", SizeMeasure::Apparent);
    // Stops the test on a wrong count, since the lines below index into the vector.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, "/s/a");
    EXPECT_FALSE(entries[0].isFolder);
    EXPECT_EQ(entries[1].path, "/s/b/");
    EXPECT_EQ(entries[1].size, 4);
    EXPECT_TRUE(entries[1].isFolder);
}

}  // namespace
}  // namespace quarrion
