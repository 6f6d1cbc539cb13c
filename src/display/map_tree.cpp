/*
 * Builds the tree of tiles a map is drawn from and answers questions about it. buildMapTree reads
 * the extension groups, places the shown folder as tile 0 and lets TreeBuilder open tiles level by
 * level, as far as their area has room for entries. A tile's children are appended together, so
 * they form one run of indexes behind their parent. path, tileAt and label rely on that layout, as
 * do the code that paints the tiles and the code that compares them.
 */
#include "display/map_tree.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>

namespace quarrion {

std::string MapTree::path(std::int32_t index) const {
    std::vector<std::int32_t> chain;
    // Climbs to the root but leaves it out, since folderKey already stands for it.
    for (std::int32_t i = index; i > 0; i = tiles[i].parent) chain.push_back(i);
    std::string text = folderKey;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const MapTile& tile = tiles[*it];
        // A Files tile is no level of the path: it yields its folder's path, and a file inside it
        // follows the folder directly.
        if (tile.kind == MapTileKind::Files) continue;
        text += tile.name;
        if (tile.kind == MapTileKind::Folder) text += '/';
    }
    return text;
}

// Descends from the root to the deepest tile holding the point, or returns -1 outside the map.
// Right and bottom edges are exclusive, so neighbours never both claim a point. On an opened
// folder's frame no child matches and the folder itself is the answer.
std::int32_t MapTree::tileAt(double x, double y) const {
    const auto holds = [x, y](const TileRect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
    if (tiles.empty() || !holds(tiles[0].rect)) return -1;
    std::int32_t at = 0;
    for (bool deeper = true; deeper;) {
        deeper = false;
        const MapTile& tile = tiles[at];
        for (std::int32_t c = tile.firstChild; c >= 0 && c < tile.firstChild + tile.childCount; ++c)
            if (holds(tiles[c].rect)) {
                at = c;
                deeper = true;
                break;
            }
    }
    return at;
}

std::string MapTree::label(std::int32_t index) const {
    const MapTile& tile = tiles[index];
    if (tile.kind != MapTileKind::Files) return tile.name;
    // A count of 0 means that the files were too many to be counted within the limit, not that
    // there are none.
    if (tile.fileCount == 0) return "files";
    return std::to_string(tile.fileCount) + (tile.fileCount == 1 ? " file" : " files");
}

namespace {

// Fills a tree whose root tile and extension groups are already set; the constructor copies the
// group keys into a lookup table, so groups added later would not be seen.
class TreeBuilder {
public:
    TreeBuilder(MapSource& source, MapTree& tree) : source_(source), tree_(tree) {
        for (std::size_t i = 0; i < tree.extensionGroups.size(); ++i)
            groupOfExtension_.emplace(tree.extensionGroups[i].groupKey, static_cast<std::int16_t>(i));
    }

    // Opens tiles breadth first, so that no nesting depth costs stack; each
    // waits with the path of the folder whose rows it shows, so that no path
    // is built again from the top.
    void build() {
        std::deque<std::pair<std::int32_t, std::string>> waiting;
        waiting.emplace_back(0, tree_.folderKey);
        while (!waiting.empty()) {
            const auto [index, key] = std::move(waiting.front());
            waiting.pop_front();
            open(index, key);
            // Taken after open(), which may have grown the vector and moved its tiles.
            const MapTile& tile = tree_.tiles[index];
            for (std::int32_t c = tile.firstChild; c >= 0 && c < tile.firstChild + tile.childCount; ++c) {
                const MapTile& child = tree_.tiles[c];
                if (child.kind == MapTileKind::Folder) waiting.emplace_back(c, key + child.name + '/');
                // A Files tile shows rows of the same folder, so it waits with the unchanged key.
                // Single files are not queued, as they have nothing to open.
                if (child.kind == MapTileKind::Files) waiting.emplace_back(c, key);
            }
        }
    }

private:
    // The room inside a tile for its entries: a frame of one pixel for the
    // outlined top levels, when the tile is big enough to keep room inside.
    static TileRect inside(const MapTile& tile) {
        TileRect room = tile.rect;
        if (tile.depth >= 1 && tile.depth <= kOutlinedDepth && room.width() >= 3 * kMinOpenedSide &&
            room.height() >= 3 * kMinOpenedSide) {
            room.left += 1;
            room.top += 1;
            room.right -= 1;
            room.bottom -= 1;
        }
        return room;
    }

    static std::int64_t entriesRoomFor(const TileRect& room) {
        // A room too narrow on either side gives -1, which open() treats like a limit of 0: the
        // tile stays closed.
        if (room.width() < kMinOpenedSide || room.height() < kMinOpenedSide) return -1;
        return static_cast<std::int64_t>(std::floor(room.area() / kPixelsPerEntry));
    }

    // key: the folder whose rows the tile shows (a Files tile's folder).
    void open(std::int32_t index, const std::string& key) {
        const MapTile tile = tree_.tiles[index];
        const TileRect room = inside(tile);
        const std::int64_t limit = entriesRoomFor(room);
        if (limit < 1) return;
        std::vector<MapTile> children;
        if (tile.kind == MapTileKind::Files) {
            // The count is checked first because files() reads without a limit.
            if (!source_.fileCount(key, limit)) return;
            addFiles(key, tile.depth + 1, children);
        } else {
            const std::vector<MapEntry>* folders = source_.subfolders(key, limit);
            if (!folders) return;
            std::int64_t foldersSize = 0;
            for (const MapEntry& f : *folders) {
                if (f.size <= 0) continue;
                foldersSize += f.size;
                children.push_back(child(f.name, f.size, MapTileKind::Folder, tile.depth + 1));
            }
            // Tests the folders read, not the tiles made: a folder whose subfolders are all of
            // size 0 still gets a Files tile.
            if (folders->empty()) {
                // Files alone lie directly in the folder's tile.
                if (!source_.fileCount(key, limit)) return;
                addFiles(key, tile.depth + 1, children);
            } else {
                // Beside subfolders the files are one tile of what the
                // folder's size leaves, opened in its turn.
                const std::int64_t ownFiles = std::max<std::int64_t>(0, tile.size - foldersSize);
                if (ownFiles > 0) {
                    MapTile files = child({}, ownFiles, MapTileKind::Files, tile.depth + 1);
                    files.fileCount = source_.fileCount(key, limit).value_or(0);
                    children.push_back(std::move(files));
                }
            }
        }
        if (children.empty()) return;
        // The order must be final before the sizes are listed, because rectangles are handed back
        // to the children by index. Equal sizes keep the order they were read in.
        std::stable_sort(children.begin(), children.end(),
                         [](const MapTile& a, const MapTile& b) { return a.size > b.size; });
        std::vector<double> sizes;
        sizes.reserve(children.size());
        for (const MapTile& c : children) sizes.push_back(static_cast<double>(c.size));
        const std::vector<TileRect> rects = squarify(sizes, room);
        // All fields are set before the loop, since push_back may move the vector and leave this
        // reference dangling.
        MapTile& parent = tree_.tiles[index];
        parent.opened = true;
        parent.firstChild = static_cast<std::int32_t>(tree_.tiles.size());
        parent.childCount = static_cast<std::int32_t>(children.size());
        for (std::size_t i = 0; i < children.size(); ++i) {
            children[i].rect = rects[i];
            children[i].parent = index;
            tree_.tiles.push_back(std::move(children[i]));
        }
    }

    void addFiles(const std::string& key, int depth, std::vector<MapTile>& children) {
        for (const MapEntry& f : source_.files(key)) {
            if (f.size <= 0) continue;
            MapTile file = child(f.name, f.size, MapTileKind::File, depth);
            // An extension outside the coloured groups leaves the tile's group at its default.
            const auto group = groupOfExtension_.find(f.extensionKey);
            if (group != groupOfExtension_.end()) file.extensionGroup = group->second;
            children.push_back(std::move(file));
        }
    }

    static MapTile child(std::string name, std::int64_t size, MapTileKind kind, int depth) {
        MapTile tile;
        tile.name = std::move(name);
        tile.size = size;
        tile.kind = kind;
        tile.depth = depth;
        return tile;
    }

    MapSource& source_;
    MapTree& tree_;
    std::unordered_map<std::string, std::int16_t> groupOfExtension_;
};

}  // namespace

MapTree buildMapTree(MapSource& source, const std::string& folderKey, int width, int height) {
    MapTree tree;
    tree.folderKey = folderKey;
    tree.width = std::max(0, width);
    tree.height = std::max(0, height);
    // Without a folder the tree has no tiles at all, a case that painting and tileAt handle.
    if (folderKey.empty()) return tree;
    // Must come before TreeBuilder is constructed, which reads the groups once.
    tree.extensionGroups = source.largestExtensionGroups(folderKey, kColouredExtensionGroups);
    MapTile root;
    root.name = std::string(folderKey);
    root.size = source.folderSize(folderKey);
    root.rect = TileRect{0, 0, double(tree.width), double(tree.height)};
    root.kind = MapTileKind::Folder;
    tree.tiles.push_back(std::move(root));
    TreeBuilder(source, tree).build();
    return tree;
}

}  // namespace quarrion
