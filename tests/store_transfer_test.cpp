// Copying the whole scan database to a file and loading such a file back,
// and the saved-tree rows both carry.
#include "platform/file_system.h"
#include "store/database_transfer.h"
#include "store/saved_nodes.h"
#include "store/scan_database.h"
#include "test_support.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <dirent.h>
#include <unistd.h>

#include <set>

namespace quarrion {
namespace {

using test::TempDir;


// Every row of both tables as text, `folder` and idx included.
std::string tablesText(Database& db) {
    std::string text;
    // Each value ends in "|" and a null prints as "<null>", so an empty text and a null give
    // different results: "a||" is not "a|<null>|".
    auto dump = [&](const std::string& sql) {
        Statement rows = db.prepare(sql);
        while (rows.step()) {
            for (int c = 0; c < rows.columnCount(); ++c)
                text += (rows.columnIsNull(c) ? "<null>" : rows.columnText(c)) + "|";
            text += "\n";
        }
    };
    // allocatedSize is left out on purpose of the list, because this also reads before.db, whose
    // details table has lost that column; naming it would make the statement fail to prepare.
    dump("SELECT idx, drive, fullPath, folder, fileName, extension, description, size, dateAccessed, "
         "dateModified, owner, dateInserted, parentFolder, isFolder, scanCompleteTime FROM details ORDER BY idx");
    dump("SELECT nodeIndex, nodeKey, expanded, selected, parentIndex, nodeText, nodeTag, parentKey FROM nodes "
         "ORDER BY nodeIndex");
    return text;
}

// SQLite lists "main", each attached file by its schema name, and "temp" once temporary objects
// are in use. A result of just {"main"} therefore means that a load has let go of the file it
// read.
std::set<std::string> attachedNames(Database& db) {
    std::set<std::string> names;
    Statement list = db.prepare("SELECT name FROM pragma_database_list");
    while (list.step()) names.insert(list.columnText(0));
    return names;
}

// A scan database from the template with `files` file rows under one
// folder, the folder's own row (marked complete) and a small saved tree.
class ScanFile {
public:
    // The result has files + 1 rows in details. In a fresh file idx counts from 1, so file-0 has
    // idx 1 and the folder's row, inserted last, has idx files + 1. No insert names `folder` or
    // allocatedSize: the tests rely on the schema to derive the first and on the second staying
    // null.
    ScanFile(const std::string& path, int files, const std::string& folder = "data/") {
        database.recreate(test::buildDir() + "001.dat", path);
        Database& db = database.db();
        // One transaction covers all the inserts; without it SQLite would commit each row on its
        // own, which is slow for the tests that ask for thousands.
        Transaction transaction(db);
        for (int i = 0; i < files; ++i)
            db.execute("INSERT INTO details (drive, fullPath, fileName, extension, size, dateModified, owner, "
                       "parentFolder, isFolder) VALUES ('/', ?, ?, 'txt', ?, 1700000000, 'host\\ann', ?, 0)",
                       {folder + "file-" + std::to_string(i) + ".txt", "file-" + std::to_string(i) + ".txt",
                        std::int64_t{i}, "/" + folder});
        db.execute("INSERT INTO details (drive, fullPath, fileName, extension, description, size, parentFolder, "
                   "isFolder, scanCompleteTime) VALUES ('/', ?, ?, '(no extension)', 'File Folder', 7, '/', 1, 1)",
                   {folder, folder});
        transaction.commit();
        // The three rows cover a top-level node with parent index -1, a child whose text holds
        // both kinds of quotes, and a grandchild with neither text nor tag. They are saved after
        // the commit, outside the transaction that wrote the details.
        writeSavedNodes(db, {{1, "ROOT", true, false, -1, "My Computer", "", ""},
                             {2, "/" + folder, true, true, 1, "Ann's \"data\"", "FOLDERS_PROCESSED", "ROOT"},
                             {3, "/" + folder + "DUMMY", false, false, 2, "", "", "/" + folder}});
    }
    Database& db() { return database.db(); }
    // Public because one test closes the file before loading it elsewhere, and also appends
    // through details(), neither of which the plain Database from db() covers here.
    ScanDatabase database;
};

// ---- saved tree rows ---------------------------------------------------------

TEST(SavedNodes, RowsComeBackAsWrittenWithEmptyValuesStoredAsNull) {
    TempDir dir;
    ScanFile file(dir / "main.dat", 0);
    const std::vector<SavedNode> rows = readSavedNodes(file.db());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].nodeText, "Ann's \"data\"");
    EXPECT_EQ(rows[1].nodeTag, "FOLDERS_PROCESSED");
    EXPECT_TRUE(rows[1].expanded && rows[1].selected);
    EXPECT_EQ(rows[2].parentKey, "/data/");
    // Row 3 alone has both values empty: "ROOT" has a text and the middle row has both. The next
    // count finds "ROOT", the one row saved without a parent key.
    EXPECT_EQ(valueInt(file.db().scalar("SELECT count(*) FROM nodes WHERE nodeText IS NULL AND nodeTag IS NULL")), 1);
    EXPECT_EQ(valueInt(file.db().scalar("SELECT count(*) FROM nodes WHERE parentKey IS NULL")), 1);
}

TEST(SavedNodes, TopLevelRowsComeFirstThenTheOthersByIndexAndTopLevelRowsHaveNoParentKey) {
    TempDir dir;
    ScanFile file(dir / "main.dat", 0);
    // The rows go in as 3, 2, 1 and must come back as 1, 2, 3. "ROOT" has parent index -1, which
    // makes it top level, so its "left over" parent key has to be dropped and stored as null.
    writeSavedNodes(file.db(), {{3, "/a/b/", false, false, 2, "b", "", "/a/"},
                                {2, "/a/", false, false, 1, "a", "", "ROOT"},
                                {1, "ROOT", true, false, -1, "My Computer", "", "left over"}});
    const std::vector<SavedNode> rows = readSavedNodes(file.db());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].nodeKey, "ROOT");
    EXPECT_EQ(rows[0].parentKey, "");
    EXPECT_EQ(rows[1].nodeKey, "/a/");
    EXPECT_EQ(rows[2].nodeKey, "/a/b/");
    EXPECT_EQ(valueInt(file.db().scalar("SELECT count(*) FROM nodes WHERE parentKey IS NULL")), 1);
}

TEST(SavedNodes, AFailedSaveKeepsTheFormerRows) {
    TempDir dir;
    ScanFile file(dir / "main.dat", 0);
    const std::string before = tablesText(file.db());
    // The trigger lets row 1 in and refuses row 2, so the save fails after it has begun to change
    // the table. It is temporary and belongs to this connection, not to the file. RAISE(ABORT)
    // undoes just the failing statement and leaves a transaction open, so putting back the former
    // rows is up to writeSavedNodes; the last two checks cover both halves of that.
    file.db().execute("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.nodes WHEN NEW.nodeIndex = 2 "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(writeSavedNodes(file.db(), {{1, "ROOT", true, false, -1, "My Computer", "", ""},
                                             {2, "/x/", false, false, 1, "x", "", "ROOT"}}),
                 DatabaseError);
    EXPECT_EQ(tablesText(file.db()), before);
    EXPECT_FALSE(file.db().inTransaction());
}

// ---- the copy ------------------------------------------------------------------

TEST(DatabaseCopy, TheCopyHoldsEveryRowAndTheSourceStaysOpenAndWritable) {
    TempDir dir;
    ScanFile source(dir / "main.dat", 50);
    // With this mask a file created in the ordinary way with mode 0666 would end up as 0644. The
    // mode 0600 found below must therefore come from the copy itself and not from the caller's
    // mask, which is restored at once because it applies to the whole process.
    const mode_t previous = umask(022);
    copyDatabaseTo(source.db(), dir / "copy.db");
    umask(previous);
    struct stat info {};
    ASSERT_EQ(stat((dir / "copy.db").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "a scan database is the user's alone";
    Database copy;
    copy.open(dir / "copy.db");
    EXPECT_EQ(tablesText(copy), tablesText(source.db()));
    // Deleting the 50 file rows at the source shows that it still accepts writes, and the copy's
    // 51 rows (50 files and the folder) show that it shares nothing with the source.
    source.db().execute("DELETE FROM details WHERE isFolder = 0");
    EXPECT_EQ(valueInt(copy.scalar("SELECT count(*) FROM details")), 51);
    // The source is open in WAL mode, hence its two side files. The copy is open too and has none,
    // so it is a single complete file that can be moved on its own.
    EXPECT_EQ(test::folderEntries(dir.path()), (std::vector<std::string>{"copy.db", "main.dat", "main.dat-shm", "main.dat-wal"}));
}

TEST(DatabaseCopy, ACopyOverAnExistingFileReplacesIt) {
    TempDir dir;
    ScanFile source(dir / "main.dat", 3);
    // Plain text cannot be opened as a database, so the copy can be read below only if the old
    // content is gone.
    test::writeFile(dir / "copy.db", "an older file");
    copyDatabaseTo(source.db(), dir / "copy.db");
    Database copy;
    copy.open(dir / "copy.db");
    EXPECT_EQ(tablesText(copy), tablesText(source.db()));
}

TEST(DatabaseCopy, AnImpossibleTargetRaisesAndLeavesNoFile) {
    TempDir dir;
    ScanFile source(dir / "main.dat", 3);
    test::writeFile(dir / "plain.txt", "x");
    test::makeDir(dir / "folder.db");
    // In turn: a folder that does not exist, a file used as a folder, a folder in the target's
    // place, the source's own file, and a file system that takes no new files. The folder listing
    // is checked after each one, so a leftover is reported under the target that caused it.
    for (const std::string& target : {dir / "missing/copy.db", dir / "plain.txt/copy.db", dir / "folder.db",
                                      dir / "main.dat", std::string("/proc/quarrion-copy.db")}) {
        SCOPED_TRACE(target);
        EXPECT_THROW(copyDatabaseTo(source.db(), target), AppError);
        EXPECT_EQ(test::folderEntries(dir.path()), (std::vector<std::string>{"folder.db", "main.dat", "main.dat-shm", "main.dat-wal", "plain.txt"}));
        EXPECT_TRUE(test::folderEntries(dir / "folder.db").empty());
    }
    // Three files and their folder: naming the source as its own target has not harmed it.
    EXPECT_EQ(valueInt(source.db().scalar("SELECT count(*) FROM details")), 4);
}

TEST(DatabaseCopy, ACopyThatFailsHalfWayKeepsTheFormerFileAndLeavesNothingBeside) {
    TempDir dir;
    ScanFile source(dir / "main.dat", 2000);
    test::writeFile(dir / "copy.db", "the former export");
    {
        // From 100 on, each of the 2000 file rows holds at least 47 bytes of text, about 90,000 in
        // all, which cannot fit in 65,536. The copy thus gets under way before it fails. The limit
        // sits in its own block so that it ends before the results are read.
        test::FileSizeLimit limit(64 * 1024);
        EXPECT_THROW(copyDatabaseTo(source.db(), dir / "copy.db"), AppError);
    }
    EXPECT_EQ(test::readFile(dir / "copy.db"), "the former export");
    EXPECT_EQ(test::folderEntries(dir.path()), (std::vector<std::string>{"copy.db", "main.dat", "main.dat-shm", "main.dat-wal"}));
}

// ---- the load ------------------------------------------------------------------

TEST(DatabaseLoad, ALoadReplacesBothTablesKeepingTheRecordedOrderAndDetachesTheFile) {
    TempDir dir;
    ScanFile saved(dir / "saved.db", 20, "photos/");
    // The deleted row had idx 4, so the numbers run 1, 2, 3, 5 and so on. A load that renumbered
    // the rows would close the gap and differ from the expected text.
    saved.db().execute("DELETE FROM details WHERE fullPath = 'photos/file-3.txt'");  // a gap in idx
    const std::string expected = tablesText(saved.db());
    // Closed first, so that the load reads a file no other connection holds open.
    saved.database.close();
    ScanFile current(dir / "main.dat", 5);
    loadScanDatabaseFile(current.db(), dir / "saved.db");
    EXPECT_EQ(tablesText(current.db()), expected);
    // ScanFile never writes `folder`, so this value can come only from the schema's own
    // derivation, which has to work for loaded rows as well.
    EXPECT_EQ(valueText(current.db().scalar("SELECT folder FROM details WHERE fullPath = 'photos/file-1.txt'")),
              "/photos/");
    EXPECT_EQ(attachedNames(current.db()), (std::set<std::string>{"main"}));
    EXPECT_FALSE(current.db().inTransaction());
    // The program's own cursor goes on appending after the loaded rows.
    Appender& details = current.database.details();
    details.startRow();
    details.set(kFieldDrive, std::string("/"));
    details.set(kFieldFullPath, std::string("new.txt"));
    details.setInt(kFieldIsFolder, 0);
    details.insertRow();
    // The loaded rows end at idx 21 (20 files and the folder), while the replaced ones ended at 6.
    // An appender that went on from the old rows would pick 7 and fail this comparison.
    EXPECT_GT(valueInt(current.db().scalar("SELECT idx FROM details WHERE fullPath = 'new.txt'")),
              valueInt(current.db().scalar("SELECT max(idx) FROM details WHERE fullPath <> 'new.txt'")));
}

TEST(DatabaseLoad, DiskUsageLoadsWithTheRowsAndAFileWrittenWithoutItLoadsWithItNull) {
    TempDir dir;
    auto allocatedSizes = [](Database& db) {
        std::string text;
        Statement rows = db.prepare("SELECT fullPath, allocatedSize FROM details ORDER BY idx");
        while (rows.step()) text += rows.columnText(0) + "=" + (rows.columnIsNull(1) ? "<null>" : rows.columnText(1)) + " ";
        return text;
    };
    {
        ScanFile withUsage(dir / "with.db", 2);
        // Each row gets a different value, so sizes given to the wrong rows would show: idx 1, 2
        // and 3 become 8192, 12288 and 16384.
        withUsage.db().execute("UPDATE details SET allocatedSize = 4096 * (idx + 1)");
        ScanFile before(dir / "before.db", 2, "old/");
        // Such a file had no index of subfolders either (it holds that column).
        before.db().execute("DROP INDEX details_subfolders; ALTER TABLE details DROP COLUMN allocatedSize");
    }
    ScanFile current(dir / "main.dat", 5);
    loadScanDatabaseFile(current.db(), dir / "with.db");
    EXPECT_EQ(allocatedSizes(current.db()), "data/file-0.txt=8192 data/file-1.txt=12288 data/=16384 ");

    // The expected text is read through a plain Database, since ScanDatabase::openExisting may add
    // to an older file what it lacks, as the next test shows for linkHolders.
    Database before;
    before.open(dir / "before.db");
    const std::string expected = tablesText(before);
    before.close();
    loadScanDatabaseFile(current.db(), dir / "before.db");
    EXPECT_EQ(tablesText(current.db()), expected);
    // The sizes of the load before this one must not linger: all three rows are null, not 8192,
    // 12288 and 16384.
    EXPECT_EQ(allocatedSizes(current.db()), "old/file-0.txt=<null> old/file-1.txt=<null> old/=<null> ");
}

TEST(DatabaseLoad, HardLinkHoldersLoadWithTheRowsAndAFileWithoutThemLoadsAndGetsTheTable) {
    TempDir dir;
    auto holders = [](Database& db) {
        std::string text;
        Statement rows = db.prepare("SELECT fullPath, device, inode FROM linkHolders ORDER BY fullPath");
        while (rows.step())
            text += rows.columnText(0) + "=" + rows.columnText(1) + ":" + rows.columnText(2) + " ";
        return text;
    };
    {
        ScanFile withHolders(dir / "with.db", 2);
        withHolders.db().execute("INSERT INTO linkHolders VALUES ('/', 'data/file-1.txt', 2049, 77)");
        ScanFile before(dir / "before.db", 2, "old/");
        before.db().execute("DROP TABLE linkHolders");
    }
    ScanFile current(dir / "main.dat", 5);
    // A holder that belongs to the rows about to be replaced. The first load must remove it, and
    // the second must remove the loaded one although its file has no such table to copy from.
    current.db().execute("INSERT INTO linkHolders VALUES ('/', 'data/file-3.txt', 2049, 12)");
    loadScanDatabaseFile(current.db(), dir / "with.db");
    EXPECT_EQ(holders(current.db()), "data/file-1.txt=2049:77 ");
    loadScanDatabaseFile(current.db(), dir / "before.db");
    EXPECT_EQ(holders(current.db()), "");

    // Opened in place, a file from before the table gets it.
    ScanDatabase opened;
    opened.openExisting(dir / "before.db");
    // Preparing the query fails when the table is absent, so an empty text means that the table
    // exists and has no rows.
    EXPECT_EQ(holders(opened.db()), "");
}

TEST(DatabaseLoad, ColumnsInAnotherOrderAndExtraColumnsLoad) {
    TempDir dir;
    {
        Database other;
        other.open(dir / "other.db");
        // A copy by position would put `note` into idx, so columns have to be matched by name.
        // `note` and `extra` have no counterpart in the program's tables and must be ignored,
        // while `folder` and allocatedSize are absent here and must not be demanded.
        other.execute("CREATE TABLE details (note TEXT, isFolder INTEGER, parentFolder TEXT, fullPath TEXT, "
                      "drive TEXT, idx INTEGER, fileName TEXT, extension TEXT, description TEXT, size INTEGER, "
                      "dateAccessed INTEGER, dateModified INTEGER, owner TEXT, dateInserted INTEGER, "
                      "scanCompleteTime INTEGER);"
                      "INSERT INTO details (note, isFolder, parentFolder, fullPath, drive, idx, size) "
                      "VALUES ('x', 0, '/srv/', 'srv/a.txt', '/', 9, 42);"
                      "CREATE TABLE nodes (parentKey TEXT, nodeTag TEXT, nodeText TEXT, parentIndex INTEGER, "
                      "selected INTEGER, expanded INTEGER, nodeKey TEXT, nodeIndex INTEGER, extra BLOB);"
                      "INSERT INTO nodes (nodeIndex, nodeKey, parentIndex, nodeText) VALUES (1, 'ROOT', -1, 'My Computer')");
    }
    ScanFile current(dir / "main.dat", 5);
    loadScanDatabaseFile(current.db(), dir / "other.db");
    // idx 9 is kept, `folder` is derived from the row although the file lacks it, and each column
    // the inserts left out stays null rather than turning into 0 or an empty text.
    EXPECT_EQ(tablesText(current.db()),
              "9|/|srv/a.txt|/srv/|<null>|<null>|<null>|42|<null>|<null>|<null>|<null>|/srv/|0|<null>|\n"
              "1|ROOT|<null>|<null>|-1|My Computer|<null>|<null>|\n");
}

// One kind of file that the load must refuse. `make` runs in a new folder for each case and may
// leave it empty, as the "missing" case does.
struct RefusedFile {
    const char* name;
    const char* reason;                            // a part of the message
    std::function<void(const TempDir&)> make;      // writes dir/"offered.db"
};

void makeDatabase(const TempDir& dir, const std::string& sql) {
    Database db;
    db.open(dir / "offered.db");
    db.execute(sql);
}

// A real scan file cut to keep only `bytes` of it.
void makeCutScanFile(const TempDir& dir, off_t bytes) {
    {
        // The inner block closes the database before its size is taken. On the last close SQLite
        // moves the WAL's content into the main file, so the cut falls on the complete file.
        ScanFile whole(dir / "offered.db", 3000);
    }
    struct stat info {};
    stat((dir / "offered.db").c_str(), &info);
    // A negative count means half the file. With 50 bytes the leading SQLite signature survives
    // but the 100-byte header does not, which is why the expected message speaks of damage and not
    // of a foreign file.
    ASSERT_EQ(truncate((dir / "offered.db").c_str(), bytes < 0 ? info.st_size / 2 : bytes), 0);
}

TEST(DatabaseLoad, AFileThatIsNoUsableScanDatabaseIsRefusedAndTheCurrentRecordsStay) {
    // The cases run from files that cannot be opened as a database, through wrong tables and
    // columns, to bad rows and damage. Opening the pipe for reading would wait forever for a
    // writer, so the load must look at the file's type first.
    const std::vector<RefusedFile> cases = {
        {"missing", "does not exist", [](const TempDir&) {}},
        {"folder", "is a folder", [](const TempDir& dir) { test::makeDir(dir / "offered.db"); }},
        {"text", "not a scan database", [](const TempDir& dir) { test::writeFile(dir / "offered.db", "a,b\n1,2\n"); }},
        {"pipe", "not a scan database",
         [](const TempDir& dir) { ASSERT_EQ(mkfifo((dir / "offered.db").c_str(), 0600), 0); }},
        {"empty", "not a scan database", [](const TempDir& dir) { test::writeFile(dir / "offered.db", ""); }},
        {"no details", "no table \"details\"",
         [](const TempDir& dir) { makeDatabase(dir, "CREATE TABLE nodes (nodeIndex INTEGER)"); }},
        {"no nodes", "no table \"nodes\"",
         [](const TempDir& dir) {
             // This details table has all the columns needed, so the missing nodes table is what
             // gets reported.
             makeDatabase(dir, "CREATE TABLE details (idx INTEGER PRIMARY KEY, drive TEXT, fullPath TEXT, "
                               "fileName TEXT, extension TEXT, description TEXT, size INTEGER, dateAccessed INTEGER, "
                               "dateModified INTEGER, owner TEXT, dateInserted INTEGER, parentFolder TEXT, "
                               "isFolder INTEGER, scanCompleteTime INTEGER)");
         }},
        {"a column missing", "has no column \"owner\"",
         [](const TempDir& dir) {
             // Only `owner` is left out, and a nodes table exists, so no other complaint can come
             // first.
             makeDatabase(dir, "CREATE TABLE details (idx INTEGER PRIMARY KEY, drive TEXT, fullPath TEXT, "
                               "fileName TEXT, extension TEXT, description TEXT, size INTEGER, dateAccessed INTEGER, "
                               "dateModified INTEGER, dateInserted INTEGER, parentFolder TEXT, "
                               "isFolder INTEGER, scanCompleteTime INTEGER); CREATE TABLE nodes (x)");
         }},
        {"rows the tables refuse", "do not fit",
         [](const TempDir& dir) {
             // idx is no key here, so the file can hold two rows with the same drive and path. The
             // column checks pass and the refusal comes from the program's own table while rows
             // are being copied, which makes this the case where a rollback matters.
             makeDatabase(dir, "CREATE TABLE details (idx INTEGER, drive TEXT, fullPath TEXT, "
                               "fileName TEXT, extension TEXT, description TEXT, size INTEGER, dateAccessed INTEGER, "
                               "dateModified INTEGER, owner TEXT, dateInserted INTEGER, parentFolder TEXT, "
                               "isFolder INTEGER, scanCompleteTime INTEGER);"
                               "INSERT INTO details (idx, drive, fullPath, isFolder) VALUES (1, '/', 'a', 0), "
                               "(2, '/', 'a', 0);"
                               "CREATE TABLE nodes (nodeIndex, nodeKey, expanded, selected, parentIndex, nodeText, "
                               "nodeTag, parentKey)");
         }},
        {"cut to its first bytes", "damaged or cut short", [](const TempDir& dir) { makeCutScanFile(dir, 50); }},
        {"cut in half", "damaged or cut short", [](const TempDir& dir) { makeCutScanFile(dir, -1); }},
    };
    for (const RefusedFile& refused : cases) {
        SCOPED_TRACE(refused.name);
        TempDir dir;
        ScanFile current(dir / "main.dat", 10);
        const std::string before = tablesText(current.db());
        refused.make(dir);
        // Caught by hand because the message matters too. An exception of another type is not
        // caught here and fails the test.
        try {
            loadScanDatabaseFile(current.db(), dir / "offered.db");
            ADD_FAILURE() << "loaded";
        } catch (const DatabaseLoadError& error) {
            EXPECT_NE(std::string(error.what()).find(refused.reason), std::string::npos) << error.what();
        }
        // Checked after each refusal, however far the load got: the same rows, nothing left
        // attached, and no transaction left open to block the next write.
        EXPECT_EQ(tablesText(current.db()), before);
        EXPECT_EQ(attachedNames(current.db()), (std::set<std::string>{"main"}));
        EXPECT_FALSE(current.db().inTransaction());
    }
}

TEST(DatabaseLoad, TheDatabaseInUseAndALoadDuringAWriteAreRefused) {
    TempDir dir;
    ScanFile current(dir / "main.dat", 4);
    { ScanFile other(dir / "other.db", 2); }
    const std::string before = tablesText(current.db());
    EXPECT_THROW(loadScanDatabaseFile(current.db(), dir / "main.dat"), DatabaseLoadError);
    // other.db is a good file, so the open transaction is the sole reason to refuse it. The commit
    // afterwards ends the caller's own transaction, which the refused load must have left alone.
    current.db().begin();
    EXPECT_THROW(loadScanDatabaseFile(current.db(), dir / "other.db"), DatabaseLoadError);
    current.db().commit();
    EXPECT_EQ(tablesText(current.db()), before);
}

}  // namespace
}  // namespace quarrion
