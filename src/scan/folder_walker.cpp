#include "scan/folder_walker.h"

#include "platform/errors.h"
#include "platform/local_time.h"
#include "platform/path_parts.h"
#include "scan/folder_readers.h"
#include "scan/folder_walker_attributes.h"
#include "scan/scan_counters.h"
#include "scan/scan_row_writer.h"
#include "scan/walk_control.h"
#include "settings/error_log.h"
#include "store/scan_database.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

namespace quarrion {
namespace {

constexpr const char* kModule = kScanModule;
constexpr const char* kProcedure = "getSubFolderInformation";

// Committed rows lag at most this far behind the walk.
constexpr std::int64_t kCommitIntervalMs = 1000;
// Inside a folder of very many files the pulse still comes this often; the
// clock is read only every kEntriesPerClockCheck entries.
constexpr std::int64_t kPulseIntervalMs = 200;
constexpr unsigned kEntriesPerClockCheck = 256;
// After a cancel the folders being walked get the rest of their files and
// their rows for this long at most, and the whole walk ends within
// kCancelEndMs, its last commit and index builds with it (see
// folder_walker.h); what is left then of the readers' and the caller's end
// fits in the second a cancel may take.
constexpr std::int64_t kRowsAfterCancelMs = 250;
constexpr std::int64_t kCancelEndMs = 800;

// One folder being walked: the visit a recursive walk would have on its call
// stack. One per folder level open, so kept small (88 bytes): a chunk holds
// at most kChunkEntries entries, and a path is far shorter than 4 GB.
struct Frame {
    std::shared_ptr<FolderJob> job;  // none once its listing was released whole
    const ListingChunk* chunk = nullptr;  // the chunk being walked
    KeptFolderAttributes attributes;
    std::uint32_t next = 0;        // the chunk's next entry
    std::uint32_t pathLength = 0;  // the folder's path is the walk's path buffer up to here
    FolderState state = FolderState::Listing;  // as the last chunk asked for left it
    bool toldNotRead = false;  // an entry could not be looked at, and the UI was told
};
static_assert(sizeof(Frame) <= 88);

// What the settings leave out of a walk, and the scan's own files: the
// database it writes, the files SQLite keeps beside it, and those the caller
// names.
ReadingRules readingRules(const Settings& settings, const std::string& databasePath,
                          const std::vector<std::string>& ownFiles) {
    ReadingRules rules;
    rules.oneFileSystem = settings.oneFileSystem;
    rules.excludes = ExcludePatterns(settings.excludePatterns);
    std::vector<std::string> names = ownFiles;
    if (!databasePath.empty()) {
        names.push_back(databasePath);
        for (const char* companion : kDatabaseCompanions) names.push_back(databasePath + companion);
    }
    for (const std::string& name : names) {
        struct stat info {};
        if (::lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode)) rules.leftOut.push_back({info.st_dev, info.st_ino});
    }
    return rules;
}

// The writing side of a scan: takes the folders' listings from the readers in
// depth-first order and writes every row on this one thread.
//
// The rows go through a ScanRowWriter; a careful walk (see there) first
// checks every folder for a completion mark.
class FolderWalk {
public:
    FolderWalk(WalkControl& control, ScanUi& ui, const WalkOptions& options)
        : control_(control), recorder_(control.recorder()), ui_(ui),
          writer_(control, options.commitIntervalMs.value_or(kCommitIntervalMs), options.rowsReadDuringWalk),
          readers_(options.readers ? FolderReaders::Counts{*options.readers, *options.readers}
                                   : FolderReaders::defaultReaderCounts(),
                   options.descriptorBudget.value_or(DescriptorPool::defaultBudget()), options.hooks,
                   readingRules(control.settings(), control.database().db().path(), options.ownFiles)),
          rowsAfterCancelMs_(options.rowsAfterCancelMs.value_or(kRowsAfterCancelMs)),
          cancelEndMs_(options.cancelEndMs.value_or(kCancelEndMs)) {}

    void run(const std::string& folderPath, const FolderAttributes& attributes) {
        path_ = withTrailingSlash(folderPath);
        writer_.beginWalk(path_);
        std::string top = path_;
        if (top.size() > 1) top.pop_back();
        enterFolder(readers_.topJob(top), attributes);
        while (!stack_.empty()) step();
        if (control_.cancelRequested()) {
            if (cancelSeenMs_ < 0) cancelSeenMs_ = tickCountMs();
            writer_.endBy(cancelSeenMs_ + cancelEndMs_);
        }
        writer_.endWalk();
    }

private:
    // One entry of the deepest folder, or that folder's end.
    void step() {
        if (pastRowsAfterCancel()) {
            leaveUnrecorded();
            return;
        }
        Frame& frame = stack_.back();
        if (!frame.chunk || frame.next >= frame.chunk->entries.size()) {
            if (!frame.job) {  // its listing was released whole as the walk entered its last entry
                finishFolder();
                return;
            }
            frame.chunk = readers_.nextChunk(*frame.job, frame.state);
            frame.next = 0;
            if (!frame.chunk) {
                finishFolder();
                return;
            }
        }
        const ListingChunk& chunk = *frame.chunk;
        const ListedEntry& entry = chunk.entries[frame.next++];
        path_.resize(frame.pathLength);
        if (entry.statError != 0 && entry.statError != ENOENT && !frame.toldNotRead) {
            // Listed but not searchable: its entries' sizes are unknown.
            frame.toldNotRead = true;
            ui_.folderNotRead(path_, entry.statError);
        }
        path_.append(chunk.name(entry));
        if (entry.isDirectory()) {
            path_.push_back('/');
            FolderAttributes child;
            if (entry.statError == 0) {
                child.dateAccessed = entry.status.accessed;
                child.dateModified = entry.status.modified;
                child.ownerUid = entry.status.uid;
                child.allocatedSize = entry.status.allocated;
                child.ownSize = entry.status.size;
                child.device = static_cast<std::uint64_t>(entry.status.device);
            }
            const size_t depth = stack_.size();
            const std::shared_ptr<FolderJob> job = chunk.jobs[entry.job];
            // The last entry of a listing read whole: the listing and its job
            // go now rather than when the walk comes back up (entry and chunk
            // with them).
            if (frame.next == chunk.entries.size() && readers_.releaseListed(*frame.job)) {
                frame.chunk = nullptr;
                frame.job.reset();
                frame.state = FolderState::Listed;
            }
            enterFolder(job, child);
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
        // A folder not entered gives up its job: what readers published of
        // it would otherwise hold read-ahead room for good.
        struct GiveUpUnlessEntered {
            FolderReaders& readers;
            FolderJob& job;
            bool entered = false;
            ~GiveUpUnlessEntered() {
                if (!entered) readers.giveUp(job);
            }
        } notEntered{readers_, *job};
        try {
            if (!beginVisit()) return;
            switch (readers_.open(*job)) {
                case FolderState::Vanished:
                    return;
                case FolderState::Unlistable:
                    // Opened, its listing stopped with an error (read to its
                    // end on this thread): walked as far as it got, then
                    // named in finishFolder.
                    if (job->handle) break;
                    // Cannot be opened: recorded as empty, so the walk ends.
                    ui_.folderNotRead(path_, job->error);
                    recordFolder(length, attributes, /*entered=*/false);
                    return;
                case FolderState::NotDiskSpace: {
                    // No disk space of this walk, or leads back up: recorded
                    // as empty, its own blocks not counted.
                    FolderAttributes empty = attributes;
                    empty.allocatedSize = 0;
                    recordFolder(length, empty, /*entered=*/false);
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
            frame.pathLength = static_cast<std::uint32_t>(length);
            frame.attributes = KeptFolderAttributes(attributes);
            stack_.push_back(std::move(frame));
            notEntered.entered = true;
            writer_.enterFolder(path_);
        } catch (const std::exception& e) {
            failVisit(e);
        }
    }

    // The steps of a folder's entry; false when the visit ends there.
    bool beginVisit() {
        ScanCounters& counters = control_.counters();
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
        if (control_.cancelRequested()) {
            readers_.stopReadingAhead();
            return false;
        }
        return !writer_.careful() || !writer_.markedComplete(path_);
    }

    // True once a cancel came longer than rowsAfterCancelMs_ ago: the
    // folders still open are then left without their rows.
    bool pastRowsAfterCancel() {
        if (!control_.cancelRequested()) return false;
        const std::int64_t now = tickCountMs();
        if (cancelSeenMs_ < 0) cancelSeenMs_ = now;
        return now - cancelSeenMs_ >= rowsAfterCancelMs_;
    }

    void pulse(std::int64_t now) {
        ui_.pulse();
        lastPulse_ = now;
        writer_.pace(now);
    }

    void recordFile(const ListedEntry& entry) {
        ++control_.counters().visitCount;
        if (entry.statError == 0) {
            const EntryStatus& status = entry.status;
            const FileFacts facts{status.size,  status.allocated, status.accessed, status.modified,
                                  status.uid,   status.links,     status.device,   status.inode,
                                  fileKindOfMode(status.mode)};
            writer_.recordFile(path_, &facts);
        } else {
            writer_.recordFile(path_, nullptr);
        }
        if (++entriesSinceClock_ >= kEntriesPerClockCheck) {
            entriesSinceClock_ = 0;
            const std::int64_t now = tickCountMs();
            if (now - lastPulse_ >= kPulseIntervalMs) pulse(now);
        }
    }

    // The folder's own row (not for a root) and, unless cancelled, its mark.
    void recordFolder(size_t length, const FolderAttributes& attributes, bool entered) {
        path_.resize(length);
        writer_.recordFolder(path_, attributes, entered);
    }

    void finishFolder() {
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        try {
            switch (frame.state) {
                case FolderState::Vanished:
                    break;  // deleted while it was listed: as if never met
                case FolderState::Failed:
                    path_.resize(frame.pathLength);
                    failJob(*frame.job);
                    break;
                case FolderState::Unlistable:
                    // Its listing stopped with an error: named, and recorded
                    // with the entries read before it.
                    path_.resize(frame.pathLength);
                    ui_.folderNotRead(path_, frame.job->error);
                    recordFolder(frame.pathLength, frame.attributes.attributes(), /*entered=*/true);
                    break;
                default:
                    recordFolder(frame.pathLength, frame.attributes.attributes(), /*entered=*/true);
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
            writer_.leaveFolder(path_);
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
        if (stack_.back().job) readers_.giveUp(*stack_.back().job);
        stack_.pop_back();
        leaveTotals(length);
        path_.resize(stack_.empty() ? 0 : stack_.back().pathLength);
    }

    // Ends the deepest folder's visit as if it had never begun: no row, and
    // nothing stored for its totals.
    void leaveUnrecorded() {
        path_.resize(stack_.back().pathLength);
        if (stack_.back().job) readers_.giveUp(*stack_.back().job);
        stack_.pop_back();
        try {
            writer_.leaveFolderUnrecorded(path_);
        } catch (const std::exception& e) {
            failVisit(e);
        }
        path_.resize(stack_.empty() ? 0 : stack_.back().pathLength);
    }

    void failVisit(const std::exception& e) {
        if (const auto* database = dynamic_cast<const DatabaseError*>(&e); database && recorder_.noteStorageFailure(*database))
            return;  // said once already
        ui_.setBusyPointer(false);
        // Every failed visit is logged; the user is told once, when the scan ends.
        logError(e, kModule, kProcedure, /*silent=*/true);
        recorder_.noteFailure(errorMessageText(e, kModule, kProcedure));
    }

    WalkControl& control_;
    ScanRecorder& recorder_;
    ScanUi& ui_;
    ScanRowWriter writer_;
    FolderReaders readers_;
    std::string path_;  // the path of the entry being handled
    // A deque: a chain tens of thousands deep grows it without copying it
    // and without room for as many again.
    std::deque<Frame> stack_;
    std::int64_t lastPulse_ = 0;
    unsigned entriesSinceClock_ = 0;
    const std::int64_t rowsAfterCancelMs_;
    const std::int64_t cancelEndMs_;
    std::int64_t cancelSeenMs_ = -1;  // when the walk first found the cancel
};

}  // namespace

void walkFolder(const std::string& folderPath, WalkControl& control, ScanUi& ui,
                const FolderAttributes& attributes, const WalkOptions& options) {
    runLogged(kModule, kProcedure, [&] {
        FolderWalk walk(control, ui, options);
        walk.run(folderPath, attributes);
    }, false, [&] { ui.setBusyPointer(false); });
}

bool folderIsReadable(const std::string& folder) {
    DirectoryStream stream;
    if (stream.open(AT_FDCWD, folder.c_str(), /*followLink=*/true) != 0) return false;
    DirectoryEntry entry;
    stream.next(entry);
    return stream.error() == 0;
}

}  // namespace quarrion
