// The stored per-folder totals by extension and owner: after every way rows
// come and go (a walk, a walk again after a cancel, a forgotten folder walked
// again, a load), the totals read for any folder (sizes, disk usage and
// counts) equal the grouping of the rows below it.
#include "display/view_queries.h"
#include "scan/scan_session.h"
#include "scan/scan_recorder.h"
#include "scan_invariants.h"
#include "store/database_transfer.h"
#include "store/entry_removal.h"
#include "store/folder_totals.h"
#include "store/prefix_range.h"
#include "test_support.h"
#include "scan_db_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <tuple>

namespace quarrion {
namespace {

using test::TempDir;
using test::expectEveryFolderIsTheSumOfItsRows;
using test::expectStoredTotalsEqualTheRows;

class QuietUi final : public ScanUi {
public:
    void setPathPanel(const std::string&) override {}
    void setRatePanel(const std::string&) override {}
    void setBusyPointer(bool) override {}
    void pulse() override {
        ++events;
        if (onEvents) onEvents();
    }
    int events = 0;
    std::function<void()> onEvents;
};

// Files with data take blocks on disk, so their disk usage counts too; an
// odd size ending in 1 is left a hole instead (no blocks).
void makeFile(const std::string& path, std::int64_t size) {
    // A size such as 21 writes an empty file that truncate below stretches to 21 bytes without
    // data. For other sizes the data is already there and truncate changes nothing.
    test::writeFile(path, size % 10 == 1 ? std::string() : std::string(static_cast<std::size_t>(size), 'x'));
    if (truncate(path.c_str(), size) != 0) ADD_FAILURE() << "cannot size " << path;
}

// top/ holds a few files of its own, big/ more than enough files to get
// stored totals (names of every extension kind: letter-case variants, names
// ending in ".", none), big/deep/er/ and small/ a few.
const char* const kNames[] = {"x.JPG", "x.jpg", "x.Jpg", "x.", "x", ".Profile", "x.tar.GZ", "x.txt"};
// Enough rows for a folder to get stored totals, while folders with a handful of files get none.
// Tests that need a folder on the upper side of that limit use this count.
constexpr int kBigFiles = 2100;

// Makes 8 + 2100 + 5 + 3 = 2116 files. The names run through kNames, so each extension variant
// occurs in big/ many times, and the sizes vary so that a row counted in the wrong group changes a
// sum.
void makeTree(const std::string& top) {
    for (int i = 0; i < 8; ++i) makeFile(top + "/own" + std::to_string(i) + kNames[i], i * 3);
    for (int i = 0; i < kBigFiles; ++i) makeFile(top + "/big/f" + std::to_string(i) + kNames[i % 8], i % 97);
    for (int i = 0; i < 5; ++i) makeFile(top + "/big/deep/er/d" + std::to_string(i) + kNames[i], 1000 + i);
    // Takes the names from the end of the list: s0x.txt, s1x.tar.GZ and s2.Profile.
    for (int i = 0; i < 3; ++i) makeFile(top + "/small/s" + std::to_string(i) + kNames[7 - i], 50);
    test::makeDir(top + "/empty");
}

class FolderTotalsWalk : public ::testing::TestWithParam<std::tuple<bool, bool>> {
protected:
    void SetUp() override {
        database.recreate(test::buildDir() + "001.dat", home / "scan.db");
        settings.lookUpOwners = std::get<0>(GetParam());
        settings.caseSensitiveExtensions = std::get<1>(GetParam());
        makeTree(tree / "top");
    }
    void scan(const std::string& path) { session.scanFolder(path, ui, {}); }
    // A scan of top into an empty database, cancelled at the cancelAt-th event.
    void scanFromEmptyCancelledAt(int cancelAt) {
        database.db().execute("DELETE FROM details");
        clearStoredTotals(database.db());
        ui.events = 0;
        ui.onEvents = [&] {
            if (ui.events == cancelAt) session.requestCancel();
        };
        scan(tree / "top");
        ui.onEvents = nullptr;
    }
    bool stored(const std::string& folder) { return StoredTotals(database.db()).has(folder); }
    void expectEqual(const std::string& when) { expectStoredTotalsEqualTheRows(database.db(), top(), when); }
    std::string top() { return tree / "top/"; }

    TempDir home, tree;
    ScanDatabase database;
    Settings settings;
    test::MessageRecorder messages;
    ScanSession session{database, settings, messages};
    ScanRecorder& recorder = session.recorder();
    QuietUi ui;
};

// big/ has 2105 files below it and top/ 2116, while small/ has three and big/deep/ five. Only the
// first two are worth storing.
TEST_P(FolderTotalsWalk, AWalkStoresTheTotalsOfBigFoldersOnlyAndTheyEqualTheRows) {
    scan(tree / "top");
    EXPECT_TRUE(stored(top()));
    EXPECT_TRUE(stored(top() + "big/"));
    EXPECT_FALSE(stored(top() + "small/")) << "a small folder's rows are grouped when read";
    EXPECT_FALSE(stored(top() + "big/deep/"));
    expectEqual("after a walk");
}

TEST_P(FolderTotalsWalk, AFolderOfManyExtensionsAndCaseVariantsGetsTotalsEqualToTheRows) {
    // Far more values than a folder's totals search in turn: they are
    // found by their index from then on, also when merged into top/.
    for (int i = 0; i < kBigFiles; ++i) {
        const int kind = i % 45;
        makeFile(top() + "many/m" + std::to_string(i) + (kind % 3 == 0 ? ".E" : ".e") + std::to_string(kind / 3 * 7 + kind % 3),
                 i % 89);
    }
    scan(tree / "top");
    EXPECT_TRUE(stored(top() + "many/"));
    expectEqual("after a walk of many extensions");
}

TEST_P(FolderTotalsWalk, ExtensionsDifferingOnlyInCaseBeyondAsciiAreOneGroupStoredAsInTheRows) {
    const char* const spellings[] = {".ÄB", ".äb", ".Äb", ".ΣΑ", ".σα", ".ςα"};
    for (int i = 0; i < kBigFiles; ++i) makeFile(top() + "uni/u" + std::to_string(i) + spellings[i % 6], 10);
    scan(tree / "top");
    ASSERT_TRUE(stored(top() + "uni/"));
    const auto groups = StoredTotals(database.db()).read(top() + "uni/", TotalsGroup::Extension);
    ASSERT_TRUE(groups.has_value());
    std::map<std::string, std::int64_t> files;
    for (const GroupTotal& t : *groups) files[t.groupKey] = t.fileCount;
    EXPECT_EQ(files, (std::map<std::string, std::int64_t>{{"äb", kBigFiles / 2}, {"σα", kBigFiles / 2}}));
    expectEqual("after a walk of extensions in other scripts");
}

TEST_P(FolderTotalsWalk, DuringAWalkTheTotalsOfEveryFolderEqualTheRowsWalkedSoFar) {
    // At each pulse the walk's thread waits: its own connection sees what it
    // has written so far, another one what it has committed.
    Database committed;
    ui.onEvents = [&] {
        // The second connection is opened at the first pulse and kept for the later ones.
        if (!committed.isOpen()) committed.openReadOnly(home / "scan.db");
        const std::string when = " at event " + std::to_string(ui.events);
        expectStoredTotalsEqualTheRows(database.db(), top(), "during the walk" + when);
        expectStoredTotalsEqualTheRows(committed, top(), "during the walk, committed," + when);
    };
    scan(tree / "top");
    // Shows that the callback ran several times; without pulses the checks inside it would pass by
    // never running.
    EXPECT_GT(ui.events, 3);
    // The callback refers to the local connection, while ui belongs to the fixture and outlives
    // this function, so it is removed here.
    ui.onEvents = nullptr;
    expectEqual("after the walk");
}

TEST(FolderTotalsOfAFolderBeingWalked, ComeFromTheFinishedFoldersBelowAndTheRowsOfTheRest) {
    // As a walk leaves them: w/ and w/open/ still being walked (nothing
    // stored, no folder row yet), done/ and open/inner/ finished with stored
    // totals, small/ and open/few/ finished but too small to get any. Under
    // a short top folder and under one whose keys do not fit in a string's
    // own buffer (a key bound without a copy must outlive the statement's step).
    for (const std::string w : {"/w/", "/a-walked-folder-of-a-long-name/"}) {
        // A fresh database for each top folder, so rows of the first round cannot add to the
        // second.
        test::ScanDbFixture v;
        Database& db = v.database.db();
        // The salt shifts names and sizes, so the folders differ in their mix of extensions. The
        // owners rotate between none and two spellings that differ only in letter case.
        const auto files = [&](const std::string& folder, int count, int salt) {
            for (int i = 0; i < count; ++i)
                v.add({folder + "f" + std::to_string(i) + kNames[(i + salt) % 8], (i * 7 + salt) % 1000,
                       i % 3 == 0 ? std::string() : (i % 3 == 1 ? "host\\Ann" : "host\\ann"), {}, {},
                       std::nullopt});
        };
        StoredTotals stored(db);
        // Does what a walk does on leaving a folder: the totals are worked out from what lies
        // below and offered for storing, and only then does the folder get its own row. Small
        // folders go through the same call and end up without stored totals.
        const auto finish = [&](const std::string& folder, std::int64_t size) {
            stored.store(folder, stored.combined(folder));
            v.folder(folder, size);
        };
        files(w, 5, 0);
        files(w + "done/", kBigFiles, 1);
        finish(w + "done/", 1);
        files(w + "small/", 4, 2);
        finish(w + "small/", 1);
        // open/ gets files before and after its subfolders are finished, so its own rows lie on
        // both sides of stored ones.
        files(w + "open/", kBigFiles, 3);
        files(w + "open/inner/", kBigFiles, 4);
        finish(w + "open/inner/", 1);
        files(w + "open/few/", 6, 5);
        finish(w + "open/few/", 1);
        // The new salt also keeps the names apart: f0 now ends in "x.tar.GZ", where the first
        // round in this folder gave it "x.".
        files(w + "open/", 3, 6);  // the walk goes on in open/

        ASSERT_TRUE(stored.has(w + "done/"));
        ASSERT_TRUE(stored.has(w + "open/inner/"));
        ASSERT_FALSE(stored.has(w + "small/"));
        ASSERT_FALSE(stored.manyRowsBelow(w + "small/"));
        // These folders have many rows and no stored totals, which is the state where an answer
        // has to be put together from finished folders and loose rows.
        for (const std::string& folder : {w, w + "open/"}) {
            ASSERT_FALSE(stored.has(folder));
            ASSERT_TRUE(stored.manyRowsBelow(folder)) << folder;
        }
        // From the root down to a finished folder, the quick answer must equal the one grouped
        // from the rows alone. A folder counted both through its stored totals and its rows would
        // show up here as a larger sum.
        for (const std::string& folder : {std::string("/"), w, w + "open/", w + "open/few/", w + "small/", w + "done/"})
            for (TotalsGroup group : {TotalsGroup::Extension, TotalsGroup::Owner})
                EXPECT_EQ(test::answerOf(readGroupTotals(db, folder, group)),
                          test::answerOf(readGroupTotalsOfRows(db, folder, group)))
                    << (group == TotalsGroup::Extension ? "extensions" : "owners") << " of " << folder;
    }
}

TEST_P(FolderTotalsWalk, ACancelledWalkAndTheWalkAgainKeepTheTotalsEqualToTheRows) {
    for (int cancelAt : {2, 3, 4, 6}) {
        scanFromEmptyCancelledAt(cancelAt);
        expectEqual("after a walk cancelled at event " + std::to_string(cancelAt));
        scan(tree / "top");
        EXPECT_TRUE(stored(top())) << cancelAt;
        EXPECT_TRUE(stored(top() + "big/")) << cancelAt;
        expectEqual("after the walk again, cancelled at event " + std::to_string(cancelAt));
    }
}

// Every stored total of both tables, one line per folder and group.
std::vector<std::string> storedTotalsTables(Database& db) {
    std::vector<std::string> lines;
    for (const char* table : {"extensionTotals", "ownerTotals"}) {
        Statement rows = db.prepare(std::string("SELECT folder, groupKey, shown, totalSize, totalAllocatedSize, "
                                                "fileCount FROM ") + table + " ORDER BY folder, groupKey");
        while (rows.step())
            lines.push_back(std::string(table) + " " + rows.columnText(0) + " " + rows.columnText(1) + " " +
                            rows.columnText(2) + " " + std::to_string(rows.columnInt(3)) + " " +
                            std::to_string(rows.columnInt(4)) + " " + std::to_string(rows.columnInt(5)));
    }
    return lines;
}

TEST_P(FolderTotalsWalk, TheWalkAgainAfterACancelStoresTheSameTotalsAsAFreshScan) {
    scan(tree / "top");
    const std::vector<std::string> fresh = storedTotalsTables(database.db());
    ASSERT_FALSE(fresh.empty());
    for (int cancelAt : {1, 2, 3, 4, 5, 6}) {
        scanFromEmptyCancelledAt(cancelAt);
        scan(tree / "top");
        EXPECT_EQ(storedTotalsTables(database.db()), fresh) << "cancelled at event " << cancelAt;
    }
}

TEST_P(FolderTotalsWalk, ARefreshedFolderKeepsItsTotalsAndThoseAboveItEqualToTheRows) {
    for (const char* refreshed : {"big/", "big/deep/", "small/", ""}) {
        database.db().execute("DELETE FROM details");
        clearStoredTotals(database.db());
        scan(tree / "top");
        const std::string key = top() + refreshed;
        // Files change before the refresh: one goes, one comes.
        makeFile(key + "added.NEW", 777);
        recorder.forgetFolder(key);
        expectEqual(std::string("after forgetting ") + key);
        scan(key);
        expectEqual(std::string("after refreshing ") + key);
        expectEveryFolderIsTheSumOfItsRows(database.db());
        EXPECT_TRUE(stored(top())) << "the folders above are worked out again: " << key;
        EXPECT_TRUE(stored(top() + "big/")) << key;
        unlink((key + "added.NEW").c_str());
    }
}

TEST_P(FolderTotalsWalk, ARefreshedFolderReadsItsWholeSubtreeAfreshWithTheCurrentOptions) {
    scan(tree / "top");
    // Two levels below the refreshed folder: one file grows, and a new
    // pattern leaves another out.
    makeFile(top() + "big/deep/er/d0x.JPG", 5000);
    settings.excludePatterns = {"d1*"};
    recorder.forgetFolder(top() + "big/");
    scan(tree / "top/big");
    const auto sizeOf = [&](const std::string& path) {
        return database.db().scalar("SELECT size FROM details WHERE drive || fullPath = ?", {path});
    };
    EXPECT_EQ(valueInt(sizeOf(top() + "big/deep/er/d0x.JPG")), 5000);
    EXPECT_TRUE(isNull(sizeOf(top() + "big/deep/er/d1x.jpg"))) << "excluded by the pattern set since the walk";
    EXPECT_EQ(valueInt(sizeOf(top() + "big/deep/er/")), 5000 + 1002 + 1003 + 1004);
    EXPECT_TRUE(database.folderCompletion(top() + "big/deep/er/").has_value());
    expectEqual("after refreshing big/ with a grown file and a new pattern below it");
    expectEveryFolderIsTheSumOfItsRows(database.db());  // top/ too, which was not walked again
}

// The second walk meets a folder whose rows and totals are already stored. They must be neither
// lost nor counted twice in the totals of top/.
TEST_P(FolderTotalsWalk, WalkingAFolderAboveAWalkedOneKeepsTheTotalsEqualToTheRows) {
    scan(tree / "top/big");
    EXPECT_TRUE(stored(top() + "big/"));
    expectEqual("after walking big/");
    scan(tree / "top");
    EXPECT_TRUE(stored(top()));
    expectEqual("after walking top/ above it");
}

TEST_P(FolderTotalsWalk, ALoadedFileWithoutStoredTotalsGetsThemWorkedOut) {
    scan(tree / "top");
    // Closed first because the file is copied byte by byte below, which should not happen while a
    // connection is using it.
    database.close();
    struct OlderFile {
        const char* what;
        const char* change;
    };
    const OlderFile olderFiles[] = {
        {"no totals tables at all", "DROP TABLE extensionTotals; DROP TABLE ownerTotals"},
        {"totals without disk usage", "ALTER TABLE extensionTotals DROP COLUMN totalAllocatedSize; "
                                      "ALTER TABLE ownerTotals DROP COLUMN totalAllocatedSize"},
    };
    for (const OlderFile& older : olderFiles) {
        SCOPED_TRACE(older.what);
        // The position in the array, 0 or 1, gives each copy its own file name. This works only
        // because the loop variable is a reference into the array.
        const std::string file = home / (std::string("older-") + std::to_string(&older - olderFiles) + ".db");
        test::writeFile(file, test::readFile(home / "scan.db"));
        {
            Database olderDb;
            olderDb.open(file);
            olderDb.execute(older.change);
        }
        ScanDatabase current;
        current.recreate(test::buildDir() + "001.dat", home / "current.db");
        std::vector<std::pair<std::int64_t, std::int64_t>> progress;
        loadScanDatabaseFile(current.db(), file,
                             [&](std::int64_t done, std::int64_t total) { progress.emplace_back(done, total); });
        // back() on an empty vector is undefined, so the test stops here if no progress was
        // reported.
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back().first, progress.back().second) << "the progress ends at all files";
        // The total counts file rows only, not folders.
        EXPECT_EQ(progress.back().second,
                  valueInt(current.db().scalar("SELECT count(*) FROM details WHERE isFolder = 0")));
        EXPECT_TRUE(StoredTotals(current.db()).has(top()));
        EXPECT_TRUE(StoredTotals(current.db()).has(top() + "big/"));
        EXPECT_TRUE(StoredTotals(current.db()).has("/")) << "the drive root too";
        expectStoredTotalsEqualTheRows(current.db(), top(), "after loading an older file");
    }
}

// The entries are forgotten one after another from the same database, so their order matters: big/
// has 2099 files left because f7x.txt went first, and er/ no longer counts below it.
TEST_P(FolderTotalsWalk, AForgottenEntryTakesItsRowsSizesAndTotalsAlongAndLeavesTheRestEqualToTheRows) {
    const struct {
        const char* entry;   // below top/
        std::int64_t rows;   // its row and those below it
    } entries[] = {
        {"big/f7x.txt", 1},
        {"own3x.", 1},
        {"big/deep/er/", 6},
        {"small/", 4},
        {"big/", 1 + 2099 + 1},  // big/ itself, its files but the one forgotten, deep/ (er/ went before)
    };
    scan(tree / "top");
    const std::int64_t topSize = valueInt(database.db().scalar(
        "SELECT size FROM details WHERE drive || fullPath = ?", {top()}));
    std::int64_t forgottenSize = 0;
    for (const auto& e : entries) {
        const std::string path = top() + e.entry;
        // Read before the entry is forgotten, since its row is gone afterwards.
        const std::int64_t size = valueInt(database.db().scalar(
            "SELECT size FROM details WHERE drive || fullPath = ?", {path}));
        const ForgottenEntry forgotten = forgetEntry(database.db(), path);
        EXPECT_TRUE(forgotten.hadRow) << path;
        EXPECT_EQ(forgotten.size, size) << path;
        EXPECT_EQ(forgotten.rowsDeleted, e.rows) << path;
        // The half-open range from the path to its upper bound covers the path itself and all keys
        // that begin with it, so one query finds the entry and what lay below.
        EXPECT_EQ(valueInt(database.db().scalar(
                      "SELECT count(*) FROM details WHERE drive || fullPath >= ? AND drive || fullPath < ?",
                      {path, prefixUpperBound(path)})),
                  0)
            << "no row of " << path << " or below it is left";
        forgottenSize += size;
        // top/ must lose the sizes of all entries so far, not just the latest: f7x.txt has 7 bytes
        // and own3x. has 9, so after two rounds it is 16 smaller than at the start.
        EXPECT_EQ(valueInt(database.db().scalar("SELECT size FROM details WHERE drive || fullPath = ?", {top()})),
                  topSize - forgottenSize)
            << path;
        expectEveryFolderIsTheSumOfItsRows(database.db());
        expectEqual(std::string("after forgetting ") + path);
    }
    EXPECT_FALSE(stored(top() + "big/")) << "a forgotten folder keeps no totals";
}

TEST_P(FolderTotalsWalk, RowsBelowAFolderAnEarlierWalkLeftWithoutItsRowCountAboveAfterTheFolderIsGone) {
    // top/gone/a/ holds b1/ and b2/, each with a few files and c/ with one.
    // A walk that ends in the second b it enters leaves top/, gone/ and a/
    // without rows while the first b's rows stay. gone/ is then removed:
    // the walk again never meets it, and the totals above must still count
    // the rows below it, as grouping the rows does.
    const std::string gone = top() + "gone/";
    struct Ending {
        const char* what;
        bool killed;  // the file as a walk killed there left it; else cancelled there
    };
    for (const Ending ending : {Ending{"cancelled", false}, Ending{"killed", true}}) {
        SCOPED_TRACE(ending.what);
        database.recreate(test::buildDir() + "001.dat", home / "scan.db");
        for (const char* b : {"b1/", "b2/"}) {
            for (int i = 0; i < 3; ++i) makeFile(gone + "a/" + b + "g" + std::to_string(i) + kNames[i + 1], 40 + i);
            makeFile(gone + "a/" + b + "c/deep.Gz", 700);
        }
        // Told of each folder the walk enters (its path, then a pulse); the
        // walk's other pulses, which come with time, are passed over.
        struct EndingUi final : ScanUi {
            void setPathPanel(const std::string& path) override { entered = path; }
            void setRatePanel(const std::string&) override {}
            void setBusyPointer(bool) override {}
            void pulse() override {
                if (!entered.empty()) onEntered(entered);
                entered.clear();
            }
            std::string entered;
            std::function<void(const std::string&)> onEntered;
        } endingUi;
        const std::string copy = home / "killed.db";
        int bsEntered = 0;
        std::string secondB;
        endingUi.onEntered = [&](const std::string& path) {
            if (path == gone + "a/b1/" || path == gone + "a/b2/") {
                if (++bsEntered == 2) secondB = path;
                if (bsEntered == 2 && !ending.killed) session.requestCancel();
            }
            // By its c/ the rows of the first b are committed: the file and
            // its log copied now are what a kill there would leave.
            if (ending.killed && !secondB.empty() && path == secondB + "c/") {
                test::writeFile(copy, test::readFile(home / "scan.db"));
                test::writeFile(copy + "-wal", test::readFile(home / "scan.db-wal"));
            }
        };
        WalkOptions options;
        options.commitIntervalMs = 0;
        options.rowsAfterCancelMs = 0;
        session.scanFolder(tree / "top", endingUi, options);
        ASSERT_EQ(bsEntered, 2);
        if (ending.killed) {
            database.close();
            database.openExisting(copy);
        }
        ASSERT_TRUE(isNull(database.db().scalar("SELECT 1 FROM details WHERE drive || fullPath = ?", {gone + "a/"})))
            << "the walk left a/ without its row";
        ASSERT_FALSE(isNull(database.db().scalar("SELECT 1 FROM details WHERE parentFolder >= ? AND parentFolder < ?",
                                                 {gone + "a/", prefixUpperBound(gone + "a/")})))
            << "the first b's rows are kept";
        ASSERT_EQ(std::system(("rm -rf '" + gone + "'").c_str()), 0);
        scan(tree / "top");
        EXPECT_TRUE(stored(top()));
        expectEqual("after the walk again without gone/");
    }
}

INSTANTIATE_TEST_SUITE_P(OwnersAndExtensionCase, FolderTotalsWalk,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()));

// The fixtures insert rows without a walk, so buildStoredTotals has to be called to get totals.
// After the load those of the file count and those of /other/ are gone.
TEST(FolderTotalsLoad, StoredTotalsTravelWithTheFileAndReplaceTheCurrentOnes) {
    test::ScanDbFixture saved;
    for (int i = 0; i < kBigFiles; ++i) saved.file("/s/in/f" + std::to_string(i) + ".Dat", i, "host\\Ann");
    buildStoredTotals(saved.database.db());
    ASSERT_TRUE(StoredTotals(saved.database.db()).has("/s/in/"));
    TempDir dir;
    copyDatabaseTo(saved.database.db(), dir / "copy.db");

    test::ScanDbFixture current;
    for (int i = 0; i < kBigFiles; ++i) current.file("/other/f" + std::to_string(i), 1);
    buildStoredTotals(current.database.db());
    // The progress callback reports a failure if called, since a file that brings its totals along
    // leaves nothing to calculate.
    loadScanDatabaseFile(current.database.db(), dir / "copy.db",
                         [](std::int64_t, std::int64_t) { ADD_FAILURE() << "nothing to work out"; });
    EXPECT_FALSE(StoredTotals(current.database.db()).has("/other/"));
    const auto totals = readGroupTotals(current.database.db(), "/s/", TotalsGroup::Owner);
    ASSERT_EQ(totals.size(), 1u);
    // Owners are grouped without regard to letter case, and the key is the lower-case form of
    // "host\\Ann".
    EXPECT_EQ(totals[0].groupKey, "host\\ann");
    EXPECT_EQ(totals[0].fileCount, kBigFiles);
    expectStoredTotalsEqualTheRows(current.database.db(), "/s/in/", "after a load");
}

TEST(FolderTotalsInMemory, SumsBeyondTheLargestSizeStayAtItWhetherAddedFoldedOrMerged) {
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
    FolderTotals below;
    below.addFile("img", "ann", kLargest, kLargest);
    below.addFile("IMG", "ann", kLargest, 4096);
    FolderTotals folder;
    folder.addFile("img", "ann", std::int64_t{1} << 62, 512);
    folder.merge(below);
    for (TotalsGroup group : {TotalsGroup::Extension, TotalsGroup::Owner}) {
        const std::vector<GroupTotal> totals = folder.folded(group);
        ASSERT_EQ(totals.size(), 1u);
        EXPECT_EQ(totals[0].totalSize, kLargest);
        EXPECT_EQ(totals[0].totalAllocatedSize, kLargest);
        EXPECT_EQ(totals[0].fileCount, 3);
    }
}

// The folder itself is not in the list. For a network path the share is the root: the list ends at
// "//server/share/" and never contains "//server/", and the share has nothing above it.
TEST(FoldersAbove, RunFromTheNearestFolderToTheRoot) {
    EXPECT_EQ(foldersAbove("/a/b/"), (std::vector<std::string>{"/a/", "/"}));
    EXPECT_EQ(foldersAbove("/a/"), (std::vector<std::string>{"/"}));
    EXPECT_TRUE(foldersAbove("/").empty());
    EXPECT_EQ(foldersAbove("//server/share/x/y/"),
              (std::vector<std::string>{"//server/share/x/", "//server/share/"}));
    EXPECT_TRUE(foldersAbove("//server/share/").empty());
}

}  // namespace
}  // namespace quarrion
