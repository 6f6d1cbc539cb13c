// Where a walk may find rows below folders without rows of their own: what
// it notes as it begins and ends, what it is told at each folder it leaves,
// and how a load carries the notes along.
#include "scan/unrecorded_chains.h"
#include "store/database_transfer.h"
#include "store/scan_database.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quarrion {
namespace {

// One line per chain, "top..deepest" ("top.." for any folder below top).
std::vector<std::string> chainsOf(Database& db) {
    std::vector<std::string> lines;
    if (auto chains = readUnrecordedChains(db))
        for (const UnrecordedChain& chain : *chains)
            lines.push_back(chain.topFolder + ".." + chain.deepestFolder.value_or(""));
    std::sort(lines.begin(), lines.end());
    return lines;
}

class UnrecordedChainsTest : public ::testing::Test {
protected:
    void SetUp() override { database.recreate(test::buildDir() + "001.dat", home / "scan.db"); }
    Database& db() { return database.db(); }
    // What the walk is told at the deepest folder entered: "?" for any,
    // else the names, sorted.
    std::string toldAt(const std::string& folder) {
        std::vector<std::string_view> names;
        if (!chains.foldersWithoutRowsBelow(folder, names)) return "?";
        std::sort(names.begin(), names.end());
        std::string text;
        for (std::string_view name : names) text += (text.empty() ? "" : " ") + std::string(name);
        return text;
    }

    test::TempDir home;
    ScanDatabase database;
    UnrecordedChains chains;
};

TEST_F(UnrecordedChainsTest, AWalkIsNotedAtOnceAndLeavesNotesOnlyWhereItLeftFoldersWithoutRows) {
    chains.beginWalk(db(), "/t/", /*fresh=*/true);
    EXPECT_EQ(chainsOf(db()), std::vector<std::string>{"/t/.."}) << "a kill from here on leaves the file true";
    chains.enterFolder("/t/");
    chains.enterFolder("/t/a/");
    chains.leaveFolder("/t/a/", /*recorded=*/true);
    chains.enterFolder("/t/b/");
    chains.leaveFolder("/t/b/", /*recorded=*/false);  // its reading failed part way
    chains.leaveFolder("/t/", true);
    chains.endWalk();
    EXPECT_EQ(chainsOf(db()), std::vector<std::string>{"/t/b/../t/b/"});

    // A cancel gives up the open folders from the deepest up.
    chains.beginWalk(db(), "/t/", /*fresh=*/true);
    EXPECT_EQ(chainsOf(db()), std::vector<std::string>{"/t/.."}) << "a fresh walk's folder held no rows";
    chains.enterFolder("/t/");
    chains.enterFolder("/t/a/");
    chains.enterFolder("/t/a/x/");
    chains.enterFolder("/t/a/x/y/");
    chains.leaveFolder("/t/a/x/y/", true);  // got its row after the cancel
    for (const char* open : {"/t/a/x/", "/t/a/", "/t/"}) chains.leaveFolderUnrecorded(open);
    chains.endWalk();
    EXPECT_EQ(chainsOf(db()), std::vector<std::string>{"/t/../t/a/x/"});

    // Past a few folders failed part way, the walk's own chain stays whole.
    chains.beginWalk(db(), "/t/", /*fresh=*/true);
    chains.enterFolder("/t/");
    for (int i = 0; i < 17; ++i) {
        chains.enterFolder("/t/" + std::to_string(i) + "/");
        chains.leaveFolder("/t/" + std::to_string(i) + "/", /*recorded=*/false);
    }
    chains.leaveFolder("/t/", true);
    chains.endWalk();
    EXPECT_EQ(chainsOf(db()), std::vector<std::string>{"/t/.."});
}

TEST_F(UnrecordedChainsTest, AWalkIsToldOfTheFoldersOnTheChainsBelowEachFolderAndDropsTheChainsItGaveRows) {
    addUnrecordedChain(db(), "/t/", std::string("/t/a/x/"));
    addUnrecordedChain(db(), "/t/b/", std::string("/t/b/"));
    addUnrecordedChain(db(), "/t/q/", std::nullopt);
    addUnrecordedChain(db(), "/t/a/x/deeper/", std::string("/t/a/x/deeper/still/"));
    chains.beginWalk(db(), "/t/", /*fresh=*/false);
    const struct {
        const char* folder;  // entered, below the one before it when it starts with it
        const char* told;
    } visits[] = {
        {"/t/", "a/ b/ q/"},
        {"/t/a/", "x/"},
        {"/t/a/x/", "deeper/"},
        {"/t/a/x/deeper/", "still/"},
        {"/t/a/x/deeper/still/", ""},
        {"/t/a/xx/", ""},  // shares the start of a chain's folder, is not on it
        {"/t/b/", ""},
        {"/t/q/", "?"},
        {"/t/q/z/", "?"},
        {"/t/c/", ""},
    };
    std::vector<std::string> open;
    for (const auto& visit : visits) {
        while (!open.empty() && !std::string(visit.folder).starts_with(open.back())) {
            chains.leaveFolder(open.back(), /*recorded=*/open.back() != "/t/a/x/deeper/still/");
            open.pop_back();
        }
        chains.enterFolder(visit.folder);
        open.push_back(visit.folder);
        EXPECT_EQ(toldAt(visit.folder), visit.told) << visit.folder;
    }
    while (!open.empty()) {
        chains.leaveFolder(open.back(), true);
        open.pop_back();
    }
    chains.endWalk();
    // /t/a/x/ and /t/b/ got their rows; still/ did not, and q/ may hide any.
    EXPECT_EQ(chainsOf(db()), (std::vector<std::string>{"/t/a/x/deeper/../t/a/x/deeper/still/",
                                                        "/t/a/x/deeper/still/../t/a/x/deeper/still/", "/t/q/.."}));
}

TEST_F(UnrecordedChainsTest, AWalkBelowAChainsTopLeavesItAndAFreshWalkDropsThoseBelowIt) {
    addUnrecordedChain(db(), "/t/", std::string("/t/a/x/"));
    addUnrecordedChain(db(), "/t/q/", std::nullopt);
    chains.beginWalk(db(), "/t/a/", /*fresh=*/false);
    chains.enterFolder("/t/a/");
    EXPECT_EQ(toldAt("/t/a/"), "x/");
    chains.enterFolder("/t/a/x/");
    chains.leaveFolder("/t/a/x/", true);
    chains.leaveFolder("/t/a/", true);
    chains.endWalk();
    EXPECT_EQ(chainsOf(db()), (std::vector<std::string>{"/t/../t/a/x/", "/t/q/.."}))
        << "/t/ itself may still be without its row";

    chains.beginWalk(db(), "/t/q/", /*fresh=*/true);
    chains.enterFolder("/t/q/");
    chains.leaveFolder("/t/q/", true);
    chains.endWalk();
    EXPECT_EQ(chainsOf(db()), std::vector<std::string>{"/t/../t/a/x/"});
}

TEST_F(UnrecordedChainsTest, TooManyChainsOrAFileWithoutThemLeaveEveryFolderUnknown) {
    for (int i = 0; i < 65; ++i) addUnrecordedChain(db(), "/t/" + std::to_string(i) + "/", std::nullopt);
    chains.beginWalk(db(), "/t/", /*fresh=*/false);
    chains.enterFolder("/t/");
    EXPECT_EQ(toldAt("/t/"), "?");
    chains.leaveFolder("/t/", true);
    chains.endWalk();
    EXPECT_EQ(chainsOf(db()), std::vector<std::string>{".."});

    db().execute("DROP TABLE unrecordedFolders");
    chains.beginWalk(db(), "/t/", /*fresh=*/true);
    chains.enterFolder("/t/");
    EXPECT_EQ(toldAt("/t/"), "?");
    chains.leaveFolder("/t/", false);
    chains.endWalk();
    EXPECT_FALSE(readUnrecordedChains(db())) << "the table is not made in a file from before it";
}

TEST_F(UnrecordedChainsTest, ALoadCarriesTheFilesChainsOrWithoutThemLeavesEveryFolderUnknown) {
    for (const bool withChains : {true, false}) {
        SCOPED_TRACE(withChains ? "a file with chains" : "a file from before them");
        const std::string file = home / (withChains ? "with.db" : "without.db");
        {
            ScanDatabase other;
            other.recreate(test::buildDir() + "001.dat", file);
            other.db().execute("INSERT INTO details (drive, fullPath, parentFolder, isFolder) VALUES ('/', 't/a/x/f', '/t/a/x/', 0)");
            if (withChains)
                addUnrecordedChain(other.db(), "/t/", std::string("/t/a/x/"));
            else
                other.db().execute("DROP TABLE unrecordedFolders");
        }
        addUnrecordedChain(db(), "/elsewhere/", std::nullopt);
        loadScanDatabaseFile(db(), file);
        EXPECT_EQ(chainsOf(db()), std::vector<std::string>{withChains ? "/t/../t/a/x/" : ".."});
    }
}

}  // namespace
}  // namespace quarrion
