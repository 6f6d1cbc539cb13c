/*
 * Compares a laid-out map with a saved scan and turns the difference into colours and frame marks.
 * readMapChanges walks the opened folder tiles, reads the saved entries of each folder and matches
 * them to tiles by path. changeColours scales every change against the largest one, and
 * markRemovedEntries draws over pixels that are already painted. The steps share MapChanges, whose
 * arrays hold one element per tile, so it is valid only with the tree it was read for.
 */
#include "display/map_change.h"

#include "platform/path_parts.h"
#include "store/scan_comparison.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

namespace quarrion {

namespace {

// Mixes each eight-bit channel on its own. share must lie between 0 and 1, or a channel could
// leave 0 to 255 and spill into its neighbour; at 0.5 a channel going from 212 to 39 becomes 126.
std::uint32_t blend(std::uint32_t from, std::uint32_t to, double share) {
    const auto channel = [&](int shift) {
        const double a = (from >> shift) & 0xff, b = (to >> shift) & 0xff;
        return static_cast<std::uint32_t>(std::lround(a + (b - a) * share)) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

}  // namespace

MapChanges readMapChanges(Database& saved, const MapTree& tree, SizeMeasure measure) {
    MapChanges changes;
    const std::size_t count = tree.tiles.size();
    changes.before.assign(count, std::nullopt);
    changes.removedSize.assign(count, 0);
    changes.removedCount.assign(count, 0);
    if (count == 0) return changes;

    // The shown folder's own size then, from its parent's entries (a drive
    // root, which has no row, from the sum of its entries).
    const std::string parent(PathView(tree.folderKey).parentFolder());
    // Stays false when there is no parent or the parent lists no such entry; the loop below then
    // uses the sum of the folder's saved entries, if it has some.
    bool foundRoot = false;
    if (!parent.empty())
        for (const ScanEntry& e : entriesDirectlyIn(saved, parent, measure))
            if (e.path == tree.folderKey) {
                changes.before[0] = e.size;
                foundRoot = true;
            }

    for (std::size_t i = 0; i < count; ++i) {
        const MapTile& tile = tree.tiles[i];
        if (!tile.opened || tile.kind != MapTileKind::Folder) continue;
        const std::string folderPath = tree.path(static_cast<std::int32_t>(i));
        std::unordered_map<std::string, std::int64_t> then;
        std::int64_t filesThen = 0, sumThen = 0;
        bool anyFiles = false;
        for (const ScanEntry& e : entriesDirectlyIn(saved, folderPath, measure)) {
            then.emplace(e.path, e.size);
            sumThen += e.size;
            if (!e.isFolder) {
                filesThen += e.size;
                anyFiles = true;
            }
        }
        if (i == 0 && !foundRoot && !then.empty()) changes.before[0] = sumThen;
        std::unordered_set<std::string> present;
        // The tile's entries, and the files inside its own Files tile.
        const auto match = [&](std::int32_t c) {
            const std::string path = tree.path(c);
            present.insert(path);
            const auto at = then.find(path);
            if (at != then.end()) changes.before[c] = at->second;
        };
        for (std::int32_t c = tile.firstChild; c < tile.firstChild + tile.childCount; ++c) {
            const MapTile& child = tree.tiles[c];
            if (child.kind != MapTileKind::Files) {
                match(c);
                continue;
            }
            // A Files tile has no path of its own, so it is compared with the sum of the files the
            // folder held then. Without such files it keeps no value and counts as new.
            if (anyFiles) changes.before[c] = filesThen;
            for (std::int32_t f = child.firstChild; f >= 0 && f < child.firstChild + child.childCount; ++f) match(f);
        }
        // Entries missing now; files not shown one by one are not counted
        // missing (their tile stands for them).
        bool filesShown = true;
        for (std::int32_t c = tile.firstChild; c < tile.firstChild + tile.childCount; ++c)
            if (tree.tiles[c].kind == MapTileKind::Files && !tree.tiles[c].opened) filesShown = false;
        for (const auto& [path, size] : then) {
            if (present.count(path) || size <= 0) continue;
            if (!filesShown && path.back() != '/') continue;
            changes.removedSize[i] += size;
            ++changes.removedCount[i];
        }
    }
    return changes;
}

MapColours changeColours(const MapTree& tree, const MapChanges& changes) {
    MapColours colours;
    colours.fill.assign(tree.tiles.size(), kUnchangedColour);
    colours.marked.assign(tree.tiles.size(), 0);
    // Only tiles without children set the scale, because opened ones are covered by their entries.
    // An opened tile can exceed it, hence the cap on the strength below.
    std::int64_t largest = 0;
    for (std::size_t i = 0; i < tree.tiles.size(); ++i)
        if (tree.tiles[i].childCount == 0) largest = std::max<std::int64_t>(largest, std::llabs(changes.change(i, tree.tiles[i].size)));
    for (std::size_t i = 0; i < tree.tiles.size(); ++i) {
        const std::int64_t change = changes.change(i, tree.tiles[i].size);
        if (!changes.before[i]) colours.marked[i] = i != 0;
        // An unchanged tile keeps the neutral colour, and a largest change of 0 would divide by
        // zero.
        if (change == 0 || largest == 0) continue;
        // The square root keeps small changes visible beside a huge one.
        const double strength = 0.25 + 0.75 * std::sqrt(double(std::llabs(change)) / double(largest));
        // With a largest change of 100, a change of 25 gives 0.25 + 0.75 * 0.5 = 0.625 of the way
        // to the full colour.
        colours.fill[i] = blend(kUnchangedColour, change > 0 ? kGrowthColour : kShrinkColour, std::min(1.0, strength));
    }
    return colours;
}

void markRemovedEntries(const MapTree& tree, const MapChanges& changes, std::vector<std::uint32_t>& pixels) {
    const int width = tree.width, height = tree.height;
    if (pixels.size() < std::size_t(std::max(0, width)) * std::max(0, height)) return;
    for (std::size_t i = 0; i < tree.tiles.size(); ++i) {
        if (changes.removedCount[i] == 0) continue;
        const PixelRect p = pixelRect(tree.tiles[i].rect);
        const auto dot = [&](int x, int y) {
            // Dashes of three pixels: x + y from 0 to 2 is drawn, 3 to 5 is not. The bounds are
            // tested first, so tiles reaching past the picture write nothing outside it.
            if (x >= 0 && y >= 0 && x < width && y < height && ((x + y) / 3) % 2 == 0)
                pixels[std::size_t(y) * width + x] = 0xff000000u | kShrinkColour;
        };
        for (int x = p.left; x < p.right; ++x) {
            dot(x, p.top);
            dot(x, p.bottom - 1);
        }
        for (int y = p.top; y < p.bottom; ++y) {
            dot(p.left, y);
            dot(p.right - 1, y);
        }
    }
}

}  // namespace quarrion
