#pragma once
// One map as shown and exported: the tree laid out at a size, its colours
// (by type, or by change against a saved scan) and its pixels. The window's
// map thread and `quarrion map` both make it here.

#include "display/map_change.h"
#include "display/map_paint.h"
#include "display/map_source.h"
#include "display/map_tree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarrion {

// A saved scan to colour the map by change against.
struct MapComparison {
    Database* saved = nullptr;                // must outlive the call
    SizeMeasure measure = SizeMeasure::Apparent;  // the saved scan's sizes to compare
};

struct MapPicture {
    MapTree tree;
    MapColours colours;
    std::optional<MapChanges> changes;  // present when coloured by change
    std::vector<std::uint32_t> pixels;  // tree.width x tree.height, 0xAARRGGBB
    std::int64_t rowsRead = 0;          // of the scan database, for this picture (MapSource::rowsRead)
};

// Builds, colours and paints the map of folderKey at width x height.
// Raises DatabaseError.
MapPicture makeMapPicture(MapSource& source, const std::string& folderKey, int width, int height,
                          const std::optional<MapComparison>& comparison = std::nullopt);

}  // namespace quarrion
