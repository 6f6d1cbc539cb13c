// The scan database's life cycle, row identity and per-folder queries.
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "session/app_session.h"
#include "store/scan_database.h"
#include "test_support.h"

namespace quarrion {
namespace {

using test::MessageRecorder;
using test::TempDir;

// Exercises the scan database at two levels: whole sessions started on a scratch home folder, and
// a ScanDatabase recreated from the template for each row test. Rows are written by appendRow and
// mostly checked with direct SQL, so a test does not depend on the method it examines to read its
// own result. The life cycle tests run two sessions one after the other on the same home, where
// main.dat is the state that carries over. Two short tests at the end cover value binding and path
// helpers.
ProgramFolder folderFor(const TempDir& home) { return {test::buildDir(), home.path()}; }

// Appends a row the way the record writer does, with only the identity and size.
void appendRow(ScanDatabase& db, const std::string& drive, const std::string& fullPath, const std::string& parent,
               std::int64_t size, bool isFolder, std::optional<std::int64_t> allocatedSize = std::nullopt) {
    Appender& details = db.details();
    details.startRow();
    details.set(kFieldDrive, drive);
    // The path is stored without its drive, while parentFolder is complete: "/data/a.txt" becomes
    // drive "/", fullPath "data/a.txt" and parentFolder "/data/".
    details.set(kFieldFullPath, fullPath);
    details.set(kFieldParentFolder, parent);
    details.setInt(kFieldSize, size);
    details.setInt(kFieldIsFolder, isFolder ? 1 : 0);
    // Without a value the field is left unset, which lets a test record a row whose disk usage is
    // unknown.
    if (allocatedSize) details.setInt(kFieldAllocatedSize, *allocatedSize);
    details.insertRow();
}

std::int64_t rowCount(ScanDatabase& db) { return valueInt(db.db().scalar("SELECT count(*) FROM details")); }

TEST(ScanDatabaseLifeCycle, EveryStartUpBeginsWithAnEmptyDetailsTable) {
    TempDir home;
    // Declared ahead of the sessions and so destroyed after them, which keeps it in place for
    // their whole lifetime.
    MessageRecorder messages;
    {
        // The inner block ends the first session before the second one starts on the same
        // main.dat.
        AppSession first;
        ASSERT_TRUE(first.startUp(folderFor(home)));
        EXPECT_TRUE(fileExists(home / "main.dat"));
        appendRow(first.database(), "/", "data/", "/", 10, true);
        EXPECT_EQ(rowCount(first.database()), 1);
    }
    AppSession second;
    ASSERT_TRUE(second.startUp(folderFor(home)));
    EXPECT_EQ(rowCount(second.database()), 0);
    EXPECT_TRUE(messages.messages.empty());
}

TEST(ScanDatabaseLifeCycle, AStartUpWithoutTheTemplateReopensTheFileOfTheLastRun) {
    TempDir home, noTemplate;
    MessageRecorder messages;
    {
        AppSession first;
        ASSERT_TRUE(first.startUp(folderFor(home)));
        appendRow(first.database(), "/", "data/", "/", 10, true);
    }
    AppSession second;
    // Only the template folder differs from the first run; the home folder still holds the
    // main.dat written there.
    ASSERT_TRUE(second.startUp({noTemplate.path(), home.path()}));
    EXPECT_EQ(rowCount(second.database()), 0);
    // The same path goes in again without a duplicate error, so the old row is really gone and the
    // reopened table can be written.
    appendRow(second.database(), "/", "data/", "/", 10, true);
    EXPECT_EQ(rowCount(second.database()), 1);
    EXPECT_TRUE(messages.messages.empty());
}

TEST(ScanDatabaseLifeCycle, AFailedStartUpIsShownAndLogged) {
    TempDir home;
    MessageRecorder messages;
    // The setting points the database into folders the test never creates, and has to be on disk
    // before startUp reads it.
    test::writeFile(home / "settings.ini", "[APPLICATION_SETTINGS]\ndatabasePath=" + home.path() + "a/b/\n");
    AppSession session;
    EXPECT_FALSE(session.startUp(folderFor(home)));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].find("[frmMain.form_load]"), std::string::npos) << messages.messages[0];
    EXPECT_NE(test::readFile(home / "errorLog.txt").find("\tfrmMain\tform_load\t"), std::string::npos);
}

class ScanDatabaseRows : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion in SetUp makes GoogleTest skip the test body, so a missing template
        // shows up as just that.
        ASSERT_TRUE(fileExists(test::buildDir() + "001.dat"));
        db.recreate(test::buildDir() + "001.dat", home / "main.dat");
    }
    // Members are destroyed in reverse order, so the database goes before the folder that holds
    // its file.
    TempDir home;
    ScanDatabase db;
};

TEST_F(ScanDatabaseRows, ASecondRowForTheSamePathIsRefusedAndTheFirstKept) {
    appendRow(db, "/", "data/a.txt", "/data/", 5, false);
    try {
        // The second size differs on purpose: finding 5 afterwards rules out that the row was
        // replaced.
        appendRow(db, "/", "data/a.txt", "/data/", 99, false);
        FAIL() << "duplicate accepted";
    } catch (const DuplicateKeyError& e) {
        EXPECT_EQ(e.number(), kErrDuplicateKey);
    }
    EXPECT_EQ(rowCount(db), 1);
    EXPECT_EQ(valueInt(db.db().scalar("SELECT size FROM details")), 5);
    // The cursor keeps working after the refusal.
    appendRow(db, "/", "data/b.txt", "/data/", 6, false);
    EXPECT_EQ(rowCount(db), 2);
}

TEST_F(ScanDatabaseRows, AnIndexBuildPastItsTimeIsGivenUpAndTheNextBuildMakesEveryIndex) {
    // Counts the indexes in SQLite's own schema table, independently of what ensureRowIndexes
    // returns.
    const auto indexCount = [&] {
        return valueInt(db.db().scalar("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name IN "
                                       "('details_path', 'details_parentFolder', 'details_subfolders')"));
    };
    db.dropRowIndexes(/*childIndexToo=*/true);
    // One transaction spans all the inserts, so SQLite need not commit them one by one.
    db.db().begin();
    for (int i = 0; i < 5000; ++i) appendRow(db, "/", "data/f" + std::to_string(i), "/data/", i, false);
    db.db().commit();
    // The deadline has already passed when the call is made, so the outcome does not hang on the
    // speed of the machine. Giving up must leave none of the three indexes, not some of them.
    EXPECT_FALSE(db.ensureRowIndexes(tickCountMs() - 1));
    EXPECT_EQ(indexCount(), 0);
    EXPECT_EQ(rowCount(db), 5000) << "the rows stay";
    EXPECT_TRUE(db.ensureRowIndexes());
    EXPECT_EQ(indexCount(), 3);
    // Without a time limit nothing is interrupted any more.
    EXPECT_EQ(valueInt(db.db().scalar("SELECT count(*) FROM details WHERE parentFolder = '/data/'")), 5000);
}

TEST_F(ScanDatabaseRows, PathsAreStoredAndFoundExactly) {
    const std::string quoted = "data/it's \"here\"/";
    // The bytes e9 and ff do not form valid UTF-8 here, so the path survives only if it is stored
    // and compared without conversion.
    const std::string nonUtf8 = "data/caf\xe9\xff/";
    const std::string longPart = "data/" + std::string(300, 'x') + "/";
    const std::string upper = "data/A/", lower = "data/a/";
    for (const auto& path : {quoted, nonUtf8, longPart, upper, lower}) appendRow(db, "/", path, "/data/", 1, true);
    EXPECT_EQ(rowCount(db), 5) << "case-distinct folders stay apart";
    for (const auto& path : {quoted, nonUtf8, longPart, upper, lower}) {
        EXPECT_EQ(valueText(db.db().scalar("SELECT fullPath FROM details WHERE drive = ? AND fullPath = ?",
                                           {std::string("/"), path})),
                  path);
        // Completion calls take the complete path, so the drive is put back in front: "/" and
        // "data/A/" give "/data/A/".
        db.markFolderComplete("/" + path);
        EXPECT_TRUE(db.folderCompletion("/" + path).has_value());
    }
    EXPECT_FALSE(db.folderCompletion("/data/missing/").has_value());
}

TEST_F(ScanDatabaseRows, CompletionMarksAFolderRowAndARootMatchesNothing) {
    appendRow(db, "/", "data/", "/", 0, true);
    EXPECT_FALSE(db.folderCompletion("/data/").has_value());
    db.markFolderComplete("/data");  // the trailing "/" is added
    EXPECT_TRUE(db.folderCompletion("/data/").has_value());
    // The root has no row here. The count below stays at 1, so the call neither adds a row for it
    // nor clears the existing mark.
    db.markFolderComplete("/");
    EXPECT_EQ(valueInt(db.db().scalar("SELECT count(*) FROM details WHERE scanCompleteTime IS NOT NULL")), 1);
}

TEST_F(ScanDatabaseRows, SumChildSizesAddsTheDirectChildrenOnly) {
    appendRow(db, "/", "data/a.txt", "/data/", 5, false, 4096);
    appendRow(db, "/", "data/sub/", "/data/", 100, true, 8192);
    appendRow(db, "/", "data/sub/deep.txt", "/data/sub/", 100, false, 4096);
    appendRow(db, "/", "data/sub/unknown.txt", "/data/sub/", 1, false);  // no disk usage recorded
    appendRow(db, "/", "database.txt", "/", 1000, false, 4096);
    // 5 + 100 = 105, and 4096 + 8192 = 12288 on disk. The folder's stored size already stands for
    // what is below it, so adding deep.txt as well would count it twice.
    EXPECT_EQ(db.sumChildSizes("/data/").size, 105);
    EXPECT_EQ(db.sumChildSizes("/data/").allocatedSize, 12288);
    EXPECT_EQ(db.sumChildSizes("/data/sub/").size, 101);
    // The row without disk usage adds nothing here, though its size counts above: 100 + 1 = 101.
    EXPECT_EQ(db.sumChildSizes("/data/sub/").allocatedSize, 4096);
    // A folder without rows gives 0, not a null that callers would have to handle.
    EXPECT_EQ(db.sumChildSizes("/empty/").size, 0);
    EXPECT_EQ(db.sumChildSizes("/empty/").allocatedSize, 0);
}

TEST_F(ScanDatabaseRows, ForgettingAFolderRemovesItsRowAndEveryRowBelowIt) {
    appendRow(db, "/", "data/", "/", 0, true);
    appendRow(db, "/", "data/a.txt", "/data/", 5, false);
    appendRow(db, "/", "data/sub/", "/data/", 1, true);
    appendRow(db, "/", "data/sub/deep.txt", "/data/sub/", 1, false);
    // "data/sub/er/" has no row of its own, so this one is reached by its path and not by stepping
    // from folder row to folder row.
    appendRow(db, "/", "data/sub/er/deeper.txt", "/data/sub/er/", 1, false);
    appendRow(db, "/", "data2/", "/", 0, true);
    appendRow(db, "/", "data2/x.txt", "/data2/", 0, false);
    // "data.txt" sorts just before "data/" and "data2/" after it, so the two catch a path range
    // that is too wide at either end.
    appendRow(db, "/", "data.txt", "/", 0, false);
    db.forgetFolder("/data/");
    auto remaining = db.db().query("SELECT fullPath FROM details ORDER BY fullPath");
    std::vector<std::string> paths;
    for (; !remaining.eof(); remaining.next()) paths.push_back(valueText(remaining.field("fullPath")));
    EXPECT_EQ(paths, (std::vector<std::string>{"data.txt", "data2/", "data2/x.txt"}));
}

// Once bound, an empty text and a missing one can no longer be told apart. The quote comes back
// undoubled, as it is a value and not SQL text.
TEST(StatementValues, AMissingOrEmptyTextIsBoundAsNull) {
    EXPECT_TRUE(isNull(textOrNull(std::nullopt)));
    EXPECT_TRUE(isNull(textOrNull(std::string())));
    EXPECT_EQ(valueText(textOrNull(std::string("a'b"))), "a'b");
}

TEST(PathHelpers, AddBackslashAndExistenceTests) {
    // An empty path stays empty; adding the slash would turn it into the root.
    EXPECT_EQ(withTrailingSlash(""), "");
    EXPECT_EQ(withTrailingSlash("/tmp"), "/tmp/");
    EXPECT_EQ(withTrailingSlash("/"), "/");
    TempDir dir;
    test::writeFile(dir / "f", "x");
    EXPECT_TRUE(fileExists(dir / "f"));
    EXPECT_FALSE(folderExists(dir / "f"));
    EXPECT_TRUE(folderExists(dir.path()));
    EXPECT_FALSE(fileExists(dir.path()));
    EXPECT_FALSE(fileExists(dir / "missing"));
    EXPECT_FALSE(folderExists(""));
}

}  // namespace
}  // namespace quarrion
