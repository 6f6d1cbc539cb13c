#include "scan/folder_walker.h"

#include "platform/errors.h"
#include "platform/local_time.h"
#include "scan/folder_readers.h"
#include "scan/owner_lookup.h"
#include "scan/path_parts.h"
#include "scan/scan_counters.h"
#include "scan/walk_totals.h"
#include "settings/error_log.h"

#include <dirent.h>
#include <fcntl.h>

#include <cstring>
#include <unordered_set>
#include <vector>

namespace quarrion {
namespace {

constexpr const char* kModule = "modProcessFiles";
constexpr const char* kProcedure = "getSubFolderInformation";

// Commit pacing: the views read committed rows through their own connection,
// so a commit is what makes the walk's progress visible to them.
constexpr std::int64_t kCommitRows = 50000;
constexpr std::int64_t kCommitIntervalMs = 1000;
// Inside a folder of very many files the pulse still comes this often; the
// clock is read only every kEntriesPerClockCheck entries.
constexpr std::int64_t kPulseIntervalMs = 200;
constexpr unsigned kEntriesPerClockCheck = 256;

// Commits the walk's rows in batches when the walk owns the transaction.
class RowBatches {
public:
    RowBatches(clsSearch& search, std::int64_t intervalMs)
        : search_(search), db_(search.database().db()), intervalMs_(intervalMs) {
        if (!db_.inTransaction()) {
            db_.begin();
            owns_ = true;
        }
        lastRows_ = search_.rowsStored();
        lastCommit_ = tickCountMs();
    }
    ~RowBatches() {
        if (!owns_ || failed_) return;  // a failed commit leaves no transaction
        try {
            db_.commit();
        } catch (const std::exception& e) {
            // After a full disk was reported the rows since the last commit
            // are lost; what was committed stays consistent.
            if (!search_.storageFailed()) logError(e, kModule, kProcedure);
        }
    }
    void maybeCommit(std::int64_t now) {
        if (!owns_) return;
        if (search_.rowsStored() - lastRows_ < kCommitRows && now - lastCommit_ < intervalMs_) return;
        lastRows_ = search_.rowsStored();
        lastCommit_ = now;
        if (search_.storageFailed()) return;
        try {
            db_.commit();
            db_.begin();
        } catch (const DatabaseError& e) {
            failed_ = true;
            if (!search_.noteStorageFailure(e)) throw;
        }
    }

private:
    clsSearch& search_;
    Database& db_;
    std::int64_t intervalMs_;
    bool owns_ = false;
    bool failed_ = false;
    std::int64_t lastRows_ = 0;
    std::int64_t lastCommit_ = 0;
};

// Device and inode (FolderIdentity serves files as well) as a hash key.
struct IdentityHash {
    size_t operator()(const FolderIdentity& id) const noexcept {
        return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.inode) * 0x9e3779b97f4a7c15ULL ^
                                          static_cast<std::uint64_t>(id.device));
    }
};

// One folder being walked: the visit a recursive walk would have on its call
// stack.
struct Frame {
    std::shared_ptr<FolderJob> job;
    const ListingChunk* chunk = nullptr;  // the chunk being walked
    size_t next = 0;                      // its next entry
    size_t pathLength = 0;  // the folder's path is the walk's path buffer up to here
    FolderAttributes attributes;
    std::int64_t childSum = 0;  // sizes of the rows stored for its entries
    std::int64_t childAllocated = 0;  // their allocatedSize
};

// What the settings leave out of a walk.
ReadingRules readingRules(const clsSettings& settings) {
    ReadingRules rules;
    rules.oneFileSystem = settings.oneFileSystem;
    rules.excludes = ExcludePatterns(settings.excludePatterns);
    return rules;
}

// The writing side of a scan: takes the folders' listings from the readers in
// depth-first order and writes every row on this one thread.
//
// A walk of a folder with no rows at or below it yet ("fresh", the usual case)
// keeps each folder's sum in memory and writes its completion mark with its
// row: no row of it can be refused or already there, so the sum of the rows
// stored equals what the database would add up. Otherwise ("careful") every
// folder is first checked for a completion mark, and its sum and mark go
// through the database, so rows kept from earlier walks count as they are.
class FolderWalk {
public:
    FolderWalk(clsSearch& search, ScanUi& ui, const WalkOptions& options)
        : search_(search), ui_(ui), batches_(search, options.commitIntervalMs.value_or(kCommitIntervalMs)),
          readers_(options.readers.value_or(FolderReaders::defaultReaderCount()),
                   options.descriptorBudget.value_or(DescriptorPool::defaultBudget()), options.hooks,
                   readingRules(search.settings())),
          totals_(search.database().db()) {}

    void run(const std::string& folderPath, const FolderAttributes& attributes) {
        path_ = addBackslash(folderPath);
        careful_ = search_.database().holdsRowsAtOrBelow(path_);
        totals_.beginWalk(path_, careful_);
        std::string top = path_;
        if (top.size() > 1) top.pop_back();
        enterFolder(readers_.topJob(top), attributes);
        while (!stack_.empty()) step();
        if (search_.storageFailed()) totals_.stopWriting();
        totals_.endWalk();
    }

private:
    // One entry of the deepest folder, or that folder's end.
    void step() {
        Frame& frame = stack_.back();
        if (!frame.chunk || frame.next >= frame.chunk->entries.size()) {
            frame.chunk = readers_.nextChunk(*frame.job);
            frame.next = 0;
            if (!frame.chunk) {
                finishFolder();
                return;
            }
        }
        const ListingChunk& chunk = *frame.chunk;
        const ListedEntry& entry = chunk.entries[frame.next++];
        path_.resize(frame.pathLength);
        path_.append(chunk.name(entry));
        if (entry.isDirectory()) {
            path_.push_back('/');
            FolderAttributes child;
            if (entry.statError == 0) {
                child.dateAccessed = entry.status.accessed;
                child.dateModified = entry.status.modified;
                child.ownerUid = entry.status.uid;
                child.allocatedSize = entry.status.allocated;
            }
            const size_t depth = stack_.size();
            enterFolder(chunk.jobs[entry.job], child);
            if (stack_.size() == depth) path_.resize(stack_.back().pathLength);
        } else {
            recordFile(entry);
        }
    }

    // Visits the folder whose path the path buffer holds: the counters, the
    // panels, the pulse, the cancel and completion checks; then waits for it
    // to open and pushes its frame, or records it at once when it has nothing
    // to list.
    void enterFolder(const std::shared_ptr<FolderJob>& job, const FolderAttributes& attributes) {
        const size_t length = path_.size();
        try {
            if (!beginVisit()) return;
            switch (readers_.open(*job)) {
                case FolderState::Vanished:
                    return;
                case FolderState::Unlistable:
                    // Cannot be listed: recorded as empty, so the walk ends.
                    recordFolder(length, attributes, {});
                    return;
                case FolderState::NotDiskSpace: {
                    // No disk space of this walk, or leads back up: recorded
                    // as empty, its own blocks not counted.
                    FolderAttributes empty = attributes;
                    empty.allocatedSize = 0;
                    recordFolder(length, empty, {});
                    return;
                }
                case FolderState::Failed:
                    failJob(*job);
                    return;
                default:
                    break;
            }
            Frame frame;
            frame.job = job;
            frame.pathLength = length;
            frame.attributes = attributes;
            stack_.push_back(std::move(frame));
            totals_.enterFolder(path_);
        } catch (const std::exception& e) {
            failVisit(e);
        }
    }

    // The steps of a folder's entry; false when the visit ends there.
    bool beginVisit() {
        ScanCounters& counters = scanCounters();
        ++counters.visitCount;
        const std::int64_t now = tickCountMs();
        if (counters.rateCounter % 20 == 0) {
            const std::int64_t elapsed = now - counters.scanStartTick;
            if (elapsed != 0) {
                ui_.setRatePanel(rateText(counters.visitCount, elapsed));
                counters.rateCounter = 1;
            }
        }
        ++counters.rateCounter;
        ui_.setPathPanel(path_);
        pulse(now);
        if (search_.CancelScan) {
            readers_.stopReadingAhead();
            return false;
        }
        return !careful_ || !search_.getLastScanStopTimeByLocationKey(path_).has_value();
    }

    void pulse(std::int64_t now) {
        ui_.pulse();
        lastPulse_ = now;
        batches_.maybeCommit(now);
    }

    void recordFile(const ListedEntry& entry) {
        ScanCounters& counters = scanCounters();
        ++counters.visitCount;
        std::string_view owner;
        if (search_.settings().getOwnerInfo)
            owner = entry.statError == 0 ? std::string_view(ownerLookup().ownerOfUid(entry.status.uid)) : "unknown";
        std::optional<std::int64_t> accessed, modified;
        std::int64_t size = 0, allocated = 0;
        if (entry.statError == 0) {
            accessed = entry.status.accessed;
            modified = entry.status.modified;
            size = entry.status.size;
            if (entry.status.links <= 1 || linkedFilesMet_.insert({entry.status.device, entry.status.inode}).second)
                allocated = entry.status.allocated;
        }
        if (search_.updateDetail(std::string_view(path_), {}, size, accessed, modified, owner, std::nullopt,
                                 allocated)) {
            stack_.back().childSum += size;
            stack_.back().childAllocated += allocated;
            totals_.addFile(search_.lastExtension(), owner, size);
        }
        if (++entriesSinceClock_ >= kEntriesPerClockCheck) {
            entriesSinceClock_ = 0;
            const std::int64_t now = tickCountMs();
            if (now - lastPulse_ >= kPulseIntervalMs) pulse(now);
        }
    }

    // The folder's own row (not for a root) and, unless cancelled, its mark;
    // its parent's sums gain what its row stores.
    void recordFolder(size_t length, const FolderAttributes& attributes, ScanDatabase::ChildSums childSums) {
        path_.resize(length);
        const bool complete = !search_.CancelScan;
        std::optional<ScanDatabase::ChildSums> stored;
        if (!PathView(path_).fullPathNoDrive().empty()) {
            const ScanDatabase::ChildSums sums = careful_ ? search_.database().sumChildSizes(path_) : childSums;
            const std::int64_t size = sums.size;
            const std::int64_t allocated = attributes.allocatedSize + sums.allocatedSize;
            std::string lookedUp;
            std::string_view owner;
            if (search_.settings().getOwnerInfo) {
                if (attributes.ownerUid) {
                    owner = ownerLookup().ownerOfUid(*attributes.ownerUid);
                } else {
                    lookedUp = getFileOwner(path_);
                    owner = lookedUp;
                }
            }
            std::optional<std::int64_t> mark;
            if (complete && !careful_) mark = currentUnixTime();
            if (search_.updateDetail(std::string_view(path_), "File Folder", size, attributes.dateAccessed,
                                     attributes.dateModified, owner, mark, allocated)) {
                stored = ScanDatabase::ChildSums{size, allocated};
            } else if (careful_) {
                // A row left by an earlier, cancelled walk holds a partial
                // sum: it gets the sizes just counted.
                search_.database().setFolderSize(path_, size, allocated);
            }
        }
        if (complete && careful_) search_.database().markFolderComplete(path_);
        if (stored && !stack_.empty() && stack_.back().pathLength < length) {
            stack_.back().childSum += stored->size;
            stack_.back().childAllocated += stored->allocatedSize;
        }
    }

    void finishFolder() {
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        try {
            switch (readers_.state(*frame.job)) {
                case FolderState::Vanished:
                    break;  // deleted while it was listed: as if never met
                case FolderState::Failed:
                    path_.resize(frame.pathLength);
                    failJob(*frame.job);
                    break;
                default:
                    recordFolder(frame.pathLength, frame.attributes, {frame.childSum, frame.childAllocated});
                    break;
            }
        } catch (const std::exception& e) {
            failVisit(e);
        }
        leaveTotals(frame.pathLength);
        path_.resize(stack_.empty() ? 0 : stack_.back().pathLength);
    }

    // The end of a folder's visit for its totals: its files count above it
    // however the visit ended.
    void leaveTotals(size_t length) {
        path_.resize(length);
        try {
            if (search_.storageFailed()) totals_.stopWriting();
            totals_.leaveFolder(path_);
        } catch (const std::exception& e) {
            failVisit(e);
        }
    }

    // A folder whose reading failed: no row and no mark. When it could not be
    // opened because its parent could not be opened again, the parent's visit
    // ends as well (nothing more can be opened through it).
    void failJob(const FolderJob& job) {
        const std::string folder = path_;
        switch (job.failure) {
            case FolderFailure::ParentLost: {
                const size_t parentLength = stack_.empty() ? 0 : stack_.back().pathLength;
                failVisit(AppError(kErrPathNotFound, "cannot open the folder " + folder.substr(0, parentLength) +
                                                         " again"));
                if (!stack_.empty()) abandonDeepest();
                return;
            }
            case FolderFailure::CannotExamine:
                failVisit(systemError(job.error, "cannot examine " + folder));
                return;
            default:
                failVisit(systemError(job.error, "cannot read the folder " + folder));
                return;
        }
    }

    // Ends the deepest folder's visit without its row.
    void abandonDeepest() {
        const size_t length = stack_.back().pathLength;
        stack_.pop_back();
        leaveTotals(length);
        path_.resize(stack_.empty() ? 0 : stack_.back().pathLength);
    }

    void failVisit(const std::exception& e) {
        if (const auto* database = dynamic_cast<const DatabaseError*>(&e); database && search_.noteStorageFailure(*database))
            return;  // said once already
        ui_.setBusyPointer(false);
        logError(e, kModule, kProcedure);
    }

    clsSearch& search_;
    ScanUi& ui_;
    RowBatches batches_;
    FolderReaders readers_;
    WalkTotals totals_;
    bool careful_ = false;
    std::string path_;  // the path of the entry being handled
    std::vector<Frame> stack_;
    // Files with more than one link met so far: later paths of one of them
    // store no disk usage.
    std::unordered_set<FolderIdentity, IdentityHash> linkedFilesMet_;
    std::int64_t lastPulse_ = 0;
    unsigned entriesSinceClock_ = 0;
};

}  // namespace

// Leaves the unique path index out while a walk writes into an empty table
// (no two of its rows can share a path) and builds it once when the walk has
// committed, whatever way it ended. Otherwise it makes sure the index is there.
class PathIndexDuringWalk {
public:
    explicit PathIndexDuringWalk(clsSearch& search) : search_(search), database_(search.database()) {
        Database& db = database_.db();
        if (!db.inTransaction() && database_.detailsIsEmpty()) {
            database_.dropPathIndex();
            dropped_ = true;
        } else {
            database_.ensurePathIndex();
        }
    }
    ~PathIndexDuringWalk() {
        if (!dropped_ || search_.storageFailed()) return;  // tried again before the next walk
        try {
            database_.ensurePathIndex();
        } catch (const std::exception& e) {
            // Tried again before the next walk; a full disk was said already.
            if (!search_.storageFailed()) logError(e, kModule, kProcedure);
        }
    }

private:
    clsSearch& search_;
    ScanDatabase& database_;
    bool dropped_ = false;
};

void getSubFolderInformation(const std::string& folderPath, clsSearch& search, ScanUi& ui,
                             const FolderAttributes& attributes, const WalkOptions& options) {
    try {
        PathIndexDuringWalk pathIndex(search);
        FolderWalk walk(search, ui, options);
        walk.run(folderPath, attributes);
    } catch (const std::exception& e) {
        ui.setBusyPointer(false);
        logError(e, kModule, kProcedure);
    }
}

std::string getFolderFileDate(std::int64_t unixSeconds) {
    try {
        return formatLocalDateTime(unixSeconds);
    } catch (const std::exception& e) {
        logError(e, kModule, "getFolderFileDate");
        return {};
    }
}

bool canListFiles(const std::string& folder) {
    DirectoryStream stream;
    if (stream.open(AT_FDCWD, folder.c_str(), /*followLink=*/true) != 0) return false;
    DirectoryEntry entry;
    stream.next(entry);
    return stream.error() == 0;
}

bool canReadLastAccess(const std::string& folder) {
    EntryStatus status;
    return statPath(folder.c_str(), status) == 0;
}

}  // namespace quarrion
