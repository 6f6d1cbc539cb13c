#include "store/index_build_settings.h"

#include <algorithm>
#include <cmath>

namespace quarrion {
namespace {

// Runs of a couple of megabytes sort faster than large ones (they stay in
// the processor's caches), and helper threads sort and merge them while the
// table is read; more than six helpers gain nothing (bench/README.md, "The
// index builds").
constexpr int kMostHelpers = 6;
constexpr std::int64_t kRunKiB = 2048;
// The engine's smallest run, in pages (its default, SQLITE_SORTER_PMASZ).
constexpr std::int64_t kSmallestRunPages = 250;

// The bytes of a run the engine sorts with a cache of cacheKiB.
double runBytes(std::int64_t cacheKiB, std::int64_t pageSize) {
    return double(std::max(cacheKiB * 1024, kSmallestRunPages * pageSize));
}

// The bytes the merge's readers hold for runs of runBytes.
double readerBytes(const IndexKeySizes& keys, std::int64_t pageSize, double runBytes) {
    const double runs = std::ceil(double(keys.totalBytes) / runBytes);
    return runs * double(pageSize + keys.longest);
}

}  // namespace

std::string IndexBuildSettings::pragmas() const {
    return "PRAGMA threads=" + std::to_string(threads) + "; PRAGMA cache_size=-" + std::to_string(cacheKiB);
}

IndexBuildSettings indexBuildSettings(const IndexKeySizes& keys, std::int64_t pageSize) {
    const double run = runBytes(kRunKiB, pageSize);
    const double runsOfReaders = std::floor(readerBytes(keys, pageSize, run) / run);
    if (runsOfReaders <= kMostHelpers) return {kMostHelpers - int(runsOfReaders), kRunKiB};
    // No helper left: a run and the cache (2 x runBytes) against the
    // readers (falling as the runs grow) hold least where the two are equal.
    const double balanced = std::sqrt(double(keys.totalBytes) * double(pageSize + keys.longest) / 2);
    const std::int64_t cacheKiB = std::max<std::int64_t>(kRunKiB, std::int64_t(std::ceil(balanced / 1024)));
    return {0, cacheKiB};
}

std::int64_t indexBuildMemoryBytes(const IndexKeySizes& keys, std::int64_t pageSize, const IndexBuildSettings& settings) {
    const double run = runBytes(settings.cacheKiB, pageSize);
    const double held = (settings.threads + 1) * run + double(settings.cacheKiB) * 1024 + readerBytes(keys, pageSize, run);
    return std::int64_t(held);
}

}  // namespace quarrion
