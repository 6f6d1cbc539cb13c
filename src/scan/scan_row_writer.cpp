#include "scan/scan_row_writer.h"

#include "platform/local_time.h"
#include "platform/path_parts.h"
#include "platform/size_sum.h"
#include "scan/owner_lookup.h"
#include "scan/walk_control.h"
#include "settings/error_log.h"

#include <sys/stat.h>

namespace quarrion {
namespace {

constexpr const char* kModule = kScanModule;
constexpr const char* kProcedure = "getSubFolderInformation";

// Commit pacing: the views read committed rows through their own connection,
// so a commit is what makes the walk's progress visible to them.
constexpr std::int64_t kCommitRows = 50000;

std::string_view kindText(FileKind kind) {
    switch (kind) {
        case FileKind::Link: return "link";
        case FileKind::Special: return "special";
        default: return {};
    }
}

}  // namespace

FileKind fileKindOfMode(std::uint32_t mode) {
    if (S_ISREG(mode) || S_ISDIR(mode)) return FileKind::Regular;
    return S_ISLNK(mode) ? FileKind::Link : FileKind::Special;
}

ScanRowWriter::RowIndexesDuringWalk::RowIndexesDuringWalk(ScanRecorder& recorder, bool rowsReadDuringWalk)
    : recorder_(recorder) {
    ScanDatabase& database = recorder_.database();
    // No two rows of a walk into an empty table can share a path.
    if (!database.db().inTransaction() && database.detailsIsEmpty()) {
        database.dropRowIndexes(/*childIndexToo=*/!rowsReadDuringWalk);
        dropped_ = true;
    } else {
        database.ensureRowIndexes();
    }
}

ScanRowWriter::RowIndexesDuringWalk::~RowIndexesDuringWalk() {
    // Unless built now, tried again before the next walk.
    if (dropped_ && !recorder_.storageFailed()) {
        try {
            try {
                recorder_.database().ensureRowIndexes(buildUntil_);
            } catch (const DuplicateKeyError&) {
                // A kept row the walk did not know of (a row whose parent
                // folder is not the folder holding it): the first row of
                // the path stays, as the index would have had it.
                if (!keptRows_) throw;
                recorder_.database().removeLaterDuplicatePaths();
                recorder_.database().ensureRowIndexes(buildUntil_);
            }
        } catch (const std::exception& e) {
            // A full disk was said already.
            if (!recorder_.storageFailed()) logError(e, kModule, kProcedure);
        }
    }
    if (buildUntil_) recorder_.database().db().deferCheckpoints(false);
}

bool ScanRowWriter::RowIndexesDuringWalk::leaveOutForCarefulWalk(const std::string& folderKey,
                                                                 bool batchesOwnTransaction) {
    if (dropped_ || !batchesOwnTransaction || !recorder_.database().holdsEveryRow(folderKey)) return false;
    // Kept up row by row, the index of paths tens of kilobytes long made the
    // scan again after a cancel of a deep chain slower than the first.
    recorder_.database().dropRowIndexes(/*childIndexToo=*/false);
    dropped_ = true;
    keptRows_ = true;
    return true;
}

void ScanRowWriter::RowIndexesDuringWalk::endBy(std::int64_t untilTickMs) {
    buildUntil_ = untilTickMs;
    recorder_.database().db().deferCheckpoints(true);
}

void ScanRowWriter::RowIndexesDuringWalk::finish() {
    if (!dropped_) return;
    dropped_ = false;
    recorder_.database().ensureRowIndexes();
}

ScanRowWriter::RowBatches::RowBatches(ScanRecorder& recorder, std::int64_t intervalMs, bool rowsCannotCollide)
    : recorder_(recorder), db_(recorder.database().db()), intervalMs_(intervalMs) {
    if (!db_.inTransaction()) {
        db_.begin();
        owns_ = true;
        // Several rows per insert: nothing can refuse one of them.
        if (rowsCannotCollide) recorder_.holdRows(true);
    }
    lastRows_ = recorder_.rowsStored();
    lastCommit_ = tickCountMs();
}

ScanRowWriter::RowBatches::~RowBatches() {
    if (!owns_) return;
    try {
        // Rows are held only while the batches own the transaction; after a
        // failed commit nothing is held (rows are stored before each commit).
        recorder_.holdRows(false);
        if (failed_) return;  // a failed commit leaves no transaction
        db_.commit();
    } catch (const std::exception& e) {
        // After a full disk was reported the rows since the last commit
        // are lost; what was committed stays consistent.
        if (!recorder_.storageFailed()) logError(e, kModule, kProcedure);
    }
}

void ScanRowWriter::RowBatches::maybeCommit(std::int64_t now) {
    if (!owns_) return;
    if (recorder_.rowsStored() - lastRows_ < kCommitRows && now - lastCommit_ < intervalMs_) return;
    lastRows_ = recorder_.rowsStored();
    lastCommit_ = now;
    if (recorder_.storageFailed()) return;
    try {
        recorder_.storeHeldRows();
        db_.commit();
        db_.begin();
    } catch (const DatabaseError& e) {
        failed_ = true;
        if (!recorder_.noteStorageFailure(e)) throw;
    }
}

void ScanRowWriter::RowBatches::finish() {
    if (!owns_ || failed_) return;
    owns_ = false;
    recorder_.holdRows(false);
    db_.commit();
}

ScanRowWriter::ScanRowWriter(WalkControl& control, std::int64_t commitIntervalMs, bool rowsReadDuringWalk)
    : control_(control), recorder_(control.recorder()), rowIndexes_(recorder_, rowsReadDuringWalk),
      batches_(recorder_, commitIntervalMs, rowIndexes_.pathIndexLeftOut()), totals_(recorder_.database().db()),
      figures_(control.folderFiguresSink()), linkHolders_(recorder_.database().db()) {}

ScanRowWriter::~ScanRowWriter() = default;

void ScanRowWriter::beginWalk(const std::string& folderKey) {
    careful_ = recorder_.database().holdsRowsAtOrBelow(folderKey);
    walkedFolder_ = withTrailingSlash(folderKey);
    walkedSizesBefore_ = recorder_.database().folderRowSizes(walkedFolder_);
    open_.clear();
    if (careful_)
        for (const LinkedFile& file : linkHoldersBelow(recorder_.database().db(), folderKey))
            linkedFilesMet_.insert({static_cast<dev_t>(file.device), static_cast<ino_t>(file.inode)});
    totals_.beginWalk(folderKey, careful_);
    unrecorded_.beginWalk(recorder_.database().db(), walkedFolder_, /*fresh=*/!careful_);
    if (figures_ && careful_) figures_->figuresNotGiven();
    keptRowsInMemory_ = false;
    walkedFolderKept_.reset();
    if (careful_) {
        // Looked up while the path index is there.
        if (!PathView(walkedFolder_).pathAfterDrive().empty())
            walkedFolderKept_ = recorder_.database().keptRow(walkedFolder_);
        keptRowsInMemory_ = rowIndexes_.leaveOutForCarefulWalk(walkedFolder_, batches_.ownsTransaction());
        // The kept file rows read at each folder's entry give its own files' totals.
        if (keptRowsInMemory_) totals_.countOwnFilesInMemory();
    }
}

ScanDatabase::KeptRow* ScanRowWriter::keptRow(std::string_view path, size_t depth) {
    if (depth == 0) return path == walkedFolder_ && walkedFolderKept_ ? &*walkedFolderKept_ : nullptr;
    OpenFolder& folder = open_[depth - 1];
    if (!folder.kept) return nullptr;
    const auto it = folder.kept->find(std::string(path.substr(folder.keyLength)));
    return it == folder.kept->end() ? nullptr : &it->second;
}

ScanDatabase::ChildSums ScanRowWriter::keptAndNewSums(const OpenFolder& folder) {
    ScanDatabase::ChildSums sums{folder.size, folder.allocatedSize};
    if (folder.kept)
        for (const auto& [name, row] : *folder.kept) {
            sums.size = addSizes(sums.size, row.sizes.size);
            sums.allocatedSize = addSizes(sums.allocatedSize, row.sizes.allocatedSize);
        }
    return sums;
}

bool ScanRowWriter::markedComplete(const std::string& folderKey) {
    if (!keptRowsInMemory_) return recorder_.database().folderCompletion(folderKey).has_value();
    const ScanDatabase::KeptRow* kept = keptRow(folderKey, open_.size());
    return kept && kept->complete;
}

void ScanRowWriter::endWalk() {
    recorder_.storeHeldRows();  // the totals above the walk read the rows
    if (recorder_.storageFailed()) totals_.stopWriting();
    totals_.endWalk();
    if (!recorder_.storageFailed()) unrecorded_.endWalk();
    // The rows of the folders above (recorded by an earlier, wider walk) stay
    // the sums of what they hold: they change by what the walked folder did.
    // A walk into an empty table has no folder rows above it.
    const PathView walked(walkedFolder_);
    if (recorder_.storageFailed() || rowIndexes_.pathIndexLeftOut() || walked.pathAfterDrive().empty()) return;
    const ScanDatabase::ChildSums after = recorder_.database().folderRowSizes(walkedFolder_);
    addToFolderRowsAtAndAbove(recorder_.database().db(), std::string(walked.parentFolder()),
                              after.size - walkedSizesBefore_.size,
                              after.allocatedSize - walkedSizesBefore_.allocatedSize);
}

void ScanRowWriter::enterFolder(const std::string& folderKey) {
    OpenFolder& folder = open_.emplace_back();
    unrecorded_.enterFolder(folderKey);
    totals_.enterFolder(folderKey);
    if (keptRowsInMemory_) {
        folder.keyLength = folderKey.size();
        recorder_.database().forEachKeptChild(
            folderKey, [&](std::string_view name, const ScanDatabase::KeptRow& row,
                           const ScanDatabase::KeptFileGroups* file) {
                if (!folder.kept) folder.kept = std::make_unique<KeptRows>();
                folder.kept->emplace(name, row);
                if (file) totals_.addKeptFile(file->extension, file->owner, row.sizes.size, row.sizes.allocatedSize);
            });
    }
}

void ScanRowWriter::recordFile(std::string_view path, const FileFacts* facts) {
    std::string_view owner;
    if (control_.lookUpOwners())
        owner = facts && facts->ownerUid ? std::string_view(ownerLookup().ownerOfUid(*facts->ownerUid)) : "unknown";
    std::optional<std::int64_t> accessed, modified;
    std::int64_t size = 0, allocated = 0;
    bool holdsLinkedBlocks = false;
    EntryIdentity identity;
    if (facts) {
        accessed = facts->accessed;
        modified = facts->modified;
        size = facts->size;
        holdsLinkedBlocks = facts->links > 1 && linkedFilesMet_.insert({facts->device, facts->inode}).second;
        if (facts->links <= 1 || holdsLinkedBlocks) allocated = facts->allocated;
        if (facts->links > 1) {
            identity.device = static_cast<std::uint64_t>(facts->device);
            identity.inode = static_cast<std::uint64_t>(facts->inode);
            identity.links = facts->links;
        }
        identity.kind = kindText(facts->kind);
    }
    // An entry that could not be examined (listed in a folder that may not
    // be entered) has sizes unknown, not 0.
    const std::optional<std::int64_t> knownSize = facts ? std::optional(size) : std::nullopt;
    const std::optional<std::int64_t> knownAllocated = facts ? std::optional(allocated) : std::nullopt;
    // A path kept from an earlier walk keeps its row, as the path index
    // refuses a second one.
    if ((keptRowsInMemory_ && keptRow(path, open_.size())) ||
        !recorder_.storeRow(path, {}, knownSize, accessed, modified, owner, std::nullopt, knownAllocated, identity))
        return;
    if (holdsLinkedBlocks && allocated > 0) {
        try {
            linkHolders_.record(path, {static_cast<std::uint64_t>(facts->device),
                                       static_cast<std::uint64_t>(facts->inode)});
        } catch (const DatabaseError& e) {
            if (!recorder_.noteStorageFailure(e)) throw;
        }
    }
    if (open_.empty()) return;
    open_.back().size = addSizes(open_.back().size, size);
    open_.back().allocatedSize = addSizes(open_.back().allocatedSize, allocated);
    ++open_.back().files;
    totals_.addFile(recorder_.lastExtension(), owner, size, allocated);
}

void ScanRowWriter::recordFolder(const std::string& folderKey, const FolderAttributes& attributes, bool entered) {
    const bool complete = !control_.cancelRequested();
    // The folder's parent among the open folders, if any.
    const size_t depth = open_.size() - (entered && !open_.empty() ? 1 : 0);
    std::optional<ScanDatabase::ChildSums> stored;
    ScanDatabase::KeptRow* kept = nullptr;
    const bool root = PathView(folderKey).pathAfterDrive().empty();
    if (!root) {
        ScanDatabase::ChildSums sums;
        if (careful_ && keptRowsInMemory_ && entered && !open_.empty())
            sums = keptAndNewSums(open_.back());
        else if (careful_)
            sums = recorder_.database().sumChildSizes(folderKey);
        else if (entered && !open_.empty())
            sums = open_.back();
        const std::int64_t allocated = addSizes(attributes.allocatedSize, sums.allocatedSize);
        if (sums.size == kLargestSize || allocated == kLargestSize) recorder_.noteSizeAtLimit(folderKey);
        std::string lookedUp;
        std::string_view owner;
        if (control_.lookUpOwners()) {
            if (attributes.ownerUid) {
                owner = ownerLookup().ownerOfUid(*attributes.ownerUid);
            } else {
                lookedUp = fileOwner(folderKey);
                owner = lookedUp;
            }
        }
        // Without the path index the walk knows the kept row, if any, and
        // marks a new row as it stores it.
        kept = keptRowsInMemory_ ? keptRow(folderKey, depth) : nullptr;
        std::optional<std::int64_t> mark;
        if (complete && (!careful_ || (keptRowsInMemory_ && !kept))) mark = currentUnixTime();
        EntryIdentity identity;
        identity.ownSize = attributes.ownSize;
        identity.device = attributes.device;
        if (!kept && recorder_.storeRow(std::string_view(folderKey), "File Folder", sums.size, attributes.dateAccessed,
                                        attributes.dateModified, owner, mark, allocated, identity)) {
            stored = ScanDatabase::ChildSums{sums.size, allocated};
        } else if (kept) {
            // A row left by an earlier, cancelled walk holds a partial
            // sum: it gets the sizes just counted.
            recorder_.database().setRowSizes(kept->idx, sums.size, allocated);
            kept->sizes = {sums.size, allocated};
        } else if (careful_ && !keptRowsInMemory_) {
            recorder_.database().setFolderSize(folderKey, sums.size, allocated);
        }
    }
    if (complete && careful_) {
        if (kept)
            recorder_.database().markRowComplete(kept->idx);
        else if (!keptRowsInMemory_)
            recorder_.database().markFolderComplete(folderKey);
    }
    if (entered && !open_.empty()) open_.back().recorded = true;
    const std::int64_t files = entered && !open_.empty() ? open_.back().files : 0;
    if (figures_ && !careful_) {
        if (stored) {
            figures_->folderRecorded(folderKey, stored->size, stored->allocatedSize, files);
        } else if (root) {
            const ScanDatabase::ChildSums direct = entered && !open_.empty() ? open_.back() : ScanDatabase::ChildSums{};
            figures_->folderRecorded(folderKey, direct.size, direct.allocatedSize, files);
        }
    }
    if (stored && depth > 0) {
        open_[depth - 1].size = addSizes(open_[depth - 1].size, stored->size);
        open_[depth - 1].allocatedSize = addSizes(open_[depth - 1].allocatedSize, stored->allocatedSize);
        open_[depth - 1].files += files;
    }
}

void ScanRowWriter::leaveFolder(const std::string& folderKey) {
    if (open_.empty()) {
        totals_.leaveFolder(folderKey);
        return;
    }
    // Gone however the totals end: the names below view its kept rows.
    struct PopWhenDone {
        std::vector<OpenFolder>& open;
        ~PopWhenDone() { open.pop_back(); }
    } pop{open_};
    const OpenFolder& folder = open_.back();
    bool foldersBelowKnown = false;
    if (keptRowsInMemory_) {
        otherFoldersBelow_.clear();
        foldersBelowKnown = unrecorded_.foldersWithoutRowsBelow(folderKey, otherFoldersBelow_);
        if (foldersBelowKnown && folder.kept)
            for (const auto& [name, row] : *folder.kept)
                if (name.ends_with('/')) otherFoldersBelow_.push_back(name);
    }
    unrecorded_.leaveFolder(folderKey, folder.recorded);
    if (recorder_.storageFailed()) totals_.stopWriting();
    totals_.leaveFolder(folderKey, foldersBelowKnown ? &otherFoldersBelow_ : nullptr);
}

void ScanRowWriter::leaveFolderUnrecorded(const std::string& folderKey) {
    if (!open_.empty()) open_.pop_back();
    unrecorded_.leaveFolderUnrecorded(folderKey);
    totals_.leaveFolderUnrecorded();
}

void ScanRowWriter::pace(std::int64_t nowMs) { batches_.maybeCommit(nowMs); }

void ScanRowWriter::endBy(std::int64_t untilTickMs) { rowIndexes_.endBy(untilTickMs); }

void ScanRowWriter::finish() {
    batches_.finish();
    rowIndexes_.finish();
}

}  // namespace quarrion
