// The order in which a walk's readers hand out folders: depth first, each
// folder before everything below it, siblings in their listing order.
#include "scan/walk_place.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrion {
namespace {

using Place = std::shared_ptr<const WalkPlace>;

// The place reached from the top by these subfolder indexes.
Place at(const Place& top, const std::vector<std::uint32_t>& indexes) {
    Place place = top;
    for (std::uint32_t index : indexes) place = WalkPlace::subfolder(place, index);
    return place;
}

TEST(WalkPlace, OrdersFoldersDepthFirstInTheirListingOrder) {
    const Place top = WalkPlace::top();
    const struct {
        std::vector<std::uint32_t> first, second;
    } inOrder[] = {
        {{}, {0}},
        {{0}, {1}},
        {{0}, {0, 0}},
        {{0, 5}, {1}},
        {{0, 9, 9, 9}, {1}},
        {{1}, {1, 0, 0, 0}},
        {{2, 3}, {2, 4, 0}},
        {{7}, {10}},
    };
    for (const auto& c : inOrder) {
        const Place first = at(top, c.first), second = at(top, c.second);
        EXPECT_TRUE(comesBefore(*first, *second)) << c.first.size() << " before " << c.second.size();
        EXPECT_FALSE(comesBefore(*second, *first));
    }
    const Place one = at(top, {3, 1}), same = at(top, {3, 1});
    EXPECT_FALSE(comesBefore(*one, *same)) << "a place does not come before an equal one";
    EXPECT_FALSE(comesBefore(*one, *one));
}

TEST(WalkPlace, AChainAHundredThousandFoldersDeepIsOrderedAndReleasedWithoutRecursion) {
    Place deep = WalkPlace::top();
    Place half;
    for (int level = 0; level < 100000; ++level) {
        deep = WalkPlace::subfolder(deep, 0);
        if (level == 50000) half = deep;
    }
    const Place sibling = WalkPlace::subfolder(half, 1);
    EXPECT_TRUE(comesBefore(*half, *deep));
    EXPECT_TRUE(comesBefore(*deep, *sibling));
    deep.reset();  // would overflow the stack if each place released the one above inside its destructor
    half.reset();
}

}  // namespace
}  // namespace quarrion
