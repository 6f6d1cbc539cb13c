#pragma once
// The reads behind a listing of a scan in the terminal (`quarrion ls`): a
// folder's largest entries, the entries below a folder, and the largest
// files anywhere below one. Folder keys are complete folder paths ending in
// "/", compared byte for byte (display/view_queries.h).

#include "store/database.h"
#include "store/size_measure.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarrion {

struct ListedEntry {
    std::string path;  // complete path (drive + fullPath); a folder's ends in "/"
    std::string name;  // the stored fileName; a folder's ends in "/"
    std::int64_t size = 0;                     // apparent size (null as 0)
    std::optional<std::int64_t> allocatedSize; // disk usage; none where the file lacks it
    bool isFolder = false;

    // The size of the measure (a missing disk usage as 0).
    std::int64_t measured(SizeMeasure measure) const {
        return measuredSize(measure, size, allocatedSize.value_or(0));
    }
};

// A folder's entries, largest first.
struct FolderListing {
    std::vector<ListedEntry> largest;  // the first `limit`, largest first (equal sizes by name)
    std::int64_t entryCount = 0;       // entries directly in the folder
    std::int64_t restSize = 0;         // apparent size of the entries not among largest
    std::int64_t restAllocatedSize = 0;
};

// Reads one scan database for listings; its statements are prepared once.
// The database must outlive the reader. Every read raises DatabaseError.
class FolderListingReader {
public:
    explicit FolderListingReader(Database& db);

    // The folder itself with its sizes: its row, or for a folder without one
    // (a drive root, which gets no row) the sums of its entries. Nothing
    // when the scan holds neither.
    std::optional<ListedEntry> folder(const std::string& folderKey);

    // The entries directly in folderKey ordered by the measure, largest
    // first (equal sizes by name, byte for byte), the first `limit` of them
    // kept, with the count and the sums of the rest.
    FolderListing largestEntries(const std::string& folderKey, SizeMeasure measure, std::size_t limit);

    // The rows at any depth below folderKey (files and folders).
    std::int64_t entriesBelow(const std::string& folderKey);

    // The `limit` largest files at any depth below folderKey by the
    // measure, largest first (equal sizes by path). Folders are visited
    // largest first, and a folder no larger than the smallest file kept can
    // hold no larger file, so a usual tree is answered from a few of its
    // folders; after foldersBeforeFullRead visits without an answer (sizes
    // all alike) the rows below folderKey are read through once instead, in
    // ranges read side by side on up to four connections of their own to the
    // same file. Both ways give the same files.
    std::vector<ListedEntry> largestFilesBelow(const std::string& folderKey, SizeMeasure measure, std::size_t limit,
                                               std::size_t foldersBeforeFullRead = 4096);

private:
    ListedEntry entryAt(Statement& statement) const;
    std::vector<ListedEntry> largestFilesByFullRead(const std::string& folderKey, SizeMeasure measure,
                                                    std::size_t limit);

    Database& db_;
    bool hasAllocatedSize_ = false;
    bool hasStoredTotals_ = false;
    Statement folderRow_, children_, subfolders_, storedFileCount_, foldersBelow_, rowsBelow_;
};

}  // namespace quarrion
