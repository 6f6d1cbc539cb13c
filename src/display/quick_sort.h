#pragma once
// sortChartItemsBySize, the in-place sort of the chart's items by size.

#include "display/chart_model.h"

#include <cstdint>
#include <vector>

namespace quarrion {

// Sorts items[first..last] (inclusive) in place by size, ascending when
// `ascending`, else descending: a Hoare-style quicksort whose pivot is the
// middle record (the half rounded to even). Equal sizes keep no particular
// order. Indexes outside the vector, or first >= last, leave it unchanged.
void sortChartItemsBySize(std::vector<ChartItem>& items, std::int64_t first, std::int64_t last, bool ascending);

// n / 2 rounded to the nearest integer, ties to the even neighbour
// ((0+3)/2 gives 2, (1+4)/2 gives 2, (2+5)/2 gives 4).
std::int64_t halfRoundedToEven(std::int64_t n);

}  // namespace quarrion
