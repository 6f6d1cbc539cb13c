// The map's tree over a real scan database: tiles nest inside their folders
// and add up to them, and the level of detail reads nothing below a folder
// whose tile is too small to show its entries.

#include "display/map_change.h"
#include "display/map_tree.h"

#include "scan_db_fixture.h"

#include <gtest/gtest.h>

#include <map>

namespace quarrion {
namespace {

using test::ScanDbFixture;

// /r/ holds a big folder of four files, a tiny folder of 50 files, a
// folder of 5,000 small files that a tenth of the picture cannot show one
// by one, and two files of its own.
struct MapFixture : ScanDbFixture {
    MapFixture() {
        folder("/r/", 1'000'000 + 10 + 100'000 + 30'000 + 20'000);
        folder("/r/big/", 1'000'000);
        for (int i = 0; i < 4; ++i) file("/r/big/part" + std::to_string(i) + ".iso", 250'000);
        folder("/r/tiny/", 10);
        for (int i = 0; i < 50; ++i) file("/r/tiny/t" + std::to_string(i), i < 10 ? 1 : 0);
        folder("/r/many/", 100'000);
        for (int i = 0; i < 5000; ++i) file("/r/many/m" + std::to_string(i) + ".log", 20);
        file("/r/notes.txt", 30'000);
        file("/r/empty.txt", 0);
        file("/r/picture.JPG", 20'000);
    }
};

std::int32_t tileOfPath(const MapTree& tree, const std::string& path, MapTileKind kind) {
    for (std::int32_t i = 0; i < std::int32_t(tree.tiles.size()); ++i)
        if (tree.tiles[i].kind == kind && tree.path(i) == path) return i;
    return -1;
}

TEST(MapTree, TilesNestInsideTheirFoldersAndAddUpToThem) {
    MapFixture v;
    MapSource source(v.database.db(), SizeMeasure::Apparent);
    const MapTree tree = buildMapTree(source, "/r/", 1600, 1000);
    ASSERT_FALSE(tree.tiles.empty());
    EXPECT_EQ(tree.tiles[0].size, 1'150'010);
    for (std::int32_t i = 0; i < std::int32_t(tree.tiles.size()); ++i) {
        const MapTile& tile = tree.tiles[i];
        if (!tile.opened) continue;
        SCOPED_TRACE(tree.path(i));
        std::int64_t sum = 0;
        for (std::int32_t c = tile.firstChild; c < tile.firstChild + tile.childCount; ++c) {
            const TileRect& r = tree.tiles[c].rect;
            EXPECT_TRUE(r.left >= tile.rect.left && r.right <= tile.rect.right && r.top >= tile.rect.top &&
                        r.bottom <= tile.rect.bottom);
            EXPECT_EQ(tree.tiles[c].parent, i);
            sum += tree.tiles[c].size;
        }
        EXPECT_EQ(sum, tile.size);
    }
    // The big folder's files are read and shown; a file of size 0 is no tile.
    EXPECT_GE(tileOfPath(tree, "/r/big/part3.iso", MapTileKind::File), 0);
    EXPECT_GE(tileOfPath(tree, "/r/notes.txt", MapTileKind::File), 0);
    EXPECT_LT(tileOfPath(tree, "/r/empty.txt", MapTileKind::File), 0);
    // The shown folder's own files beside its subfolders are one tile holding them.
    const std::int32_t ownFiles = tileOfPath(tree, "/r/", MapTileKind::Files);
    ASSERT_GE(ownFiles, 0);
    EXPECT_EQ(tree.tiles[ownFiles].size, 50'000);
    EXPECT_EQ(tree.label(ownFiles), "3 files");
}

TEST(MapTree, AFolderWhoseTileIsTooSmallIsDrawnWholeAndNothingBelowItIsRead) {
    MapFixture v;
    MapSource source(v.database.db(), SizeMeasure::Apparent);
    const MapTree tree = buildMapTree(source, "/r/", 400, 250);
    // The tiny folder's tile is far below a pixel: one tile from its stored size.
    const std::int32_t tiny = tileOfPath(tree, "/r/tiny/", MapTileKind::Folder);
    ASSERT_GE(tiny, 0);
    EXPECT_FALSE(tree.tiles[tiny].opened);
    EXPECT_EQ(tree.tiles[tiny].size, 10);
    EXPECT_FALSE(source.hasRead("/r/tiny/"));
    // The folder of 5,000 files has some 8,700 pixels, room for 540 entries:
    // its files are counted no further than that and never read.
    const std::int32_t many = tileOfPath(tree, "/r/many/", MapTileKind::Folder);
    ASSERT_GE(many, 0);
    EXPECT_FALSE(tree.tiles[many].opened);
    EXPECT_LT(source.rowsRead(), 5000);
    EXPECT_LT(tileOfPath(tree, "/r/many/m0.log", MapTileKind::File), 0);
}

TEST(MapTree, ABiggerPictureReadsFilesThatASmallerOneLeftUnread) {
    MapFixture v;
    MapSource source(v.database.db(), SizeMeasure::Apparent);
    const MapTree large = buildMapTree(source, "/r/", 4000, 4000);
    EXPECT_GE(tileOfPath(large, "/r/many/m4999.log", MapTileKind::File), 0);
}

TEST(MapTree, ALayoutAgainOfTheSameRecordsReadsNothing) {
    MapFixture v;
    MapSource source(v.database.db(), SizeMeasure::Apparent);
    buildMapTree(source, "/r/", 1600, 1000);
    const std::int64_t read = source.rowsRead();
    const std::vector<std::pair<int, int>> sizes = {{1200, 800}, {1600, 1000}, {300, 900}};
    for (const auto& [w, h] : sizes) {
        const MapTree again = buildMapTree(source, "/r/", w, h);
        EXPECT_EQ(again.tiles[0].rect.right, w);
        EXPECT_EQ(source.rowsRead(), read) << w << "x" << h;
    }
    source.forget();
    buildMapTree(source, "/r/", 1600, 1000);
    EXPECT_EQ(source.rowsRead(), read);  // read afresh, the same rows
}

TEST(MapTree, FilesTakeTheColourGroupOfTheirExtensionWithoutRegardToCase) {
    MapFixture v;
    v.file("/r/big/other.jpg", 0);
    MapSource source(v.database.db(), SizeMeasure::Apparent);
    const MapTree tree = buildMapTree(source, "/r/", 1600, 1000);
    ASSERT_GE(tree.extensionGroups.size(), 3u);
    EXPECT_EQ(tree.extensionGroups[0].groupKey, "iso");
    EXPECT_EQ(tree.extensionGroups[1].groupKey, "log");
    const std::int32_t picture = tileOfPath(tree, "/r/picture.JPG", MapTileKind::File);
    ASSERT_GE(picture, 0);
    EXPECT_EQ(tree.extensionGroups[tree.tiles[picture].extensionGroup].groupKey, "jpg");
}

TEST(MapTree, APointFindsTheDeepestTileHoldingIt) {
    MapFixture v;
    MapSource source(v.database.db(), SizeMeasure::Apparent);
    const MapTree tree = buildMapTree(source, "/r/", 1600, 1000);
    const std::int32_t part = tileOfPath(tree, "/r/big/part0.iso", MapTileKind::File);
    ASSERT_GE(part, 0);
    const TileRect& r = tree.tiles[part].rect;
    EXPECT_EQ(tree.tileAt((r.left + r.right) / 2, (r.top + r.bottom) / 2), part);
    EXPECT_EQ(tree.tileAt(-1, 5), -1);
    EXPECT_EQ(tree.tileAt(1600, 5), -1);
}

TEST(MapChanges, EachTileGetsItsSizeThenAndFoldersCountTheEntriesGoneSince) {
    MapFixture now;
    ScanDbFixture then;
    then.folder("/r/", 2'000'000);
    then.folder("/r/big/", 900'000);
    for (int i = 0; i < 3; ++i) then.file("/r/big/part" + std::to_string(i) + ".iso", 300'000);
    then.file("/r/big/old.iso", 77);  // gone since
    then.folder("/r/gone/", 5'000);   // gone since
    then.file("/r/notes.txt", 40'000);
    MapSource source(now.database.db(), SizeMeasure::Apparent);
    const MapTree tree = buildMapTree(source, "/r/", 1600, 1000);
    const MapChanges changes = readMapChanges(then.database.db(), tree, SizeMeasure::Apparent);

    const struct {
        const char* path;
        MapTileKind kind;
        std::optional<std::int64_t> before;
    } cases[] = {
        {"/r/big/", MapTileKind::Folder, 900'000},
        {"/r/big/part0.iso", MapTileKind::File, 300'000},
        {"/r/big/part3.iso", MapTileKind::File, std::nullopt},  // new
        {"/r/notes.txt", MapTileKind::File, 40'000},
        {"/r/picture.JPG", MapTileKind::File, std::nullopt},
        {"/r/many/", MapTileKind::Folder, std::nullopt},
        {"/r/", MapTileKind::Files, 40'000},  // the folder's own files then
    };
    for (const auto& c : cases) {
        const std::int32_t tile = tileOfPath(tree, c.path, c.kind);
        ASSERT_GE(tile, 0) << c.path;
        EXPECT_EQ(changes.before[tile], c.before) << c.path;
    }
    const std::int32_t big = tileOfPath(tree, "/r/big/", MapTileKind::Folder);
    EXPECT_EQ(changes.removedCount[big], 1);
    EXPECT_EQ(changes.removedSize[big], 77);
    EXPECT_EQ(changes.removedCount[0], 1);  // /r/gone/
    EXPECT_EQ(changes.removedSize[0], 5'000);

    const MapColours colours = changeColours(tree, changes);
    const std::int32_t newPart = tileOfPath(tree, "/r/big/part3.iso", MapTileKind::File);
    EXPECT_TRUE(colours.marked[newPart]);
    EXPECT_FALSE(colours.marked[tileOfPath(tree, "/r/big/part0.iso", MapTileKind::File)]);
    // 300,000 then, 250,000 now: a shrink, green.
    const std::uint32_t shrunk = colours.fill[tileOfPath(tree, "/r/big/part0.iso", MapTileKind::File)];
    EXPECT_GT((shrunk >> 8) & 0xff, ((shrunk >> 16) & 0xff) + 60);
    EXPECT_EQ(changes.before[0], 2'000'000);
}

TEST(MapTree, AChainOfFoldersAsDeepAsAPathCanGoNestsToItsEnd) {
    // 2,100 folders (a path of 4,200 bytes), each the only entry of the one
    // above, and a file at the end.
    ScanDbFixture v;
    constexpr int kDepth = 2100;
    std::string path = "/c/";
    v.folder(path, 10);
    v.database.db().begin();
    for (int i = 0; i < kDepth; ++i) {
        path += "d/";
        v.folder(path, 10);
    }
    v.file(path + "end.bin", 10);
    v.database.db().commit();
    MapSource source(v.database.db(), SizeMeasure::Apparent);
    const MapTree tree = buildMapTree(source, "/c/", 200, 100);
    ASSERT_EQ(tree.tiles.size(), std::size_t(kDepth) + 2);
    const MapTile& end = tree.tiles.back();
    EXPECT_EQ(end.kind, MapTileKind::File);
    EXPECT_EQ(end.depth, kDepth + 1);
    EXPECT_EQ(tree.path(std::int32_t(tree.tiles.size()) - 1), path + "end.bin");
}

TEST(MapTree, NoFolderGivesAnEmptyMap) {
    MapFixture v;
    MapSource source(v.database.db(), SizeMeasure::Apparent);
    EXPECT_TRUE(buildMapTree(source, "", 100, 100).tiles.empty());
}

}  // namespace
}  // namespace quarrion
