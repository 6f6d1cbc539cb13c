/*
 * Times a scan from its start tick and words its speed.
 */
#include "scan/scan_counters.h"

#include "platform/local_time.h"

namespace quarrion {

void ScanCounters::start() {
    visitCount = 0;
    scanStartTick = tickCountMs();
}

double ScanCounters::seconds() const { return static_cast<double>(tickCountMs() - scanStartTick) / 1000.0; }

std::string rateText(std::int64_t count, std::int64_t elapsedMs) {
    // Scaled before dividing, so 3 files in 2000 ms give 3000 / 2000, rounded to 2.
    return std::to_string(divideRoundHalfEven(count * 1000, elapsedMs)) + " files/sec";
}

}  // namespace quarrion
