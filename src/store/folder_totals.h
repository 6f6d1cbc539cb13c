#pragma once
// Per-folder totals by extension and by owner (the tables extensionTotals and
// ownerTotals): the sizes, disk usage and file counts of every file at any depth below a
// folder, grouped without regard to letter case (Unicode's simple case
// folding, platform/case_folding.h), exactly as grouping
// the `details` rows below the folder gives them.
//
// Invariant: a folder's stored totals, when it has any, equal that grouping
// over the rows as they are now. Whoever adds or deletes rows below a folder
// updates its totals or deletes them; a folder without stored totals is
// answered from its rows. Only folders with at least kMinFilesForStoredTotals
// files below get stored totals: a smaller folder's rows are quick to group.
//
// A file written before these tables existed has none of them: every
// operation here then does nothing (reads find nothing stored).

#include "platform/size_sum.h"
#include "store/database.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quarrion {

// What a totals list groups the files by.
enum class TotalsGroup { Extension, Owner };

struct GroupTotal {
    std::string group;          // the column's value as stored (one spelling of the group)
    std::string groupKey;       // the value with its case folded (foldCase): the group's identity
    std::int64_t totalSize = 0; // bytes: the sum of size
    std::int64_t totalAllocatedSize = 0; // bytes on disk: the sum of allocatedSize (null as 0)
    std::int64_t fileCount = 0; // files in the group
};

constexpr std::int64_t kMinFilesForStoredTotals = 2000;

// Hashes text so that a set or map of strings is searched with a view.
struct TextViewHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// Totals of a set of files held in memory, by extension and by owner, each
// keyed by the exact spelling met (an empty value stands for null).
class FolderTotals {
public:
    void addFile(std::string_view extension, std::string_view owner, std::int64_t size, std::int64_t allocatedSize);
    // Adds a group's total (its spelling, sizes and count).
    void add(TotalsGroup group, const GroupTotal& total);
    void merge(const FolderTotals& other);
    std::int64_t fileCount() const { return files_; }
    // One element per group without regard to case, with one spelling met.
    std::vector<GroupTotal> folded(TotalsGroup group) const;
    // Back to no files, keeping the room taken so far: a walk reuses one
    // per level of folders.
    void clear();

private:
    struct Sums {
        std::int64_t size = 0, allocated = 0, count = 0;
        void add(const Sums& other) {
            size = addSizes(size, other.size);
            allocated = addSizes(allocated, other.allocated);
            count += other.count;
        }
    };
    // Sums by value, in the order the values were met. Most folders' files
    // have a few extensions and one owner: the values are searched in turn,
    // and only a set of many gets a hash index.
    class SumsByValue {
    public:
        void add(std::string_view value, const Sums& sums);
        void clear();
        const std::vector<std::pair<std::string, Sums>>& entries() const { return entries_; }

    private:
        static constexpr size_t kSearchedInTurn = 16;
        std::vector<std::pair<std::string, Sums>> entries_;
        // Once there are many; none before, so that the totals of each of the
        // thousands of folders open in a deep chain stay small.
        std::unique_ptr<std::unordered_map<std::string, size_t, TextViewHash, std::equal_to<>>> index_;
    };
    SumsByValue byExtension_, byOwner_;
    std::int64_t files_ = 0;
};

// The reads and writes of the stored totals on one connection, with their
// statements prepared once. The database must outlive it.
class StoredTotals {
public:
    explicit StoredTotals(Database& db);
    ~StoredTotals();

    // False when the file has no totals tables (then nothing is stored).
    bool available() const { return available_; }

    // The stored totals of the folder; nothing when none are stored.
    std::optional<std::vector<GroupTotal>> read(const std::string& folderKey, TotalsGroup group);
    bool has(const std::string& folderKey);
    // Replaces the folder's stored totals with totals, or deletes them when
    // it holds fewer than kMinFilesForStoredTotals files. Without replacing
    // the folder must have none stored yet (nothing is deleted first).
    void store(const std::string& folderKey, const FolderTotals& totals, bool replacing = true);
    void remove(const std::string& folderKey);

    // The folder's totals worked out from the database: its own files' rows
    // plus, per folder directly below it (found from the rows' parentFolder,
    // so rows whose folder row is gone count too), that folder's stored
    // totals; without them its rows when few lie below it, else its totals
    // worked out the same way. So a folder still being walked (nothing
    // stored for it or the folders it is inside) is answered from the
    // stored totals of the folders finished below it and the rows of the
    // rest. Call inside a transaction when another connection may write.
    FolderTotals combined(const std::string& folderKey);
    // What a walk knows of the folders directly below a folder it walked:
    // the totals of those it walked (each worked out when its visit ended),
    // added up, and their names (the part of the key after the folder's,
    // ending in "/"). With ownFilesCounted, totals hold the folder's own
    // files too (the walk had its rows), which are then not read again.
    struct WalkedFolders {
        FolderTotals totals;
        std::unordered_set<std::string, TextViewHash, std::equal_to<>> names;
        bool ownFilesCounted = false;
    };
    // combined, with the folders directly below folderKey that are among
    // walked taken as walked says rather than read again: a walk of a chain
    // thousands of folders deep then reads each folder's rows once, not once
    // for every folder above it.
    FolderTotals combined(const std::string& folderKey, const WalkedFolders& walked);
    // The same for a caller that knows which folders directly below
    // folderKey hold rows besides the walked ones: their names (as in
    // WalkedFolders; a walked name or one given twice counts once), each
    // read as combined reads a folder below. Nothing is searched for below
    // folderKey itself, which at a deep chain's every level is two lookups
    // of keys tens of kilobytes long.
    FolderTotals combined(const std::string& folderKey, const WalkedFolders& walked,
                          std::vector<std::string_view> otherFoldersBelow);
    // True when at least kMinFilesForStoredTotals rows (files or folders)
    // lie at any depth below the folder; counts no further than that.
    bool manyRowsBelow(const std::string& folderKey);

    // Before the rows of folderKey's own files are deleted: takes their
    // totals off the stored totals of the folder and of every folder above.
    void subtractOwnFiles(const std::string& folderKey);
    // Before rows below folderKey whose totals are `removed` are deleted:
    // takes those off the stored totals of the folder and of every folder
    // above. A group left with no files goes.
    void subtractFromFolderAndAbove(const std::string& folderKey, const FolderTotals& removed);
    // Deletes the stored totals of the folder and of every folder below it
    // (their rows are being deleted).
    void removeAtAndBelow(const std::string& folderKey);

private:
    struct Statements;
    // The folder and those above it that have stored totals, nearest first.
    std::vector<std::string> storedAtAndAbove(const std::string& folderKey);
    void subtractFrom(const std::vector<std::string>& folders, const FolderTotals& removed);
    void addRows(Statement& rows, FolderTotals& totals);
    // Adds the files directly in the folder.
    void addOwnFiles(const std::string& folderKey, FolderTotals& totals);
    // Adds the files below child, a folder directly below the one added up,
    // from its stored totals, else its rows (those below childEnd, its
    // prefixUpperBound) when few lie below it; else it goes to pending, to be
    // added up as a folder of its own.
    void addFolderBelow(std::string child, const std::string& childEnd, FolderTotals& totals,
                        std::vector<std::string>& pending);
    // addFolderBelow for every folder directly below folderKey that holds
    // rows, found by searching the rows' parentFolder, except those named
    // in walked.
    void addFoldersFoundBelow(const std::string& folderKey, const WalkedFolders& walked, FolderTotals& totals,
                              std::vector<std::string>& pending);
    // Adds each pending folder whole: its own files and the folders found below it.
    void addPending(std::vector<std::string>& pending, FolderTotals& totals);
    Database& db_;
    bool available_ = false;
    std::unique_ptr<Statements> statements_;
};

// The folders above a folder, nearest first, ending with its drive or share
// root ("/a/b/" gives "/a/", "/"). A root has none.
std::vector<std::string> foldersAbove(const std::string& folderKey);

// Deletes every stored total (the rows they describe are being replaced).
void clearStoredTotals(Database& db);

// Works out and stores the totals of every folder from the `details` rows,
// in one pass over the files in parentFolder order. progress(done, total)
// is called every so many files. Call inside a transaction.
void buildStoredTotals(Database& db, const std::function<void(std::int64_t, std::int64_t)>& progress = {});

}  // namespace quarrion
