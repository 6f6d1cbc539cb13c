#pragma once
// What changed since a saved scan, tile by tile: each tile's size in the
// saved scan, matched by its exact path, and the entries the saved scan had
// directly in each opened folder that are gone now; and the colours that
// show it: growth red, shrink green, the stronger the larger the change
// against the largest one shown, new entries striped, and folders that lost
// entries framed by a dotted green line.

#include "display/map_paint.h"
#include "display/map_tree.h"
#include "store/database.h"
#include "store/size_measure.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quarrion {

struct MapChanges {
    // Parallel to MapTree::tiles: the size in the saved scan; nothing for an
    // entry it did not have (new).
    std::vector<std::optional<std::int64_t>> before;
    // Parallel to MapTree::tiles: for an opened folder, the bytes and number
    // of the entries directly in it that the saved scan had and it lacks now.
    std::vector<std::int64_t> removedSize, removedCount;

    std::int64_t change(std::size_t tile, std::int64_t now) const { return now - before[tile].value_or(0); }
};

inline constexpr std::uint32_t kGrowthColour = 0xd62728;
inline constexpr std::uint32_t kShrinkColour = 0x2ca02c;
inline constexpr std::uint32_t kUnchangedColour = 0xd4d4d4;

// Reads from saved (another scan of the same folder, sizes of measure) the
// entries directly in each opened folder of the tree (and in the shown
// folder's parent, for its own size). Raises DatabaseError.
MapChanges readMapChanges(Database& saved, const MapTree& tree, SizeMeasure measure);

// The tiles coloured by their change.
MapColours changeColours(const MapTree& tree, const MapChanges& changes);

// Draws the dotted frame of folders that lost entries onto pixels of the
// tree's size.
void markRemovedEntries(const MapTree& tree, const MapChanges& changes, std::vector<std::uint32_t>& pixels);

}  // namespace quarrion
