/*
 * Times a scan by the tick count and turns counts into a rounded speed, in integers so that exact
 * halves are recognised.
 */
#include "scan/scan_counters.h"

#include "platform/local_time.h"

namespace quarrion {

void ScanCounters::start() {
    visitCount = 0;
    scanStartTick = tickCountMs();
}

double ScanCounters::seconds() const { return static_cast<double>(tickCountMs() - scanStartTick) / 1000.0; }

std::int64_t divideRoundHalfEven(std::int64_t numerator, std::int64_t denominator) {
    std::int64_t quotient = numerator / denominator;
    const std::int64_t twiceRemainder = 2 * (numerator % denominator);
    // Doubling the remainder avoids fractions: 5 / 2 stays at the even 2, 7 / 2 goes from 3 to 4.
    if (twiceRemainder > denominator || (twiceRemainder == denominator && quotient % 2 != 0)) ++quotient;
    return quotient;
}

std::string rateText(std::int64_t count, std::int64_t elapsedMs) {
    return std::to_string(divideRoundHalfEven(count * 1000, elapsedMs)) + " files/sec";
}

}  // namespace quarrion
