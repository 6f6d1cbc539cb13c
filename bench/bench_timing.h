#pragma once
// What the benchmark programs time and measure with: the milliseconds of a
// piece of work, the median of several runs, and the process's memory.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace quarrion::bench {

inline double millis(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Median of runs, each prepared by `before` (not timed).
inline double median(int runs, const std::function<void()>& before, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        before();
        times.push_back(millis(work));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A memory line of /proc/self/status ("VmRSS" now, "VmHWM" the peak), in
// kilobytes; -1 when it cannot be read.
inline long processMemoryKilobytes(const std::string& field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    const std::string format = field + ": %ld kB";
    char line[256];
    long kilobytes = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, format.c_str(), &kilobytes) == 1) break;
    std::fclose(status);
    return kilobytes;
}

}  // namespace quarrion::bench
