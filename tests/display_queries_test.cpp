// The result views' reads: a folder's entries, totals below a folder and the
// chart's items, over a real scan database.

#include "display/view_queries.h"

#include "scan_db_fixture.h"

#include <gtest/gtest.h>

#include <map>

namespace quarrion {
namespace {

using test::ScanDbFixture;
using Totals = std::pair<std::int64_t, std::int64_t>;  // size, file count

std::map<std::string, std::pair<std::int64_t, std::int64_t>> totalsOf(ScanDbFixture& v, const std::string& key,
                                                                      TotalsGroup group) {
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> out;
    for (const GroupTotal& t : readGroupTotals(v.database.db(), key, group))
        out[t.groupKey] = {t.totalSize, t.fileCount};
    return out;
}

TEST(PrefixBound, IsThePrefixWithItsLastByteRaised) {
    // '0' follows '/' in byte order, so the keys from "/a/" up to but not including "/a0" are
    // exactly those that start with "/a/".
    EXPECT_EQ(prefixUpperBound("/a/"), "/a0");
    // 0xFF cannot be raised, so it is dropped and the byte before it goes up instead. An empty
    // prefix has no such byte and gives an empty bound.
    EXPECT_EQ(prefixUpperBound(std::string("/a\xFF")), "/b");
    EXPECT_EQ(prefixUpperBound(""), "");
}

TEST(GroupTotals, ExtensionsGroupWithoutRegardToCase) {
    ScanDbFixture v;
    v.file("/p/a.JPG", 100);
    v.file("/p/sub/b.jpg", 50);
    v.file("/p/README", 7);
    v.file("/p/deep/er/notes.", 3);   // a name ending in a dot: null extension
    v.file("/p/deep/er/other.", 4);
    v.folder("/p/sub/", 50);           // folders are not counted
    v.file("/q/c.jpg", 1000);         // outside the folder
    const auto totals = totalsOf(v, "/p/", TotalsGroup::Extension);
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_EQ(totals.at("jpg"), Totals(150, 2));
    // README has no dot and gets the named group, while the two names that end in a dot form a
    // separate group under the empty key, 3 + 4 = 7.
    EXPECT_EQ(totals.at("(no extension)"), Totals(7, 1));
    // The files are counted although they have no extension value.
    EXPECT_EQ(totals.at(""), Totals(7, 2));
}

TEST(GroupTotals, OwnersGroupWithoutRegardToCaseAndNoneIsOneEmptyGroup) {
    ScanDbFixture v;
    v.file("/p/a", 1, "host\\Ann");
    v.file("/p/b/c", 2, "host\\ann");
    v.file("/p/d", 4, "host\\bob");
    auto totals = totalsOf(v, "/p/", TotalsGroup::Owner);
    EXPECT_EQ(totals.size(), 2u);
    EXPECT_EQ(totals.at("host\\ann"), Totals(3, 2));

    ScanDbFixture none;
    none.file("/p/a", 1);
    none.file("/p/b/c", 2);
    totals = totalsOf(none, "/p/", TotalsGroup::Owner);
    ASSERT_EQ(totals.size(), 1u);
    EXPECT_EQ(totals.at(""), Totals(3, 2));
}

TEST(GroupTotals, GroupWithoutRegardToCaseInEveryScript) {
    ScanDbFixture v;
    // SQLite's built-in lower() and NOCASE fold only ASCII letters, so these groups need Unicode
    // case folding.
    v.file("/p/a.ÄB", 1, "host\\ÅSA");
    v.file("/p/b.äb", 2, "host\\åsa");
    v.file("/p/sub/c.Äb", 4, "host\\Åsa");
    v.file("/p/d.ΣΑ", 8, "host\\bob");
    // Capital sigma and the final form both fold to σ, where plain lower-casing would leave the
    // final form as a group of its own.
    v.file("/p/e.ςα", 16, "host\\BOB");
    v.file("/p/f.ſ", 32, "host\\bob");   // LATIN SMALL LETTER LONG S folds to s
    v.file("/p/g.S", 64, "host\\bob");
    EXPECT_EQ(totalsOf(v, "/p/", TotalsGroup::Extension),
              (std::map<std::string, Totals>{{"äb", Totals(7, 3)}, {"σα", Totals(24, 2)}, {"s", Totals(96, 2)}}));
    EXPECT_EQ(totalsOf(v, "/p/", TotalsGroup::Owner),
              (std::map<std::string, Totals>{{"host\\åsa", Totals(7, 3)}, {"host\\bob", Totals(120, 4)}}));
}

TEST(GroupTotals, AFolderKeyMatchesOnlyItselfWhateverItsCharacters) {
    // Brackets, ?, *, % and _ are wildcards in GLOB or LIKE, and quotes delimit SQL text; in a
    // folder name they must stand for themselves.
    const std::string specials[] = {"[x]", "a?b", "a*b", "#1", "50%", "a_b", "it's", "say \"hi\""};
    for (const std::string& name : specials) {
        ScanDbFixture v;
        const std::string key = "/t/" + name + "/";
        v.file(key + "in.txt", 10);
        v.file(key + "deep/in.txt", 20);
        // Look-alikes that a pattern reading of the key would match.
        v.file("/t/x/" "out.txt", 1000);
        // The pattern a*b would match this folder; axb would also match a?b and a_b, and 500 would
        // match 50%.
        v.file("/t/ab/out.txt", 1000);
        v.file("/t/axb/out.txt", 1000);
        v.file("/t/a/b/out.txt", 1000);
        v.file("/t/500/out.txt", 1000);
        // Shares the whole name but not the slash that ends the key, so a comparison without that
        // slash would count it.
        v.file("/t/" + name + "x/out.txt", 1000);
        const auto totals = totalsOf(v, key, TotalsGroup::Extension);
        ASSERT_EQ(totals.size(), 1u) << name;
        EXPECT_EQ(totals.at("txt"), Totals(30, 2)) << name;
    }
}

TEST(GroupTotals, FoldersDifferingOnlyInCaseStayApart) {
    ScanDbFixture v;
    v.file("/m/Photos/a.png", 1);
    v.file("/m/photos/b.png", 2);
    v.file("/m/photos/sub/c.png", 4);
    // Paths are compared byte by byte although extensions are not: Photos holds 1, photos 2 + 4,
    // and their parent all 7.
    EXPECT_EQ(totalsOf(v, "/m/Photos/", TotalsGroup::Extension).at("png").first, 1);
    EXPECT_EQ(totalsOf(v, "/m/photos/", TotalsGroup::Extension).at("png").first, 6);
    EXPECT_EQ(totalsOf(v, "/m/", TotalsGroup::Extension).at("png").first, 7);
}

// Copies of the entries the reader visits.
std::vector<FolderEntry> entriesIn(FolderEntryReader& reader, const std::string& folderKey, std::int64_t afterIdx) {
    std::vector<FolderEntry> entries;
    reader.visit(folderKey, afterIdx, [&](const FolderEntry& entry) { entries.push_back(entry); });
    return entries;
}

TEST(FolderEntries, ComeInRecordingOrderFromAGivenPointOn) {
    ScanDbFixture v;
    v.file("/f/b.txt", 5, "host\\ann");
    v.folder("/f/sub/", 9);
    // Lies one level deeper, so it is not an entry of /f/ and the count stays 3.
    v.file("/f/sub/deeper.txt", 9);
    v.add({"/f/a.txt", std::nullopt, {}, 1136091600, 1136091601, {}});
    FolderEntryReader reader(v.database.db(), SizeMeasure::Apparent);
    const auto all = entriesIn(reader, "/f/", 0);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].path, "/f/b.txt");
    EXPECT_EQ(all[0].owner, "host\\ann");
    EXPECT_EQ(all[1].fileName, "sub/");
    EXPECT_TRUE(all[1].isFolder);
    EXPECT_FALSE(all[2].size.has_value());
    EXPECT_EQ(all[2].dateModified, 1136091600);
    // The starting point is exclusive: passing the second entry's idx yields just the third, so a
    // caller can continue from the last entry seen.
    const auto later = entriesIn(reader, "/f/", all[1].idx);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].path, "/f/a.txt");
}

TEST(FolderEntries, AreVisitedOneAtATimeAndNothingIsLeftOverFromTheEntryBefore) {
    ScanDbFixture v;
    v.add({"/f/b.txt", 5, "host\\ann", 1136091600, 1136091601, {}});
    v.folder("/f/sub/", 9);
    // Has no owner, size or dates and follows entries that have them; a value kept from an earlier
    // entry would show in the checks on visited[2].
    v.add({"/f/a-name-longer-than-any-before-it.txt", std::nullopt, {}, {}, {}, {}});
    v.file("/g/elsewhere", 1);
    FolderEntryReader reader(v.database.db(), SizeMeasure::Apparent);
    std::vector<FolderEntry> visited;
    EXPECT_EQ(reader.visit("/f/", 0, [&](const FolderEntry& e) { visited.push_back(e); }), 3);
    ASSERT_EQ(visited.size(), 3u);
    EXPECT_EQ(visited[0].path, "/f/b.txt");
    EXPECT_EQ(visited[1].path, "/f/sub/");
    EXPECT_EQ(visited[2].path, "/f/a-name-longer-than-any-before-it.txt");
    EXPECT_EQ(visited[2].owner, "");
    EXPECT_FALSE(visited[2].size.has_value());
    EXPECT_FALSE(visited[2].dateModified.has_value());
    EXPECT_FALSE(visited[2].isFolder);
    EXPECT_TRUE(visited[1].isFolder);
    EXPECT_EQ(reader.visit("/f/", visited.back().idx, [](const FolderEntry&) {}), 0);
}

TEST(ChartItems, FilesAndSizedSubfoldersSortedAscendingWithOrWithoutTheIndexOfSubfolders) {
    ScanDbFixture v;
    v.file("/c/one", 300);
    v.file("/c/two", 200);
    v.folder("/c/big/", 5000);
    v.folder("/c/small/", 10);
    v.folder("/c/unsized/", std::nullopt);
    v.folder("/c/big/inner/", 5000);  // not a direct child
    // Files written before that index (read by `quarrion report`) lack it.
    for (const bool withIndex : {true, false}) {
        // The index does not come back within the loop, so the pass that uses it has to run first.
        // Both passes must give the same items.
        if (!withIndex) v.database.db().execute("DROP INDEX details_subfolders");
        const auto items = readChartItems(v.database.db(), "/c/", SizeMeasure::Apparent);
        ASSERT_EQ(items.size(), 3u) << withIndex;
        EXPECT_EQ(items[0].label, "small");
        // The files directly in the folder are summed into one item, 300 + 200, which sorts
        // between 10 and 5000. The unsized subfolder and the nested one are left out.
        EXPECT_EQ(items[1].label, "|Files|");
        EXPECT_EQ(items[1].fullPath, "/c/");
        EXPECT_EQ(items[1].size, 500);
        EXPECT_EQ(items[2].fullPath, "/c/big/");
    }
}

TEST(ChartItems, AnEmptyFolderGivesOneEmptyElement) {
    ScanDbFixture v;
    const auto items = readChartItems(v.database.db(), "/nothing/", SizeMeasure::Apparent);
    // A folder without data gives one element with an empty path, not an empty list, so a check of
    // the list's size alone does not detect it.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].fullPath.empty());
}

TEST(ChartItems, NamesThatAreNotUtf8StayByteExact) {
    ScanDbFixture v;
    // 0xE9 alone is not valid UTF-8, but Linux names are plain bytes; replacing it would give a
    // path that no longer names the folder.
    v.folder("/n/caf\xE9/", 10);
    const auto items = readChartItems(v.database.db(), "/n/", SizeMeasure::Apparent);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].fullPath, "/n/caf\xE9/");
    EXPECT_EQ(items[0].label, "caf\xE9");
}

}  // namespace
}  // namespace quarrion
