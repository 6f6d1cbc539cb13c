#include "scan/scan_counters.h"

namespace quarrion {

ScanCounters& scanCounters() {
    static ScanCounters counters;
    return counters;
}

std::int64_t divideRoundHalfEven(std::int64_t numerator, std::int64_t denominator) {
    std::int64_t quotient = numerator / denominator;
    const std::int64_t twiceRemainder = 2 * (numerator % denominator);
    if (twiceRemainder > denominator || (twiceRemainder == denominator && quotient % 2 != 0)) ++quotient;
    return quotient;
}

std::string rateText(std::int64_t count, std::int64_t elapsedMs) {
    return std::to_string(divideRoundHalfEven(count * 1000, elapsedMs)) + " files/sec";
}

}  // namespace quarrion
