#include "display/treemap_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarrion {

namespace {

// The worst aspect ratio in a row of areas whose sum, smallest and largest
// are given, laid along a side of length side.
double worstRatio(double sum, double smallest, double largest, double side) {
    if (smallest <= 0 || sum <= 0) return std::numeric_limits<double>::infinity();
    const double sideSquared = side * side, sumSquared = sum * sum;
    return std::max(sideSquared * largest / sumSquared, sumSquared / (sideSquared * smallest));
}

}  // namespace

std::vector<TileRect> squarify(std::span<const double> sizes, const TileRect& bounds) {
    const std::size_t count = sizes.size();
    std::vector<TileRect> tiles(count, TileRect{bounds.left, bounds.top, bounds.left, bounds.top});
    double total = 0;
    for (double size : sizes) total += std::max(0.0, size);
    if (total <= 0 || bounds.width() <= 0 || bounds.height() <= 0) return tiles;
    const double scale = bounds.area() / total;  // pixels per unit of size

    TileRect space = bounds;
    double sizeLeft = total;
    std::size_t first = 0;
    while (first < count) {
        // The rest are zeros: each gets no area at the space's corner.
        if (sizes[first] <= 0) {
            for (std::size_t i = first; i < count; ++i)
                tiles[i] = TileRect{space.left, space.top, space.left, space.top};
            break;
        }
        const bool alongHeight = space.width() >= space.height();  // the row is a column at the left
        const double side = alongHeight ? space.height() : space.width();
        double rowSum = sizes[first] * scale, smallest = rowSum, largest = rowSum;
        double worst = worstRatio(rowSum, smallest, largest, side);
        std::size_t end = first + 1;
        for (; end < count && sizes[end] > 0; ++end) {
            const double area = sizes[end] * scale;
            const double next = worstRatio(rowSum + area, std::min(smallest, area), std::max(largest, area), side);
            if (next > worst) break;
            rowSum += area;
            smallest = std::min(smallest, area);
            largest = std::max(largest, area);
            worst = next;
        }
        double rowSize = 0;
        for (std::size_t i = first; i < end; ++i) rowSize += sizes[i];
        sizeLeft -= rowSize;
        // The last row with any size takes all the space left, so that
        // rounding never leaves a sliver.
        const bool lastRow = end == count || sizes[end] <= 0 || sizeLeft <= 0;
        const double near = alongHeight ? space.left : space.top;
        const double far = alongHeight ? space.right : space.bottom;
        const double rowEnd = lastRow ? far : std::min(far, near + rowSum / side);
        // Positions along the row are running sums, and the row's last tile
        // ends exactly at the row's end.
        double placed = 0;
        const double start = alongHeight ? space.top : space.left;
        const double stop = alongHeight ? space.bottom : space.right;
        double from = start;
        for (std::size_t i = first; i < end; ++i) {
            placed += sizes[i];
            const double to = i + 1 == end ? stop : start + side * (placed / rowSize);
            tiles[i] = alongHeight ? TileRect{near, from, rowEnd, to} : TileRect{from, near, to, rowEnd};
            from = to;
        }
        (alongHeight ? space.left : space.top) = rowEnd;
        first = end;
    }
    return tiles;
}

double aspectRatio(const TileRect& tile) {
    const double w = tile.width(), h = tile.height();
    if (w <= 0 || h <= 0) return 0;
    return w > h ? w / h : h / w;
}

PixelRect pixelRect(const TileRect& tile) {
    const auto snap = [](double edge) { return static_cast<int>(std::lround(edge)); };
    return PixelRect{snap(tile.left), snap(tile.top), snap(tile.right), snap(tile.bottom)};
}

}  // namespace quarrion
