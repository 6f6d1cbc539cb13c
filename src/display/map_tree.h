#pragma once
// The map of a folder: a squarified treemap of its entries nested down to
// files, built as deep as its pixels can show and no deeper.
//
// Level of detail: a folder (or a folder's own files, drawn as one tile
// beside its subfolders) is opened, its entries read and laid out inside
// its tile, only when the tile is at least kMinOpenedSide pixels on both
// sides and holds at least kPixelsPerEntry pixels for each entry it would
// show; otherwise it is drawn as one tile from its stored size, and no row
// below it is read. The work of a map is so bounded by its pixels, not by
// the size of the tree.

#include "display/map_source.h"
#include "display/treemap_layout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarrion {

inline constexpr double kMinOpenedSide = 6;
inline constexpr double kPixelsPerEntry = 16;
// Folders this deep (the shown folder is 0) and less get a frame of one
// pixel round their entries: the outlines of the top levels.
inline constexpr int kOutlinedDepth = 2;
// The extension groups coloured by a palette of their own; the rest share one grey.
inline constexpr std::size_t kColouredExtensionGroups = 10;

enum class MapTileKind : std::uint8_t {
    Folder,
    File,
    Files,  // a folder's own files beside its subfolders, as one tile or holding them
};

struct MapTile {
    std::string name;        // a file's or folder's own name (a folder's without "/"); empty for Files
    std::int64_t size = 0;   // bytes of the shown measure
    TileRect rect;           // in the picture's pixels
    std::int32_t parent = -1;
    std::int32_t firstChild = -1;  // the children lie together, parents before them
    std::int32_t childCount = 0;
    std::int32_t depth = 0;
    MapTileKind kind = MapTileKind::Folder;
    bool opened = false;     // its entries were read and lie inside it
    std::int16_t extensionGroup = -1;  // files: index into MapTree::extensionGroups; -1: the rest
    std::int64_t fileCount = 0;        // Files: the files it stands for, when counted
};

struct MapTree {
    std::string folderKey;  // the shown folder, ending in "/"
    int width = 0, height = 0;
    // tiles[0] is the shown folder, covering the picture; every tile comes
    // after its parent, and a parent's children follow one another, largest first.
    std::vector<MapTile> tiles;
    // The extension keys of the coloured groups, largest first, with one shown spelling each.
    std::vector<GroupTotal> extensionGroups;

    // The tile's complete path: a folder's ends in "/"; a Files tile has its
    // folder's path.
    std::string path(std::int32_t index) const;
    // The deepest tile holding the point; -1 outside the picture.
    std::int32_t tileAt(double x, double y) const;
    // What the tile shows as its label: its name, "N files" for a Files tile
    // ("files" when not counted).
    std::string label(std::int32_t index) const;
};

// Builds the map of folderKey at width x height pixels from source, which
// keeps what it reads for the next build. An empty key gives an empty map.
// Raises DatabaseError.
MapTree buildMapTree(MapSource& source, const std::string& folderKey, int width, int height);

}  // namespace quarrion
