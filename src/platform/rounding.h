#pragma once
// Rounding half to even, written once: the scan's speed and durations, and
// the middle of the chart's sort, round with it.

#include <cstdint>

namespace quarrion {

// numerator / denominator rounded to a whole number, an exact half going to
// the even neighbour. denominator must be positive; numerator not negative.
inline std::int64_t divideRoundHalfEven(std::int64_t numerator, std::int64_t denominator) {
    std::int64_t quotient = numerator / denominator;
    const std::int64_t twiceRemainder = 2 * (numerator % denominator);
    if (twiceRemainder > denominator || (twiceRemainder == denominator && quotient % 2 != 0)) ++quotient;
    return quotient;
}

}  // namespace quarrion
