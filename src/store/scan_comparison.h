#pragma once
// Two scans of one folder side by side: which folder a scan database holds,
// and the folders' sizes before and after, matched by their exact path.
//
// A path is the same entry in both scans when drive and fullPath are equal
// byte for byte (the unique key of `details`); a renamed folder is thus one
// folder removed and another one new.

#include "platform/errors.h"
#include "store/database.h"
#include "store/size_measure.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarrion {

// A scan that cannot be compared; what() is the reason in words for the user.
class ComparisonError : public AppError {
public:
    explicit ComparisonError(const std::string& reason) : AppError(kErrDatabase, reason) {}
};

// The folder the scan in `schema` of db ("main" or an attached name) holds:
// the deepest folder key (ending in "/") that every row of `details` lies
// at or below, a folder's own row counting as lying at itself. For a scan of
// /a/b that is "/a/b/" (its own row is there); for a scan of a drive root,
// which has no row, the root "/". Found from the rows rather than the saved
// tree, whose selected node follows the user's clicks. Found from the
// smallest and largest path of the unique index, so it costs no walk over
// the rows. (A drive root holding one folder and nothing else reads as a
// scan of that folder: the rows cannot tell them apart.) Throws
// ComparisonError when the scan holds no rows or rows of several drives.
std::string scannedFolder(Database& db, const std::string& schema = "main");

// One folder in two scans. A folder only in the newer scan has no before
// (new); one only in the older scan has no after (removed).
struct FolderChange {
    std::string path;  // drive + fullPath, bytes as stored
    std::optional<std::int64_t> before, after;
    // after - before, a missing side counting as 0.
    std::int64_t change() const { return after.value_or(0) - before.value_or(0); }
};

// Every folder at or below folderKey in either scan, the folderKey itself
// included, largest growth first (largest change, then path in byte order):
// the newer scan is db's "main", the older one the attached `oldSchema`. A
// drive root, which has no row, gets a change of its own with the sums of
// the rows directly in it. Each scan's folders are read as one stream in the
// byte order of their paths and the two streams merged; the merged changes
// are sorted by the engine through a temporary table (temp.folderChanges,
// dropped at the end), whose sorter spills to a file, so memory stays flat
// however many folders there are. Raises DatabaseError.
void forEachFolderChange(Database& db, const std::string& oldSchema, const std::string& folderKey,
                         const std::function<void(const FolderChange&)>& sink);

// An entry directly in a folder of a scan, as the other scan's list needs it.
struct ScanEntry {
    std::string path;  // drive + fullPath, bytes as stored (a folder's ends in "/")
    std::int64_t size = 0;
    bool isFolder = false;
};

// The entries whose parentFolder is folderKey in db's main scan, in the
// byte order of their path, with their sizes of the measure. Raises
// DatabaseError.
std::vector<ScanEntry> entriesDirectlyIn(Database& db, const std::string& folderKey,
                                         SizeMeasure measure);

// The columns of details that a comparison reads.
extern const std::vector<std::string> kComparisonColumns;

// An earlier scan kept open beside the current one, so that the window's
// views can show what changed since. Reads its file only, never changes it.
class SavedScan {
public:
    // Opens the scan database file at path read-only (the checks of
    // openScanDatabaseForReading) and checks that it holds a scan of
    // currentFolder (scannedFolder). Throws ComparisonError with the reason
    // in words: "it is a scan of /x/, not of /y/", "it holds no scan", ...
    SavedScan(const std::string& path, const std::string& currentFolder);

    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_; }
    // The read-only connection to the saved scan.
    Database& database() { return db_; }

    // The size its entries give: the views' measure, so that a change
    // compares like with like, unless the saved scan holds no disk usage
    // (then its apparent sizes). Raises DatabaseError.
    void setSizeMeasure(SizeMeasure shown);
    SizeMeasure sizeMeasure() const { return measure_; }

    // The saved scan's entries directly in folderKey (entriesDirectlyIn).
    // The last folder's are kept, so the views of one folder read them once.
    const std::vector<ScanEntry>& entriesIn(const std::string& folderKey);
    // The saved entry at path among entriesIn(its folder key); null when the
    // saved scan had none there.
    const ScanEntry* entryIn(const std::string& folderKey, const std::string& path);

private:
    Database db_;
    std::string path_, folder_;
    std::string cachedFolder_;
    std::vector<ScanEntry> cached_;
    bool cacheValid_ = false;
    SizeMeasure measure_ = SizeMeasure::Apparent;
    std::optional<DiskUsageRecords> records_;  // looked up when disk usage is first asked for
};

}  // namespace quarrion
