// A history store written by the previous schema (version 1: every state
// row held its folder's whole path), made here by that version's own SQL, in
// an SQLite file and on a private PostgreSQL server alike: opening it
// upgrades it in one transaction, every recorded scan still answers as it
// did, and recording carries on in the same series.

#include "cli/command_line.h"
#include "history_backend_fixture.h"
#include "scan/scan_history.h"
#include "store/database.h"
#include "store/history_store_open.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace quarrion {
namespace {

using test::TempDir;
using test::writeFile;

// The tables of schema version 1, as that version created them.
const std::vector<std::string> kSqliteVersion1 = {
    "CREATE TABLE storeVersion (version INTEGER NOT NULL)",
    "CREATE TABLE series (seriesId INTEGER PRIMARY KEY, host TEXT NOT NULL, folder TEXT NOT NULL, "
    "UNIQUE (host, folder))",
    "CREATE TABLE scans (scanId INTEGER PRIMARY KEY AUTOINCREMENT, seriesId INTEGER NOT NULL REFERENCES series, "
    "startTime INTEGER NOT NULL, endTime INTEGER NOT NULL, entries INTEGER NOT NULL, diskUsage INTEGER NOT NULL)",
    "CREATE INDEX scans_series ON scans (seriesId, scanId)",
    "CREATE TABLE folderStates (seriesId INTEGER NOT NULL, path TEXT NOT NULL, scanId INTEGER NOT NULL, "
    "size INTEGER, allocatedSize INTEGER, files INTEGER, PRIMARY KEY (seriesId, path, scanId)) WITHOUT ROWID",
};
// The same tables with the server's types. Host, folder and path are bytea, as file names are
// bytes that need not be valid text in the server's encoding. That is why values for them go
// through bytes().
const std::vector<std::string> kPostgresVersion1 = {
    "CREATE TABLE IF NOT EXISTS storeVersion (version integer NOT NULL)",
    "CREATE TABLE IF NOT EXISTS series (seriesId bigserial PRIMARY KEY, host bytea NOT NULL, folder bytea NOT NULL, "
    "UNIQUE (host, folder))",
    "CREATE TABLE IF NOT EXISTS scans (scanId bigserial PRIMARY KEY, seriesId bigint NOT NULL REFERENCES series, "
    "startTime bigint NOT NULL, endTime bigint NOT NULL, entries bigint NOT NULL, diskUsage boolean NOT NULL)",
    "CREATE INDEX IF NOT EXISTS scans_series ON scans (seriesId, scanId)",
    "CREATE TABLE IF NOT EXISTS folderStates (seriesId bigint NOT NULL, path bytea NOT NULL, scanId bigint NOT NULL, "
    "size bigint, allocatedSize bigint, files bigint, PRIMARY KEY (seriesId, path, scanId))",
};

// Builds a version 1 store with plain SQL, then opens it through openHistoryStore(), which does
// the upgrade. execute() and scalar() go around the store's own code, so a test can set up or look
// at tables without setting off an upgrade.
class HistoryStoreUpgradeTest : public test::HistoryBackendTest {
protected:
    // Runs statements on the store directly.
    void execute(const std::vector<std::string>& statements) {
        if (server) {
            for (const std::string& sql : statements) server->query(sql);
            return;
        }
        Database db;
        db.open(store);
        for (const std::string& sql : statements) db.execute(sql);
    }

    // The value comes back as text from both backends, so one expected string such as "2" serves
    // for either.
    std::string scalar(const std::string& sql) {
        if (server) return server->query(sql);
        Database db;
        db.openReadOnly(store);
        return valueText(db.scalar(sql));
    }

    // A text as the store's bytes: text in SQLite, bytea on the server.
    std::string bytes(const std::string& text) const {
        // The text goes between the quotes unchanged, so it must not hold a single quote itself.
        const std::string quoted = "'" + text + "'";
        return server ? "convert_to(" + quoted + ", 'UTF8')" : quoted;
    }

    // A version-1 store as that version recorded it: three scans of the
    // tree on this host (a/ went at the second and came back at the third,
    // b/ came at the second) and one of another folder on another host.
    void makeVersion1Store() {
        // The rows below refer to each other by literal ids, which works because the tables are
        // new and number from 1 in the order of insertion. The tree is series 1 with scans 1, 3
        // and 4; series 2 has scan 2, so the ids of one series have a gap.
        execute(server ? kPostgresVersion1 : kSqliteVersion1);
        const std::string t = treeKey();
        std::vector<std::string> rows = {
            "INSERT INTO storeVersion (version) VALUES (1)",
            "INSERT INTO series (host, folder) VALUES (" + bytes(historyHostName()) + ", " + bytes(t) + ")",
            "INSERT INTO series (host, folder) VALUES (" + bytes("elsewhere") + ", " + bytes("/srv/") + ")",
            "INSERT INTO scans (seriesId, startTime, endTime, entries, diskUsage) VALUES (1, 100, 110, 4, TRUE)",
            "INSERT INTO scans (seriesId, startTime, endTime, entries, diskUsage) VALUES (2, 150, 160, 2, TRUE)",
            "INSERT INTO scans (seriesId, startTime, endTime, entries, diskUsage) VALUES (1, 200, 210, 3, TRUE)",
            "INSERT INTO scans (seriesId, startTime, endTime, entries, diskUsage) VALUES (1, 300, 310, 5, TRUE)",
        };
        // Adds one state row: the folder's figures from that scan on, until a later row for the
        // same series and path replaces them.
        const auto state = [&](int series, const std::string& path, int scan, const std::string& figures) {
            rows.push_back("INSERT INTO folderStates (seriesId, path, scanId, size, allocatedSize, files) VALUES (" +
                           std::to_string(series) + ", " + bytes(path) + ", " + std::to_string(scan) + ", " + figures +
                           ")");
        };
        state(1, t, 1, "30, 8192, 2");
        state(1, t + "a/", 1, "20, 4096, 1");
        state(2, "/srv/", 2, "7, 4096, 1");
        state(1, t, 3, "12, 8192, 2");
        // Three NULLs mark the folder as gone from this scan on; a missing row would mean
        // unchanged.
        state(1, t + "a/", 3, "NULL, NULL, NULL");
        // b/ gets no row at scan 4, so its figures there are still these.
        state(1, t + "b/", 3, "2, 4096, 1");
        state(1, t, 4, "47, 12288, 3");
        state(1, t + "a/", 4, "25, 4096, 1");
        execute(rows);
    }
};

TEST_P(HistoryStoreUpgradeTest, AVersion1StoreIsUpgradedWhenOpenedAndEveryScanAnswersAsItDid) {
    makeVersion1Store();
    // Opening is all it takes to upgrade, even with false as the second argument and with nothing
    // recorded.
    const auto opened = openHistoryStore(store, false);
    EXPECT_EQ(scalar("SELECT max(version) FROM storeVersion"), "2");

    const std::string t = treeKey();
    const std::vector<RecordedScan> scans = opened->scansHolding(historyHostName(), t);
    ASSERT_EQ(scans.size(), 3u);
    EXPECT_EQ(scans[1].summary.endTime, 210);
    EXPECT_EQ(scans[1].summary.entries, 3);
    EXPECT_TRUE(scans[1].summary.diskUsage);
    // Worked out by hand from the rows of makeVersion1Store(). The second scan leaves out a/,
    // whose figures are NULL there, and the third takes b/ over from the second.
    const std::vector<std::vector<FolderFigures>> expected = {
        {{t, 30, 8192, 2}, {t + "a/", 20, 4096, 1}},
        {{t, 12, 8192, 2}, {t + "b/", 2, 4096, 1}},
        {{t, 47, 12288, 3}, {t + "a/", 25, 4096, 1}, {t + "b/", 2, 4096, 1}},
    };
    for (std::size_t i = 0; i < scans.size(); ++i) EXPECT_EQ(opened->foldersAt(scans[i], t), expected[i]) << i;

    const std::vector<FolderHistoryPoint> points = opened->history(historyHostName(), t + "a/");
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].figures->size, 20);
    EXPECT_FALSE(points[1].figures) << "gone at the second scan";
    EXPECT_EQ(points[2].figures->size, 25);

    const std::vector<FolderGrowth> growth = opened->growth(scans[0], scans[2], t);
    ASSERT_EQ(growth.size(), 3u);
    EXPECT_EQ(growth[0].path, t);
    // The tree went from 30 bytes to 47, so 17. The third scan is compared with the first
    // directly, so a/, away in between, still has figures on both sides: 20 and 25.
    EXPECT_EQ(growth[0].change(), 17);
    EXPECT_EQ(growth[1].path, t + "a/");
    EXPECT_EQ(growth[2].path, t + "b/");
    EXPECT_FALSE(growth[2].before) << "new since the first scan";

    const std::vector<HostFolder> hosts = opened->hosts();
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0].host, "elsewhere");
    // The end time of scan 2, not its start at 150.
    EXPECT_EQ(hosts[0].lastScanTime, 160);
    EXPECT_EQ(opened->foldersAt(opened->scansHolding("elsewhere", "/srv/").at(0), "/srv/"),
              (std::vector<FolderFigures>{{"/srv/", 7, 4096, 1}}));
}

TEST_P(HistoryStoreUpgradeTest, AScanRecordedIntoAnUpgradedStoreCarriesOnItsSeries) {
    makeVersion1Store();
    // The real tree now holds just b/ with 2 bytes. To the upgraded store this looks as if a/,
    // present at its last scan, had gone again.
    writeFile(tree / "b/two.txt", "22");
    const auto result = quarrion({"scan", tree.path(), "--history-only", "--no-owners", "--store", store});
    ASSERT_EQ(result.status, kExitOk) << result.err;

    const auto opened = openHistoryStore(store, false);
    const std::string t = treeKey();
    const std::vector<RecordedScan> scans = opened->scansHolding(historyHostName(), t);
    ASSERT_EQ(scans.size(), 4u) << "the three upgraded scans and the new one, in one series";
    // The recorder has to find the upgraded series by host and folder. Had it started a new one,
    // the older scans would no longer share a history with this scan.
    EXPECT_EQ(scans.back().seriesId, scans.front().seriesId);
    const std::vector<FolderFigures> now = opened->foldersAt(scans.back(), t);
    ASSERT_EQ(now.size(), 2u) << "a/ went again";
    EXPECT_EQ(now[1].path, t + "b/");
    EXPECT_EQ(now[1].size, 2);
    EXPECT_EQ(opened->foldersAt(scans[2], t).size(), 3u) << "the upgraded scans still answer";
    const std::vector<FolderHistoryPoint> points = opened->history(historyHostName(), t + "a/");
    ASSERT_EQ(points.size(), 4u);
    EXPECT_TRUE(points[2].figures);
    // The new scan marks a/ as gone in its turn, while the point before it keeps the figures from
    // the upgraded rows.
    EXPECT_FALSE(points[3].figures);
}

TEST_P(HistoryStoreUpgradeTest, AnUpgradeThatFailsLeavesTheVersion1StoreAsItWas) {
    makeVersion1Store();
    // A table in the way of the upgrade's own makes it fail part-way.
    execute({"CREATE TABLE folderPaths (unrelated INTEGER)"});
    // The failure has to reach the caller as the store's own error type, not as that of the
    // database underneath.
    EXPECT_THROW(openHistoryStore(store, false), HistoryStoreError);
    EXPECT_EQ(scalar("SELECT max(version) FROM storeVersion"), "1");
    // makeVersion1Store() wrote eight state rows, the one with NULL figures included. Asking for
    // `path` also shows that the old column is still in place, so the failed upgrade left the
    // table's layout alone too.
    EXPECT_EQ(scalar("SELECT count(*) FROM folderStates WHERE path IS NOT NULL"), "8") << "the old rows, untouched";
    EXPECT_EQ(scalar("SELECT count(*) FROM scans"), "4");
}

// Both backends run every test, as each has to roll back changes to its tables and not only to its
// rows when an upgrade fails.
INSTANTIATE_TEST_SUITE_P(Backends, HistoryStoreUpgradeTest,
                         ::testing::Values(test::HistoryBackend::Sqlite, test::HistoryBackend::Postgres),
                         test::historyBackendName);

}  // namespace
}  // namespace quarrion
