/*
 * Reads the wall clock in seconds and the monotonic clock in milliseconds; 5 s and 250000000 ns
 * give 5250.
 */
#include "platform/local_time.h"

#include <ctime>

namespace quarrion {

std::int64_t currentUnixTime() noexcept {
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::int64_t tickCountMs() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace quarrion
