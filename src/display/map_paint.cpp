/*
 * Turns a laid-out tree and one colour per tile into shaded pixels. typeColours supplies the
 * colours for a map by type; paintMap accepts those or any other MapColours. Painting makes one
 * pass over the tiles, in which each tile takes its parent's surface, adds its own ridges and, if
 * it has no children, is shaded pixel by pixel. This needs every parent to stand before its
 * children in the tree's tile list.
 */
#include "display/map_paint.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quarrion {

namespace {

constexpr std::array<std::uint32_t, kColouredExtensionGroups> kGroupPalette = {
    0x4e79a7, 0xf28e2b, 0xe15759, 0x76b7b2, 0x59a14f, 0xedc948, 0xb07aa1, 0xff9da7, 0x9c755f, 0x6b9ac4,
};

// The cushion of a tile: its surface z = a*x*x + b*x + c*y*y + d*y.
struct Cushion {
    double a = 0, b = 0, c = 0, d = 0;
};

// The ridge of height h over [low, high] on one axis, added to the
// surface's coefficients of that axis.
void addRidge(double low, double high, double h, double& square, double& linear) {
    // A tile without extent on this axis adds no ridge, which also avoids dividing by zero.
    if (high - low <= 0) return;
    // The ridge's slope falls evenly from 4h at low to -4h at high, whatever the width. For 0 to
    // 10 with h = 0.5, square changes by -0.2 and linear by 2, so the slope is 2 at 0, 0 at 5 and
    // -2 at 10.
    square -= 4 * h / (high - low);
    linear += 4 * h * (high + low) / (high - low);
}

constexpr double kRidgeHeight = 0.5;
constexpr double kRidgeFalloff = 0.75;  // each level's ridge height over its parent's
constexpr double kAmbient = 0.16;
constexpr double kDiffuse = 0.84;

}  // namespace

// An index past the palette wraps round to its start.
std::uint32_t extensionGroupColour(std::size_t group) { return kGroupPalette[group % kGroupPalette.size()]; }

MapColours typeColours(const MapTree& tree) {
    MapColours colours;
    colours.fill.resize(tree.tiles.size(), kRestOfTypesColour);
    colours.marked.resize(tree.tiles.size(), 0);
    for (std::size_t i = 0; i < tree.tiles.size(); ++i) {
        const MapTile& tile = tree.tiles[i];
        if (tile.kind == MapTileKind::Folder)
            colours.fill[i] = kUnopenedFolderColour;
        else if (tile.kind == MapTileKind::Files)
            colours.fill[i] = kUnopenedFilesColour;
        else if (tile.extensionGroup >= 0)
            colours.fill[i] = extensionGroupColour(static_cast<std::size_t>(tile.extensionGroup));
    }
    return colours;
}

std::vector<std::uint32_t> paintMap(const MapTree& tree, const MapColours& colours) {
    const int width = tree.width, height = tree.height;
    std::vector<std::uint32_t> pixels(std::size_t(std::max(0, width)) * std::max(0, height),
                                      0xff000000u | kMapFrameColour);
    if (tree.tiles.empty()) return pixels;
    // The light from the top left and a little in front.
    const double lightLength = std::sqrt(1.0 + 4.0 + 100.0);
    const double lx = -1 / lightLength, ly = -2 / lightLength, lz = 10 / lightLength;

    std::vector<Cushion> cushions(tree.tiles.size());
    std::vector<double> heights(tree.tiles.size(), kRidgeHeight);
    for (std::size_t i = 0; i < tree.tiles.size(); ++i) {
        const MapTile& tile = tree.tiles[i];
        Cushion cushion;
        double h = kRidgeHeight;
        if (tile.parent >= 0) {
            cushion = cushions[tile.parent];
            h = heights[tile.parent] * kRidgeFalloff;
        }
        heights[i] = h;
        addRidge(tile.rect.left, tile.rect.right, h, cushion.a, cushion.b);
        addRidge(tile.rect.top, tile.rect.bottom, h, cushion.c, cushion.d);
        // Stored before the skip below, because the children of an opened tile start from these
        // coefficients although the tile itself is not painted.
        cushions[i] = cushion;
        if (tile.childCount > 0) continue;  // its entries cover it

        const PixelRect p = pixelRect(tile.rect);
        const int left = std::max(0, p.left), right = std::min(width, p.right);
        const int top = std::max(0, p.top), bottom = std::min(height, p.bottom);
        const std::uint32_t fill = i < colours.fill.size() ? colours.fill[i] : kRestOfTypesColour;
        const bool marked = i < colours.marked.size() && colours.marked[i];
        const double red = (fill >> 16) & 0xff, green = (fill >> 8) & 0xff, blue = fill & 0xff;
        for (int y = top; y < bottom; ++y) {
            // The surface normal is (-dz/dx, -dz/dy, 1), taken at the pixel's centre. The constant
            // term of the surface has no effect on it and is not kept.
            const double ny = -(2 * cushion.c * (y + 0.5) + cushion.d);
            std::uint32_t* row = pixels.data() + std::size_t(y) * width;
            for (int x = left; x < right; ++x) {
                const double nx = -(2 * cushion.a * (x + 0.5) + cushion.b);
                const double cosine = (nx * lx + ny * ly + lz) / std::sqrt(nx * nx + ny * ny + 1);
                // A slope turned away from the light keeps the ambient part alone. On a marked
                // tile, two of every eight diagonals are then brightened.
                double light = kAmbient + kDiffuse * std::max(0.0, cosine);
                // New entries carry light stripes.
                if (marked && ((x + y) & 7) < 2) light = std::min(1.25, light + 0.45);
                // Striped light can reach 1.25, so a channel of 214 would become 267; the clamp
                // keeps it from running into the next channel.
                const auto channel = [light](double value) {
                    return static_cast<std::uint32_t>(std::clamp(value * light, 0.0, 255.0));
                };
                row[x] = 0xff000000u | channel(red) << 16 | channel(green) << 8 | channel(blue);
            }
        }
    }
    return pixels;
}

}  // namespace quarrion
