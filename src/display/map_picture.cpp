/*
 * Makes a finished map by running the steps in the order they depend on: tree, changes if a saved
 * scan is given, colours, pixels, and last the frames of removed entries, which painting would
 * otherwise cover.
 */
#include "display/map_picture.h"

namespace quarrion {

MapPicture makeMapPicture(MapSource& source, const std::string& folderKey, int width, int height,
                          const std::optional<MapComparison>& comparison) {
    MapPicture picture;
    const std::int64_t readBefore = source.rowsRead();
    picture.tree = buildMapTree(source, folderKey, width, height);
    if (comparison && comparison->saved) {
        picture.changes = readMapChanges(*comparison->saved, picture.tree, comparison->measure);
        picture.colours = changeColours(picture.tree, *picture.changes);
    } else {
        picture.colours = typeColours(picture.tree);
    }
    // The source's counter runs on across maps, so the difference is this picture's share.
    picture.rowsRead = source.rowsRead() - readBefore;
    picture.pixels = paintMap(picture.tree, picture.colours);
    if (picture.changes) markRemovedEntries(picture.tree, *picture.changes, picture.pixels);
    return picture;
}

}  // namespace quarrion
