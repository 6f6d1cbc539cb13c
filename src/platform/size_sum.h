#pragma once
// Sums of sizes in bytes that never wrap. A folder's size is the sum of its
// entries', and sparse files may claim up to the largest 64-bit size each:
// a sum beyond the range stays at its end (the largest size, or the smallest
// for sums of negative numbers, which no scan records).

#include <cstdint>
#include <limits>

namespace quarrion {

constexpr std::int64_t kLargestSize = std::numeric_limits<std::int64_t>::max();

// a + b, held at the end of the range it would pass.
inline std::int64_t addSizes(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t sum;
    if (__builtin_add_overflow(a, b, &sum)) return b < 0 ? std::numeric_limits<std::int64_t>::min() : kLargestSize;
    return sum;
}

}  // namespace quarrion
