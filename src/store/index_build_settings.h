#pragma once
// How SQLite is told to sort the keys of an index it builds: its helper
// threads and the size of the runs it sorts in memory, chosen from the size
// of the keys.
//
// A build sorts runs of the cache's size (at least 250 pages) and merges
// them all at once: a helper thread holds the run it sorts, and every run
// is read back through a buffer of a page plus, for a key longer than what
// is left of that buffer, a copy of the key. Short keys leave those buffers
// small whatever the table's size; whole paths tens of thousands of folders
// deep are tens of kilobytes each, in hundreds of runs, and their buffers
// then take the helpers' place.

#include <cstdint>
#include <string>

namespace quarrion {

// The keys a build sorts: their bytes in all, and the longest key's.
struct IndexKeySizes {
    std::int64_t totalBytes = 0;
    std::int64_t longest = 0;
};

struct IndexBuildSettings {
    int threads = 0;            // PRAGMA threads
    std::int64_t cacheKiB = 0;  // PRAGMA cache_size=-cacheKiB: the runs' size
    // The pragmas that set both.
    std::string pragmas() const;
};

// Six helpers and runs of 2 MB (the engine makes them 250 pages at least),
// as long as the runs' read buffers stay below one run: short keys, or few
// of them. Each run's worth of buffers beyond that costs a helper, so that
// what the sort holds stays about where six helpers have it; once no helper
// is left, the runs grow instead (the cache with them), as far as fewer and
// larger runs hold less. pageSize is the database's page size.
IndexBuildSettings indexBuildSettings(const IndexKeySizes& keys, std::int64_t pageSize);

// About what a build with these settings holds at once: a run per helper
// and one more being filled, the cache, and the merge's read buffers.
std::int64_t indexBuildMemoryBytes(const IndexKeySizes& keys, std::int64_t pageSize, const IndexBuildSettings& settings);

}  // namespace quarrion
