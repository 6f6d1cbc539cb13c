#pragma once
// The counters of one scan, kept by its ScanSession and counted by the
// walker, and the rounding both use for what they show.

#include "platform/rounding.h"

#include <cstdint>
#include <string>

namespace quarrion {

struct ScanCounters {
    // Folders entered plus files recorded in the current scan; reset when a
    // scan begins.
    std::int64_t visitCount = 0;
    // tickCountMs() when the current scan started.
    std::int64_t scanStartTick = 0;
    // Paces the speed display; 0 when the session is made, never reset
    // between scans.
    std::uint32_t rateCounter = 0;

    // The start of a scan: visitCount is 0 and scanStartTick now.
    void start();
    // The seconds since start.
    double seconds() const;
};

// The speed text "N files/sec" for count entries in elapsedMs milliseconds
// (elapsedMs > 0), N rounded half to even: 12345 in 10000 ms gives "1234 files/sec".
std::string rateText(std::int64_t count, std::int64_t elapsedMs);

}  // namespace quarrion
