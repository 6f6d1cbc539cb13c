#pragma once
// ScanRowWriter: the writing side of a scan. It is fed a tree depth first --
// a folder is entered, its files arrive, its subfolders are entered and left
// in turn, the folder is left -- and writes the rows a scan stores: each
// file's row as it arrives, each folder's row with the sums of its entries
// and its completion mark when it is left, the stored folder totals (see
// walk_totals.h), in batched transactions. The folder walker feeds it from
// the disk and the ncdu importer from a file; neither writes a row itself.
//
// A fresh walk (no rows at or below its folder when it begins, the usual
// case and every import) keeps each folder's sums in memory and writes its
// mark with its row, and hands each folder's figures to the scan's
// FolderFiguresSink, when it has one, as it records the folder. A careful
// walk (rows kept from earlier walks count as they are) works the sums out
// from the database and marks through it.
//
// Disk usage: a file with several hard links counts its blocks at the first
// of its paths met (0 at the later ones); its size counts at every path. A
// folder's allocatedSize is its own blocks plus its entries'. The path that
// holds the blocks is noted in linkHolders (see link_holders.h); a careful
// walk starts from the holders kept below its folder, so that a path met now
// of a file whose blocks a kept row holds stores 0.
//
// A careful walk of a folder that holds the whole table (the scan again after
// a cancel) goes without the unique path index too, as a walk into an empty
// table does: it keeps the names and marks of the rows kept in each folder
// it has entered (their files count for the folder's totals from there), and
// passes over a second row for a kept path as the index would have refused it.
// What it does not meet below a folder it walked is then only the kept
// folders and the folders an earlier walk left without rows
// (unrecorded_chains.h), which are all its totals look for.
//
// While it lives, an empty `details` table goes without its unique path index
// and, when nothing reads the rows before the writer goes, without its
// folder-children index as well (each built once when the writer goes; after
// a cancel only as long as endBy allows), and
// the writer owns the transaction
// unless the caller has one open. Database failures are raised to the caller
// except where a method says otherwise.

#include "scan/folder_figures_sink.h"
#include "scan/scan_recorder.h"
#include "scan/unrecorded_chains.h"
#include "scan/walk_totals.h"
#include "store/link_holders.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quarrion {

class WalkControl;

// What a scan knows of a folder before its entries: its own times (Unix
// seconds; nothing for none) and its owner, which give its own row.
struct FolderAttributes {
    std::optional<std::int64_t> dateAccessed;
    std::optional<std::int64_t> dateModified;
    std::optional<uid_t> ownerUid;  // nothing: the owner is looked up by path
    std::int64_t allocatedSize = 0;  // its own blocks on disk, without its entries'
    std::optional<std::int64_t> ownSize;  // its own apparent size (st_size), without its entries'
    std::optional<std::uint64_t> device;
};

// What kind of file a file's row is, for an ncdu export ("notreg").
enum class FileKind : unsigned char { Regular, Link, Special };
// The kind of a file of mode st_mode.
FileKind fileKindOfMode(std::uint32_t mode);

// What a file's row records. A file that could not be examined has no facts:
// size 0, no times, owner "unknown".
struct FileFacts {
    std::int64_t size = 0;       // apparent size
    std::int64_t allocated = 0;  // bytes on disk
    std::optional<std::int64_t> accessed;
    std::optional<std::int64_t> modified;
    std::optional<uid_t> ownerUid;  // nothing: owner "unknown"
    std::uint64_t links = 1;        // hard links; above 1 the device and inode tell the file
    dev_t device = 0;
    ino_t inode = 0;
    FileKind kind = FileKind::Regular;
};

class ScanRowWriter {
public:
    // Commits at least every commitIntervalMs (0: at every pace call).
    // rowsReadDuringWalk: the views read the rows as they are committed, so
    // the folder-children index is kept up all along.
    // The rows go through control's record writer; whether owners are looked
    // up, and whether the scan is cancelled, is read from control at each row.
    ScanRowWriter(WalkControl& control, std::int64_t commitIntervalMs, bool rowsReadDuringWalk = true);
    // Commits what is left (a failure is logged, never raised) and builds the
    // indexes that were left out.
    ~ScanRowWriter();
    ScanRowWriter(const ScanRowWriter&) = delete;
    ScanRowWriter& operator=(const ScanRowWriter&) = delete;

    // Starts the walk of folderKey (ending in "/"); decides fresh or careful.
    void beginWalk(const std::string& folderKey);
    // True when rows at or below the walked folder were there before.
    bool careful() const { return careful_; }
    // A careful walk's check at a folder's entry (the folder it is in
    // entered, the folder itself not yet): true when the folder's row was
    // marked complete by an earlier walk.
    bool markedComplete(const std::string& folderKey);
    // Restores the totals of the folders above the walked one, and changes
    // their rows' sizes by the change of the walked folder's (a folder
    // forgotten and walked again below an earlier walk's folders).
    void endWalk();

    // A folder's visit begins (after its own checks); its entries follow.
    void enterFolder(const std::string& folderKey);
    // The file at path (complete, no trailing "/") in the deepest folder
    // entered; facts is null for a file that could not be examined (its
    // row's sizes are then null: unknown, not 0).
    void recordFile(std::string_view path, const FileFacts* facts);
    // The folder's own row (none for a root) and, unless the scan is
    // cancelled, its mark. entered: the folder was entered and its entries'
    // sums give its size; otherwise it counts as empty (not listable, not
    // entered). Either way its row's sizes count in the parent's sums.
    void recordFolder(const std::string& folderKey, const FolderAttributes& attributes, bool entered);
    // The end of an entered folder's visit, however it ended (recorded, failed
    // or abandoned): its files count for the totals above it.
    void leaveFolder(const std::string& folderKey);
    // The end of an entered folder's visit that leaves it as if never
    // entered (a cancelled walk gives up the folders still open): no row was
    // or will be written for it, its sums count nowhere and nothing is
    // stored for its totals. Only for a folder whose parent, if open, ends
    // the same way.
    void leaveFolderUnrecorded(const std::string& folderKey);

    // Commits when enough rows or time have gone by since the last commit.
    void pace(std::int64_t nowMs);
    // The walk was cancelled: the rest of its end (the last commit and the
    // indexes left out) is over by untilTickMs (tickCountMs) at the latest.
    // Its commits leave the write-ahead log for the next commit or the close
    // to copy, and an index build still running then is given up: the
    // index is built at the start of the next walk, and the rows are read
    // without it meanwhile.
    void endBy(std::int64_t untilTickMs);
    // Commits and builds the left-out indexes now, raising what fails (a
    // DuplicateKeyError when two rows share a path); the destructor then has
    // nothing left to do. Nothing is to be written after it.
    void finish();

private:
    class RowIndexesDuringWalk {
    public:
        RowIndexesDuringWalk(ScanRecorder& recorder, bool rowsReadDuringWalk);
        ~RowIndexesDuringWalk();
        void finish();
        // No two rows of the walk can share a path: the table was empty.
        bool pathIndexLeftOut() const { return dropped_; }
        // Leaves the path index out for a careful walk of folderKey when the
        // writer's batches own the transaction and the folder holds every
        // row (ScanDatabase::holdsEveryRow); true when it did.
        bool leaveOutForCarefulWalk(const std::string& folderKey, bool batchesOwnTransaction);
        // See ScanRowWriter::endBy.
        void endBy(std::int64_t untilTickMs);

    private:
        ScanRecorder& recorder_;
        bool dropped_ = false;
        bool keptRows_ = false;  // dropped for a careful walk: earlier rows may repeat a path
        std::optional<std::int64_t> buildUntil_;
    };
    class RowBatches {
    public:
        // rowsCannotCollide: rows are held and stored several per insert
        // (see ScanRecorder::holdRows) while the batches own the transaction.
        RowBatches(ScanRecorder& recorder, std::int64_t intervalMs, bool rowsCannotCollide);
        ~RowBatches();
        void maybeCommit(std::int64_t now);
        void finish();
        bool ownsTransaction() const { return owns_; }

    private:
        ScanRecorder& recorder_;
        Database& db_;
        std::int64_t intervalMs_;
        bool owns_ = false;
        bool failed_ = false;
        std::int64_t lastRows_ = 0;
        std::int64_t lastCommit_ = 0;
    };
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Identity& other) const { return device == other.device && inode == other.inode; }
    };
    struct IdentityHash {
        size_t operator()(const Identity& id) const noexcept {
            return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.inode) * 0x9e3779b97f4a7c15ULL ^
                                              static_cast<std::uint64_t>(id.device));
        }
    };

    WalkControl& control_;
    ScanRecorder& recorder_;
    // Declared in this order: the batches commit before the index is built.
    RowIndexesDuringWalk rowIndexes_;
    RowBatches batches_;
    WalkTotals totals_;
    bool careful_ = false;
    std::string walkedFolder_;                     // the key of the walk's folder
    ScanDatabase::ChildSums walkedSizesBefore_;    // its row's sizes before the walk
    // Sums of the rows stored for the entries of each folder entered, and
    // the file rows stored at any depth below it (a fresh walk's).
    // Under a careful walk without the path index, the rows kept directly in
    // it by their names (none when it has none).
    using KeptRows = std::unordered_map<std::string, ScanDatabase::KeptRow>;
    struct OpenFolder : ScanDatabase::ChildSums {
        std::int64_t files = 0;
        size_t keyLength = 0;
        bool recorded = false;  // its row was stored or kept
        std::unique_ptr<KeptRows> kept;
    };
    std::vector<OpenFolder> open_;
    // A careful walk without the path index: the walked folder's own row.
    bool keptRowsInMemory_ = false;
    std::optional<ScanDatabase::KeptRow> walkedFolderKept_;
    // The kept row of path, whose folder is open_[depth - 1] (depth 0: the
    // walked folder itself); none when it has none.
    ScanDatabase::KeptRow* keptRow(std::string_view path, size_t depth);
    // Without the path index: the sums of the rows in the open folder, the
    // kept ones (as this walk left them) and those stored now.
    static ScanDatabase::ChildSums keptAndNewSums(const OpenFolder& folder);
    // Where the walk may find rows below folders without rows, and where it
    // leaves such folders.
    UnrecordedChains unrecorded_;
    // Under a careful walk without the path index: the folders directly
    // below the folder being left that may hold rows the walk did not walk.
    std::vector<std::string_view> otherFoldersBelow_;
    FolderFiguresSink* figures_;  // the scan's, or none
    // Files with more than one link met so far: later paths of one of them
    // store no disk usage.
    std::unordered_set<Identity, IdentityHash> linkedFilesMet_;
    LinkHolderWriter linkHolders_;
};

}  // namespace quarrion
