// The squarified layout on a table of size distributions: areas follow the
// sizes, tiles stay inside the bounds without overlapping, and tiles stay
// close to squares.

#include "display/treemap_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace quarrion {
namespace {

struct LayoutCase {
    std::string name;
    std::function<std::vector<double>()> sizes;  // in descending order
    TileRect bounds;
};

std::vector<double> equalSizes(int count) { return std::vector<double>(count, 4096); }

std::vector<double> oneHugeManyTiny() {
    std::vector<double> sizes{1e9};
    sizes.insert(sizes.end(), 5000, 3);
    return sizes;
}

// A spread of sizes over six orders of magnitude, from a fixed generator.
std::vector<double> spreadSizes(int count) {
    std::vector<double> sizes;
    std::uint32_t state = 12345;
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        sizes.push_back(std::pow(10.0, (state >> 8) % 6000 / 1000.0));
    }
    std::sort(sizes.rbegin(), sizes.rend());
    return sizes;
}

const std::vector<LayoutCase>& layoutCases() {
    static const std::vector<LayoutCase> cases = {
        {"equal sizes", [] { return equalSizes(100); }, {0, 0, 1600, 1000}},
        {"seven equal sizes in a tall space", [] { return equalSizes(7); }, {10, 20, 310, 920}},
        {"one huge and many tiny", oneHugeManyTiny, {0, 0, 1600, 1000}},
        {"zeros after sizes", [] { return std::vector<double>{500, 300, 200, 0, 0, 0}; }, {0, 0, 640, 480}},
        {"only zeros", [] { return std::vector<double>{0, 0}; }, {5, 5, 105, 55}},
        {"one entry", [] { return std::vector<double>{42}; }, {3, 4, 803, 504}},
        {"100,000 entries", [] { return spreadSizes(100000); }, {0, 0, 1600, 1000}},
        {"a harmonic series", [] {
             std::vector<double> sizes;
             for (int i = 1; i <= 2000; ++i) sizes.push_back(1e7 / i);
             return sizes;
         }, {0, 0, 1000, 1600}},
    };
    return cases;
}

class SquarifiedLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(SquarifiedLayout, AreasFollowTheSizesInsideTheBoundsWithoutOverlapAndNearSquares) {
    const LayoutCase& c = GetParam();
    const std::vector<double> sizes = c.sizes();
    const std::vector<TileRect> tiles = squarify(sizes, c.bounds);
    ASSERT_EQ(tiles.size(), sizes.size());
    const double total = std::accumulate(sizes.begin(), sizes.end(), 0.0);
    const double boundsArea = c.bounds.area();

    const PixelRect frame = pixelRect(c.bounds);
    std::vector<std::uint8_t> covered(static_cast<std::size_t>(frame.area()), 0);
    double worst = 0;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const TileRect& t = tiles[i];
        SCOPED_TRACE("tile " + std::to_string(i));
        EXPECT_GE(t.width(), 0);
        EXPECT_GE(t.height(), 0);
        EXPECT_TRUE(t.left >= c.bounds.left && t.right <= c.bounds.right && t.top >= c.bounds.top &&
                    t.bottom <= c.bounds.bottom);
        const double exact = total > 0 ? sizes[i] / total * boundsArea : 0;
        EXPECT_NEAR(t.area(), exact, 1e-6 * boundsArea);
        // Snapped to pixels, each edge moves by half a pixel at most.
        const PixelRect p = pixelRect(t);
        EXPECT_LE(std::abs(double(p.area()) - exact), t.width() + t.height() + 1);
        for (int y = p.top; y < p.bottom; ++y)
            for (int x = p.left; x < p.right; ++x) {
                std::uint8_t& cell = covered[std::size_t(y - frame.top) * frame.width() + (x - frame.left)];
                ASSERT_EQ(cell, 0) << "pixel " << x << "," << y << " lies in two tiles";
                cell = 1;
            }
        // Tiles of a few pixels and more keep near squares; smaller ones may
        // be forced into the thin strip a huge neighbour leaves.
        if (t.area() >= 4) worst = std::max(worst, aspectRatio(t));
    }
    // Sizes that add up to anything fill the bounds: no pixel is left out.
    const auto filled = std::count(covered.begin(), covered.end(), 1);
    EXPECT_EQ(filled, total > 0 ? frame.area() : 0);
    // Greedy rows of squarified tiles keep each near-equal run within twice a
    // square; the last row and the bounds' own shape may add a little.
    EXPECT_LE(worst, std::max(3.0, aspectRatio(c.bounds)));
}

INSTANTIATE_TEST_SUITE_P(Distributions, SquarifiedLayout, testing::ValuesIn(layoutCases()),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             std::string name;
                             for (char ch : info.param.name)
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             return name;
                         });

TEST(SquarifiedLayout, BeatsSlicingOnEqualSizes) {
    // Ten equal items in a wide space: slices would be 160 x 1000 (6.25);
    // squarified rows keep them within 2.
    const std::vector<TileRect> tiles = squarify(equalSizes(10), {0, 0, 1600, 1000});
    for (const TileRect& t : tiles) EXPECT_LE(aspectRatio(t), 2.0);
}

TEST(PixelSnapping, RoundsEachEdgeToTheNearestPixel) {
    const PixelRect p = pixelRect({0.4, 0.6, 10.5, 20.49});
    EXPECT_EQ(p.left, 0);
    EXPECT_EQ(p.top, 1);
    EXPECT_EQ(p.right, 11);
    EXPECT_EQ(p.bottom, 20);
}

}  // namespace
}  // namespace quarrion
