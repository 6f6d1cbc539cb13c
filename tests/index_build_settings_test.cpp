// How an index build is told to sort: six helpers for short keys, fewer (and
// at last larger runs) as long keys' read buffers grow, so that what the sort
// holds stays about where six helpers hold it.
#include "store/index_build_settings.h"

#include <gtest/gtest.h>

namespace quarrion {
namespace {

constexpr std::int64_t kPage = 16384;  // the scan database's pages
constexpr std::int64_t kMB = 1 << 20;

TEST(IndexBuildSettings, ShortKeysSortOnSixHelpersInRunsOfTwoMegabytes) {
    const IndexKeySizes cases[] = {
        {0, 0},                 // an empty table
        {126 * kMB, 396},       // a million files' paths
        {600 * kMB, 4096},      // five million, some as long as the system lets a path be
    };
    for (const IndexKeySizes& keys : cases) {
        const IndexBuildSettings settings = indexBuildSettings(keys, kPage);
        EXPECT_EQ(settings.threads, 6) << keys.totalBytes;
        EXPECT_EQ(settings.cacheKiB, 2048) << keys.totalBytes;
        EXPECT_EQ(settings.pragmas(), "PRAGMA threads=6; PRAGMA cache_size=-2048");
    }
}

TEST(IndexBuildSettings, LongerKeysInMoreRunsGiveUpHelpersAndThenGrowTheRuns) {
    // Whole paths of chains of folders: the paths' bytes in all and the
    // longest (the subfolders' keys hold two paths).
    const struct {
        IndexKeySizes keys;
        int threads;
        bool largerRuns;
    } cases[] = {
        {{1300 * kMB, 400}, 5, false},         // ten million short paths: their runs' buffers fill one run
        {{50 * kMB, 10'000}, 6, false},        // 5,000 deep
        {{200 * kMB, 20'000}, 6, false},       // 10,000 deep: buffers of less than a run
        {{764 * kMB, 40'000}, 4, false},       // 20,000 deep
        {{764 * kMB, 80'000}, 2, false},       // 20,000 deep, pairs of paths
        {{3056 * kMB, 80'000}, 0, true},       // 40,000 deep
    };
    for (const auto& c : cases) {
        const IndexBuildSettings settings = indexBuildSettings(c.keys, kPage);
        EXPECT_EQ(settings.threads, c.threads) << c.keys.totalBytes << " " << c.keys.longest;
        EXPECT_EQ(settings.cacheKiB > 2048, c.largerRuns) << c.keys.totalBytes << " " << c.keys.longest;
    }
}

TEST(IndexBuildSettings, WhatTheSortHoldsStaysNearSixHelpersWithShortKeys) {
    const IndexBuildSettings usual{6, 2048};
    const std::int64_t sixHelpers = indexBuildMemoryBytes({126 * kMB, 396}, kPage, usual);
    for (const IndexKeySizes& keys : {IndexKeySizes{200 * kMB, 20'000}, IndexKeySizes{764 * kMB, 40'000},
                                      IndexKeySizes{764 * kMB, 80'000}}) {
        const IndexBuildSettings chosen = indexBuildSettings(keys, kPage);
        const std::int64_t held = indexBuildMemoryBytes(keys, kPage, chosen);
        // Within a run (4 MB: 250 pages) of six helpers' figure, and no more
        // than the usual settings would hold for these keys.
        EXPECT_LE(held, sixHelpers + 250 * kPage) << keys.totalBytes << " " << keys.longest;
        EXPECT_LE(held, indexBuildMemoryBytes(keys, kPage, usual)) << keys.totalBytes << " " << keys.longest;
    }
    // Past every helper, the larger runs hold less than runs of the usual
    // size would without helpers.
    const IndexKeySizes deepest{3056 * kMB, 80'000};
    const IndexBuildSettings chosen = indexBuildSettings(deepest, kPage);
    EXPECT_LT(indexBuildMemoryBytes(deepest, kPage, chosen), indexBuildMemoryBytes(deepest, kPage, {0, 2048}));
}

TEST(IndexBuildSettings, SmallPagesKeepRunsOfTwoMegabytes) {
    // 250 pages of 4 kB are 1 MB: the cache's 2 MB make the runs.
    EXPECT_EQ(indexBuildSettings({126 * kMB, 396}, 4096).pragmas(), "PRAGMA threads=6; PRAGMA cache_size=-2048");
}

}  // namespace
}  // namespace quarrion
