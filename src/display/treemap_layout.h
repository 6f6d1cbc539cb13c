#pragma once
// The squarified treemap layout (Bruls, Huizing and van Wijk, 2000): a
// rectangle divided into one tile per item, each tile's area proportional to
// its item's share of the sum, tiles as close to squares as the greedy rows
// allow. Items are laid out in rows along the shorter side of the space left;
// an item joins the current row while that does not make the row's worst
// aspect ratio worse, and a finished row takes its strip off the space left.

#include <cstdint>
#include <span>
#include <vector>

namespace quarrion {

// A tile by its edges, so that two tiles sharing an edge hold the very same
// value for it (and round it alike to pixels).
struct TileRect {
    double left = 0, top = 0, right = 0, bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    double area() const { return width() * height(); }
};

// A tile snapped to whole pixels: [left, right) x [top, bottom).
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    std::int64_t area() const { return std::int64_t(width()) * height(); }
};

// Lays out items of the given sizes, in descending order (the caller sorts;
// no size is negative), in bounds. Gives one tile per size, in the same
// order, inside bounds, not overlapping; together they fill bounds exactly
// when the sum is positive. A zero size gets a tile of no area (at the
// corner of the space its row would have taken); all zeros give every item a
// tile of no area at the top left of bounds.
std::vector<TileRect> squarify(std::span<const double> sizesDescending, const TileRect& bounds);

// The longer side over the shorter one (1 for a square); 0 for a tile with
// no area.
double aspectRatio(const TileRect& tile);

// The tile's edges each rounded to the nearest pixel: tiles that share an
// edge share it in pixels too, so snapped tiles neither overlap nor leave
// gaps, and each snapped area is within half a pixel per edge of the exact one.
PixelRect pixelRect(const TileRect& tile);

}  // namespace quarrion
