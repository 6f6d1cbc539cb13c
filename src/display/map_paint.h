#pragma once
// The map's picture: every tile that holds no others drawn as a cushion
// (van Wijk and van de Wetering, 1999): each level of nesting adds a ridge
// along both axes, whose light falls from the top left, so that nested
// tiles read as bumps within bumps. Opened folders of the top levels keep a
// dark frame of one pixel round their entries. Pixels are 0xAARRGGBB values,
// row by row.

#include "display/map_tree.h"

#include <cstdint>
#include <vector>

namespace quarrion {

// The colour of each tile (parallel to MapTree::tiles), with the tiles to
// mark by stripes (new entries of a comparison).
struct MapColours {
    std::vector<std::uint32_t> fill;  // 0xRRGGBB
    std::vector<std::uint8_t> marked;
};

inline constexpr std::uint32_t kMapFrameColour = 0x303030;
inline constexpr std::uint32_t kRestOfTypesColour = 0xa0a0a0;     // extensions beyond the coloured groups
inline constexpr std::uint32_t kUnopenedFolderColour = 0xc8b88c;  // a folder drawn as one tile
inline constexpr std::uint32_t kUnopenedFilesColour = 0xa8b6c8;   // a folder's files drawn as one tile

// The colour of the extension group at this index (0 = the largest) among
// the kColouredExtensionGroups coloured ones.
std::uint32_t extensionGroupColour(std::size_t group);

// Tiles coloured by type: a file by its extension group (the rest grey),
// a folder or files tile that was not opened in its own neutral colour.
MapColours typeColours(const MapTree& tree);

// Paints the tree at its own width and height.
std::vector<std::uint32_t> paintMap(const MapTree& tree, const MapColours& colours);

}  // namespace quarrion
