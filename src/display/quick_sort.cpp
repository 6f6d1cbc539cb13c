/*
 * Sorts a span of chart items by size in place: the entry point checks the bounds, then a
 * quicksort partitions round a middle size, recursing into one part and looping over the other.
 */
#include "display/quick_sort.h"

#include "platform/rounding.h"

#include <utility>

namespace quarrion {

std::int64_t halfRoundedToEven(std::int64_t n) { return divideRoundHalfEven(n, 2); }

namespace {

// Recursion on the smaller part and a loop on the larger keeps the stack
// logarithmic whatever the data.
void sortRange(std::vector<ChartItem>& items, std::int64_t first, std::int64_t last, bool ascending) {
    while (first < last) {
        // The size is copied, since the swaps below can move the record it came from; items 1 to 4
        // take index 2.
        const double pivot = items[static_cast<std::size_t>(halfRoundedToEven(first + last))].size;
        std::int64_t i = first, j = last;
        while (i <= j) {
            if (ascending) {
                while (i < last && items[static_cast<std::size_t>(i)].size < pivot) ++i;
                while (j > first && pivot < items[static_cast<std::size_t>(j)].size) --j;
            } else {
                while (i < last && items[static_cast<std::size_t>(i)].size > pivot) ++i;
                while (j > first && pivot > items[static_cast<std::size_t>(j)].size) --j;
            }
            // Equal sizes are swapped too and both indexes move on, so the scan ends even when all
            // sizes are alike, and splits them near the middle.
            if (i <= j) {
                std::swap(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        }
        if (j - first < last - i) {
            if (first < j) sortRange(items, first, j, ascending);
            first = i;
        } else {
            if (i < last) sortRange(items, i, last, ascending);
            last = j;
        }
    }
}

}  // namespace

void sortChartItemsBySize(std::vector<ChartItem>& items, std::int64_t first, std::int64_t last, bool ascending) {
    if (first < 0 || last >= static_cast<std::int64_t>(items.size())) return;
    sortRange(items, first, last, ascending);
}

}  // namespace quarrion
