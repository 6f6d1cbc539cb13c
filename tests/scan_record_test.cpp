// The record writer's rows and the texts the scan shows.
#include "platform/file_system.h"
#include "scan/folder_walker.h"
#include "scan/scan_counters.h"
#include "scan/scan_session.h"
#include "scan/scan_recorder.h"
#include "settings/error_log.h"
#include "test_support.h"

namespace quarrion {
namespace {

using test::TempDir;

// Each test starts from a database made anew from 001.dat in the build directory, so idx values
// and row counts begin the same way. The members below depend on their order: the session is built
// from database, settings and messages, so it must be declared after them and is destroyed before
// them.
class RecordWriter : public ::testing::Test {
protected:
    void SetUp() override { database.recreate(test::buildDir() + "001.dat", home / "scan.db"); }

    // The column name is pasted into the SQL because SQLite can bind values but not names; the
    // path is bound. It must be given without the drive, as the table splits the two: "/data/a" is
    // drive "/" and fullPath "data/a".
    Value column(const std::string& fullPath, const std::string& name) {
        return database.db().scalar("SELECT " + name + " FROM details WHERE fullPath = ?", {fullPath});
    }

    TempDir home;
    ScanDatabase database;
    Settings settings;
    test::MessageRecorder messages;
    ScanSession session{database, settings, messages};
    ScanRecorder& recorder = session.recorder();
};

TEST_F(RecordWriter, AFileRowCarriesTheSplitPath) {
    // The two times go in as accessed, then modified: 1000 comes back as dateAccessed and 2000 as
    // dateModified.
    recorder.storeRow(std::string("/data/Music/Song.MP3"), std::string(), 4096, 1000, 2000,
                        std::string("vm\\ann"));
    EXPECT_EQ(valueText(column("data/Music/Song.MP3", "drive")), "/");
    EXPECT_EQ(valueText(column("data/Music/Song.MP3", "folder")), "/data/Music/");
    EXPECT_EQ(valueText(column("data/Music/Song.MP3", "parentFolder")), "/data/Music/");
    EXPECT_EQ(valueText(column("data/Music/Song.MP3", "fileName")), "Song.MP3");
    // With the settings left as they are the extension is stored in lower case, while fileName
    // keeps the case of the disk.
    EXPECT_EQ(valueText(column("data/Music/Song.MP3", "extension")), "mp3");
    EXPECT_EQ(valueInt(column("data/Music/Song.MP3", "size")), 4096);
    EXPECT_EQ(valueInt(column("data/Music/Song.MP3", "dateAccessed")), 1000);
    EXPECT_EQ(valueInt(column("data/Music/Song.MP3", "dateModified")), 2000);
    EXPECT_EQ(valueText(column("data/Music/Song.MP3", "owner")), "vm\\ann");
    EXPECT_EQ(valueInt(column("data/Music/Song.MP3", "isFolder")), 0);
    // An empty description is stored as NULL, not as an empty text; the owner of the folder row in
    // the next test goes the same way.
    EXPECT_TRUE(isNull(column("data/Music/Song.MP3", "description")));
    EXPECT_FALSE(isNull(column("data/Music/Song.MP3", "dateInserted")));
}

TEST_F(RecordWriter, AFolderRowNamesItsParentAndHasNoExtension) {
    recorder.storeRow(std::string("/data/Music/"), std::string("File Folder"), 0, std::nullopt, 5,
                        std::string());
    EXPECT_EQ(valueText(column("data/Music/", "folder")), "/data/");
    EXPECT_EQ(valueText(column("data/Music/", "parentFolder")), "/data/");
    // A folder keeps its closing slash in fileName, so folder plus fileName gives the complete
    // path back for folders and files alike.
    EXPECT_EQ(valueText(column("data/Music/", "fileName")), "Music/");
    EXPECT_EQ(valueText(column("data/Music/", "extension")), "(no extension)");
    EXPECT_EQ(valueText(column("data/Music/", "description")), "File Folder");
    EXPECT_EQ(valueInt(column("data/Music/", "isFolder")), 1);
    EXPECT_TRUE(isNull(column("data/Music/", "dateAccessed")));
    EXPECT_TRUE(isNull(column("data/Music/", "owner")));
}

TEST_F(RecordWriter, ExtensionsKeepTheirCaseWhenTheSettingSaysSo) {
    settings.caseSensitiveExtensions = true;
    recorder.storeRow(std::string("/r/Report.PDF"), {}, 1, std::nullopt, std::nullopt, {});
    // A name that ends in its dot has an extension of no characters, stored as NULL. That differs
    // from a name without a dot, which gets the text "(no extension)".
    recorder.storeRow(std::string("/r/ends."), {}, 1, std::nullopt, std::nullopt, {});
    EXPECT_EQ(valueText(column("r/Report.PDF", "extension")), "PDF");
    EXPECT_TRUE(isNull(column("r/ends.", "extension")));
}

TEST_F(RecordWriter, ASecondRowForAPathIsPassedOverQuietly) {
    recorder.storeRow(std::string("/d/a.txt"), {}, 5, std::nullopt, std::nullopt, {});
    // The second call brings another size, so the check for 5 shows that the first row was kept
    // and not overwritten.
    recorder.storeRow(std::string("/d/a.txt"), {}, 99, std::nullopt, std::nullopt, {});
    EXPECT_EQ(valueInt(database.db().scalar("SELECT count(*) FROM details")), 1);
    EXPECT_EQ(valueInt(column("d/a.txt", "size")), 5);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(RecordWriter, AnyOtherFailureIsToldOnceWithItsNumberOrACountAndNotLogged) {
    configureErrorLog(nullptr, home.path());
    // The trigger makes each insert fail for a reason other than a path already present, which is
    // the one failure the recorder passes over. The text given to RAISE becomes the database's
    // error text.
    database.db().execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON details BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
    const std::string first = std::to_string(kErrDatabase) + " disk trouble";
    // One refused row is told by its error alone; with three, the count leads and the first error
    // stands for the rest.
    const struct {
        int rows;
        std::string shown;
    } cases[] = {{1, first}, {3, "3 entries could not be recorded. The first: " + first}};
    for (const auto& c : cases) {
        messages.messages.clear();
        messages.errors.clear();
        // The second case uses /d/0.txt again. As the trigger refused it before, no row exists and
        // the insert fails anew instead of passing as a duplicate.
        for (int i = 0; i < c.rows; ++i)
            recorder.storeRow("/d/" + std::to_string(i) + ".txt", {}, 5, std::nullopt, std::nullopt, {});
        EXPECT_TRUE(messages.messages.empty()) << "nothing while the rows fail";
        recorder.reportFailures();
        recorder.reportFailures();  // told once, then forgotten
        EXPECT_EQ(messages.messages, std::vector<std::string>{c.shown});
        EXPECT_EQ(messages.errors, messages.messages) << "shown as a failure";
    }
    EXPECT_FALSE(fileExists(home / "errorLog.txt"));
    EXPECT_EQ(recorder.rowsStored(), 0);
}

TEST_F(RecordWriter, HeldRowsReachTheTableInTheirOrderWhenHoldingEnds) {
    recorder.holdRows(true);
    for (int i = 0; i < 100; ++i) {
        const std::string path = "/d/f" + std::to_string(i);
        EXPECT_TRUE(recorder.storeRow(std::string_view(path), {}, i, std::nullopt, std::nullopt, {}));
    }
    // The check is for fewer than 100 and not for none, which leaves the recorder free to write
    // part of what it holds before holding ends.
    EXPECT_LT(valueInt(database.db().scalar("SELECT count(*) FROM details")), 100) << "rows are held";
    recorder.holdRows(false);
    // Size i was stored with path i, so walking by idx checks both the order and that no row got
    // another row's values.
    RowCursor rows = database.db().query("SELECT fullPath, size FROM details ORDER BY idx");
    for (int i = 0; i < 100; ++i, rows.next()) {
        ASSERT_FALSE(rows.eof());
        EXPECT_EQ(valueText(rows.field(0)), "d/f" + std::to_string(i));
        EXPECT_EQ(valueInt(rows.field(1)), i);
    }
    EXPECT_TRUE(rows.eof());
    EXPECT_EQ(recorder.rowsStored(), 100);
}

TEST_F(RecordWriter, CompletionIsReadAndForgottenByFolderKey) {
    recorder.storeRow(std::string("/d/"), std::string("File Folder"), 0, std::nullopt, std::nullopt, {});
    // The key here is the complete path with drive and closing slash, unlike the fullPath used by
    // column().
    EXPECT_FALSE(database.folderCompletion("/d/").has_value());
    database.markFolderComplete("/d/");
    EXPECT_TRUE(database.folderCompletion("/d/").has_value());
    recorder.forgetFolder("/d/");
    EXPECT_FALSE(database.folderCompletion("/d/").has_value());
}

struct FinishedCase {
    double seconds;
    const char* text;
};

class FinishedText : public ::testing::TestWithParam<FinishedCase> {};

// The rounding applies to the unit shown: 75 seconds are 1.25 minutes, and the tie goes to the
// even digit, 1.2; 81 seconds are 1.35 minutes and give 1.4.
TEST_P(FinishedText, RoundsToOneDecimalHalfToEven) { EXPECT_EQ(finishedText(GetParam().seconds), GetParam().text); }

TEST(ScanEndText, ACancelledScanSaysSoInsteadOfFinished) {
    EXPECT_EQ(scanEndText(1.6, true), "Scan cancelled after 1.6 seconds.");
    EXPECT_EQ(scanEndText(60, true), "Scan cancelled after 1 minute.");
    EXPECT_EQ(scanEndText(1.6, false), "Finished in 1.6 seconds.");
}

// The unit is chosen before rounding, so 59.96 stays in seconds and reads "60 seconds", while 60
// reads "1 minute". Singular or plural is chosen after it: 1.04 rounds to 1 and reads "1 second".
// A zero decimal is dropped.
INSTANTIATE_TEST_SUITE_P(Durations, FinishedText,
                         ::testing::Values(FinishedCase{75, "Finished in 1.2 minutes."},
                                           FinishedCase{42.35, "Finished in 42.4 seconds."},
                                           FinishedCase{8, "Finished in 8 seconds."},
                                           FinishedCase{0, "Finished in 0 seconds."},
                                           FinishedCase{0.25, "Finished in 0.2 seconds."},
                                           FinishedCase{59.96, "Finished in 60 seconds."},
                                           FinishedCase{60, "Finished in 1 minute."},
                                           FinishedCase{1, "Finished in 1 second."},
                                           FinishedCase{1.04, "Finished in 1 second."},
                                           FinishedCase{1.06, "Finished in 1.1 seconds."},
                                           FinishedCase{81, "Finished in 1.4 minutes."},
                                           FinishedCase{3600, "Finished in 60 minutes."}));

struct RateCase {
    std::int64_t count, elapsedMs;
    const char* text;
};

class RateText : public ::testing::TestWithParam<RateCase> {};

TEST_P(RateText, RoundsToAWholeNumberHalfToEven) {
    EXPECT_EQ(rateText(GetParam().count, GetParam().elapsedMs), GetParam().text);
}

// The rate is count times 1000 over the milliseconds. 12345 files in 10 seconds are 1234.5 and go
// down to the even 1234; 12355 are 1235.5 and go up to 1236.
INSTANTIATE_TEST_SUITE_P(Speeds, RateText,
                         ::testing::Values(RateCase{12345, 10000, "1234 files/sec"},
                                           RateCase{12355, 10000, "1236 files/sec"},
                                           RateCase{1, 3, "333 files/sec"},
                                           RateCase{5, 2000, "2 files/sec"},
                                           RateCase{7, 2000, "4 files/sec"}));

}  // namespace
}  // namespace quarrion
