#pragma once
// The clock: the current Unix time and a monotonic tick count.

#include <cstdint>

namespace quarrion {

// Seconds since the Unix epoch, now.
std::int64_t currentUnixTime() noexcept;

// Milliseconds of a monotonic clock; only differences mean anything.
std::int64_t tickCountMs() noexcept;

}  // namespace quarrion
