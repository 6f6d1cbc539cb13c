// `quarrion map` over real scans of a real tree: the SVG parses, holds one
// titled rect per tile nested as the folders are, and its tiles add up to
// their folders; the PNG has the size asked for; --compare colours the tiles
// by their change; and every refusal is one line with its exit status.

#include "cli/command_line.h"
#include "command_line_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <zlib.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace quarrion {
namespace {

using test::TempDir;

// Scans real files into databases, has map draw them, and judges the result from outside: SVG is
// parsed with pugixml, PNG image data is inflated with zlib, and refusals are checked by message
// and status. write() fills the tree and scan() records it as it stands at that moment, so files
// have to be written before the scan that should hold them. collectTiles() walks the nested groups
// of an SVG, reads each with tileOf() and gathers them by path for the tests to look up.
class MapCommand : public test::CommandLineTest {
protected:
    // Each name gives a database of its own in work, so a test can keep an older state of the tree
    // beside a newer one.
    std::string scan(const std::string& name) {
        const std::string db = work / name;
        const auto result = quarrion({"scan", tree.path(), "--db", db, "--no-owners"});
        EXPECT_EQ(result.status, kExitOk) << result.err;
        return db;
    }
    // The titles in the picture hold the path with symbolic links resolved, which can differ from
    // the name of the temporary folder. realpath leaves no slash at the end, so it is added back
    // to match a folder's path.
    std::string treePath() {
        char resolved[PATH_MAX];
        return std::string(realpath(tree.path().c_str(), resolved)) + "/";
    }
    // Writing to an existing path replaces the file, which is how a test makes it grow or shrink
    // between two scans.
    void write(const std::string& relative, std::size_t size) {
        std::filesystem::create_directories(std::filesystem::path(tree / relative).parent_path());
        test::writeFile(tree / relative, std::string(size, 'x'));
    }
    TempDir tree, work;
};

// The kind is the class of the rect, such as "folder", "files", "file" or "file marked". The size
// comes from the title, not from the drawn area.
struct SvgTile {
    std::string path, kind, fill;
    std::int64_t size = 0;
};

SvgTile tileOf(const pugi::xml_node& group) {
    const pugi::xml_node rect = group.child("rect");
    const std::string title = rect.child_value("title");
    // A title is the path, a newline and the size, as in "/t/top.bin", then "20000 bytes". Without
    // a newline the size text is empty: the check below fails and stoll throws, which ends the
    // test.
    const std::size_t lineEnd = title.find('\n');
    SvgTile tile;
    tile.path = title.substr(0, lineEnd);
    const std::string sizeText = lineEnd == std::string::npos ? "" : title.substr(lineEnd + 1);
    EXPECT_TRUE(sizeText.size() > 6 && sizeText.substr(sizeText.size() - 6) == " bytes") << title;
    // stoll stops at the space after the digits, so " bytes" need not be cut off first.
    tile.size = std::stoll(sizeText);
    tile.kind = rect.attribute("class").value();
    tile.fill = rect.attribute("fill").value();
    return tile;
}

// Every tile of the picture by path and kind; checks on the way that each
// group holds one rect and that an opened tile's entries add up to it.
void collectTiles(const pugi::xml_node& group, std::multimap<std::string, SvgTile>& tiles) {
    const SvgTile tile = tileOf(group);
    // A multimap is needed because a folder and the tile that holds its own files have the same
    // path and differ only in kind.
    tiles.emplace(tile.path, tile);
    EXPECT_EQ(std::distance(group.children("rect").begin(), group.children("rect").end()), 1) << tile.path;
    std::int64_t sum = 0;
    bool opened = false;
    // Only the groups directly inside are summed, as each of them already includes what is nested
    // in it. The recursive call makes the same check one level down.
    for (const pugi::xml_node& child : group.children("g")) {
        opened = true;
        sum += tileOf(child).size;
        collectTiles(child, tiles);
    }
    // A group without inner groups is a file or a folder drawn whole; it has no entries to add up,
    // so a sum of 0 is no error there.
    if (opened) {
        EXPECT_EQ(sum, tile.size) << tile.path;
    }
}

TEST_F(MapCommand, TheSvgHoldsOneTitledRectPerTileNestedAsTheFoldersAndAddingUpToThem) {
    write("videos/holiday.mkv", 400000);
    write("videos/talk.mp4", 100000);
    // The characters &, < and > have to be escaped in XML. The parser turns them back, so the path
    // can be looked up below as it is written here.
    write("docs/a & b <notes>.txt", 30000);
    write("docs/deep/er/report.pdf", 50000);
    write("top.bin", 20000);
    const std::string db = scan("scan.db");
    const std::string out = work / "map.svg";
    const auto result = quarrion({"map", "--db", db, "--size", "800x500", "-o", out});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.err, "");

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(out.c_str())) << test::readFile(out).substr(0, 300);
    const pugi::xml_node svg = doc.child("svg");
    EXPECT_STREQ(svg.attribute("width").value(), "800");
    EXPECT_STREQ(svg.attribute("height").value(), "500");
    std::multimap<std::string, SvgTile> tiles;
    collectTiles(svg.child("g"), tiles);
    const std::string root = treePath();
    // Finds a tile by path and kind together, or gives nullptr. The pointer leads into tiles,
    // which is not changed after this.
    const auto tile = [&](const std::string& path, const std::string& kind) -> const SvgTile* {
        for (auto [it, end] = tiles.equal_range(path); it != end; ++it)
            if (it->second.kind == kind) return &it->second;
        return nullptr;
    };
    ASSERT_NE(tile(root, "folder"), nullptr);
    EXPECT_EQ(tile(root, "folder")->size, 600000);
    ASSERT_NE(tile(root + "videos/holiday.mkv", "file"), nullptr);
    EXPECT_EQ(tile(root + "videos/holiday.mkv", "file")->size, 400000);
    EXPECT_NE(tile(root + "docs/a & b <notes>.txt", "file"), nullptr);
    EXPECT_NE(tile(root + "docs/deep/er/report.pdf", "file"), nullptr);
    // The shown folder's own file beside its subfolders: a files tile holding it.
    ASSERT_NE(tile(root, "files"), nullptr);
    EXPECT_EQ(tile(root, "files")->size, 20000);
    EXPECT_NE(tile(root + "top.bin", "file"), nullptr);
}

TEST_F(MapCommand, ThePngHasTheSizeAskedForAndAllItsRows) {
    write("a/one.dat", 5000);
    write("b/two.dat", 3000);
    const std::string db = scan("scan.db");
    // The ending in capitals also checks that the format is chosen without regard to case.
    const std::string out = work / "map.PNG";
    const auto result = quarrion({"map", "--db", db, "--size", "320x200", "-o", out});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    const std::string png = test::readFile(out);
    // The signature takes 8 bytes and the IHDR chunk 25: length, type, 13 bytes of data and a
    // checksum. With more than 33 bytes the fixed positions read below are inside the file.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // The cast to uint8_t comes first because a char of 0x80 or above may be negative and would
    // spread its sign over the higher bytes.
    const auto bigEndian = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
    };
    // The width follows the signature, the chunk's length and its type, 8 + 4 + 4 = 16 bytes in,
    // and the height is 4 bytes later.
    EXPECT_EQ(bigEndian(16), 320u);
    EXPECT_EQ(bigEndian(20), 200u);
    // The image data inflates to a filter byte and three bytes a pixel per row.
    const std::size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // A chunk's length stands in the four bytes before its type. Only this first IDAT chunk is
    // inflated, so the image data has to be complete in it.
    const std::uint32_t length = bigEndian(idat - 4);
    // The rows need (320 * 3 + 1) * 200 = 192,200 bytes. The spare byte lets an image that is one
    // byte too long show up in rawSize, which goes in as the room available and comes back as the
    // bytes written.
    std::string raw((320 * 3 + 1) * 200 + 1, '\0');
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                         reinterpret_cast<const Bytef*>(png.data() + idat + 4), length),
              Z_OK);
    EXPECT_EQ(rawSize, (320u * 3 + 1) * 200);
}

TEST_F(MapCommand, ADashWritesTheSvgToStandardOutput) {
    write("f.txt", 10);
    const std::string db = scan("scan.db");
    const auto result = quarrion({"map", "--db", db, "-o", "-"});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(result.out.c_str()));
    EXPECT_TRUE(doc.child("svg").child("g"));
}

TEST_F(MapCommand, CompareColoursTilesByTheirChangeAndStripesNewOnes) {
    write("grows/log.txt", 10000);
    write("shrinks/cache.bin", 80000);
    write("same/keep.dat", 30000);
    write("same/gone.dat", 5000);
    // The old state has to be recorded before the files change below, since both scans read the
    // same tree.
    const std::string oldDb = scan("old.db");
    write("grows/log.txt", 60000);
    write("shrinks/cache.bin", 20000);
    write("same/new.dat", 15000);
    std::filesystem::remove(tree / "same/gone.dat");
    const std::string newDb = scan("new.db");

    const std::string out = work / "change.svg";
    const auto result = quarrion({"map", "--db", newDb, "--compare", oldDb, "-o", out});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(out.c_str()));
    std::multimap<std::string, SvgTile> tiles;
    collectTiles(doc.child("svg").child("g"), tiles);
    // A missing tile is reported by name and gives an empty SvgTile, so the end iterator is never
    // dereferenced. A file's path has a single tile, so a search by path alone is enough.
    const auto fileTile = [&](const std::string& relative) {
        const auto it = tiles.find(treePath() + relative);
        EXPECT_NE(it, tiles.end()) << relative;
        return it == tiles.end() ? SvgTile{} : it->second;
    };
    // Skips the "#" and splits the hex number into red, green and blue: "#c83214" gives 200, 50
    // and 20.
    const auto rgb = [](const std::string& fill) {
        const unsigned long value = std::stoul(fill.substr(1), nullptr, 16);
        return std::array<int, 3>{int(value >> 16 & 0xff), int(value >> 8 & 0xff), int(value & 0xff)};
    };
    const auto grown = rgb(fileTile("grows/log.txt").fill);
    EXPECT_GT(grown[0], grown[1] + 60) << "growth is red";
    const auto shrunk = rgb(fileTile("shrinks/cache.bin").fill);
    EXPECT_GT(shrunk[1], shrunk[0] + 60) << "shrink is green";
    const auto kept = rgb(fileTile("same/keep.dat").fill);
    EXPECT_TRUE(kept[0] == kept[1] && kept[1] == kept[2]) << "no change is grey";
    EXPECT_EQ(fileTile("same/new.dat").kind, "file marked");
    EXPECT_EQ(fileTile("grows/log.txt").kind, "file");
    // The larger growth is the stronger red.
    const auto newFile = rgb(fileTile("same/new.dat").fill);
    // log.txt grew by 50,000 bytes and new.dat by 15,000 from nothing, so the strength has to
    // follow the bytes gained, not the growth in proportion to the old size.
    EXPECT_GT(grown[0] - grown[1], newFile[0] - newFile[1]);
}

TEST_F(MapCommand, RefusalsAreOneLineWithTheirExitStatus) {
    write("f.txt", 10);
    const std::string db = scan("scan.db");
    const std::string out = work / "x.svg";
    // A folder with a valid picture name gets past the check of the ending, so the last case fails
    // only when the file is to be written.
    test::makeDir(work / "pictures.svg");
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"map", "-o", out}, kExitUsage, "quarrion: map needs --db FILE"},
        {{"map", "--db", db}, kExitUsage, "quarrion: map needs -o OUT.png, -o OUT.svg or -o -"},
        {{"map", "--db", db, "-o", work / "x.gif"}, kExitUsage,
         "its name must end in .png or .svg"},
        {{"map", "--db", db, "--size", "10x10", "-o", out}, kExitUsage,
         "quarrion: --size needs WxH, each from 16 to 8192 pixels, not 10x10"},
        {{"map", "--db", db, "--size", "800by600", "-o", out}, kExitUsage, "not 800by600"},
        {{"map", "--db", db, "--folder", "rel/dir", "-o", out}, kExitUsage,
         "quarrion: --folder needs an absolute path, not rel/dir"},
        {{"map", "--db", db, "--folder", "/no/such/folder", "-o", out}, kExitFailure, "holds no such folder"},
        {{"map", "--db", work / "missing.db", "-o", out}, kExitFailure, "missing.db"},
        {{"map", "--db", db, "-o", db + ".svg", "--compare", work / "missing.db"}, kExitFailure,
         "cannot compare with"},
        {{"map", "--db", db, "-o", work / "pictures.svg"}, kExitFailure, "Is a directory"},
    };
    for (const auto& c : cases) {
        const auto result = quarrion(c.args);
        EXPECT_EQ(result.status, c.status) << c.message;
        // The messages are searched for as parts, because some of the full lines hold temporary
        // paths or the system's own wording.
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // None of the cases may create the output, so the file must still be absent after each of
        // them.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.message;
    }
}

}  // namespace
}  // namespace quarrion
