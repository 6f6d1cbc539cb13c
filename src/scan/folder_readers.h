#pragma once
// The reading side of a scan: folders opened, listed and examined ahead of the
// walk by a pool of reader threads, so that the one thread writing rows waits
// on the disk as little as it can.
//
// Each folder to read is a FolderJob. Listing a folder makes a job for each of
// its subfolders and puts them in one queue ordered as the depth-first walk
// will want them (a job's place is its parent's place followed by its index
// among the parent's subfolders), so however many readers there are, they read
// the part of the tree the walk reaches next. The walk
// takes a job's entries in listing order, chunk by chunk; a job no reader has
// taken yet when the walk wants it is read by the walk itself, so the walk
// never waits for a reader that is not working for it.
//
// A walk starts with a few readers, which keep ahead of it on a warm cache.
// When it finds itself waiting for them (a cold disk, a slow network mount:
// each reader waits on one read at a time), it starts more, up to a limit:
// the disk then has many reads to serve at once.
//
// Memory stays bounded: readers take no new job while more than
// kMaxBufferedEntries listed entries, or kMaxBufferedChunks chunks, wait for
// the walk, and a reader inside a huge folder that the walk is not reading
// yet pauses between chunks. A job is
// owned by the chunk of its parent's listing that names it; once the walk has
// passed that chunk (or given the folder up), the job and everything read
// below it go, and readers skip what is gone.
//
// Nothing is followed through a symbolic link; a folder on a pseudo file
// system below another device, and a folder that is itself or an ancestor
// (a bind mount leading back up), are reported as such without being listed.
// So is, when the walk stays on one file system, a folder on another device
// than the top folder's. Excluded entries are dropped as they are listed,
// before they are examined.

#include "platform/directory_reader.h"
#include "platform/spinning_mutex.h"
#include "scan/exclude_patterns.h"
#include "scan/folder_descriptors.h"
#include "scan/walk_place.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quarrion {

struct FolderJob;

// One entry of a listing, examined.
struct ListedEntry {
    static constexpr std::uint32_t kNoJob = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t nameOffset = 0;  // into the chunk's names; NUL-terminated there
    std::uint32_t nameLength = 0;
    unsigned char type = 0;        // the listing's DT_* type
    int statError = 0;             // 0, or why the entry could not be examined
    EntryStatus status;            // valid when statError is 0
    std::uint32_t job = kNoJob;    // a subfolder's job, in the chunk's jobs
    bool isDirectory() const { return job != kNoJob; }
};

// A run of consecutive entries of one listing.
struct ListingChunk {
    std::string names;
    std::vector<ListedEntry> entries;
    std::vector<std::shared_ptr<FolderJob>> jobs;
    std::string_view name(const ListedEntry& entry) const { return {names.data() + entry.nameOffset, entry.nameLength}; }
    void clear() {  // keeps the arrays' room
        names.clear();
        entries.clear();
        jobs.clear();
    }
};

// How far the reading of a folder got.
enum class FolderState {
    Queued,       // waiting for a reader
    Taken,        // being opened
    Listing,      // open; chunks arrive
    Listed,       // every entry is in the chunks
    Vanished,     // gone before it was opened or while it was listed
    Unlistable,   // exists but cannot be read: not opened, or its listing
                  // stopped with an error (what came before is published)
    NotDiskSpace, // a pseudo file system, a bind mount back to an ancestor, or
                  // another file system than the top's when the walk stays on one
    Failed        // see FolderJob::failure
};

enum class FolderFailure {
    None,
    ParentLost,   // the folder holding it could not be opened again
    CannotExamine,
    CannotRead    // listing stopped part way with an error
};

// What an errno from opening or listing a folder means for the walk: the
// folder went (Vanished: ENOENT, ENOTDIR, ELOOP); the scan itself ran out of
// what it needs (Failed: descriptors, memory), so its result would be wrong;
// otherwise the folder cannot be read (Unlistable: permissions, an I/O error,
// a damaged or stale file system), which the walk names and goes past.
FolderState folderStateForError(int err);

struct FolderJob {
    FolderJob() = default;
    ~FolderJob();
    FolderJob(const FolderJob&) = delete;
    FolderJob& operator=(const FolderJob&) = delete;

    // Set when made, then only read.
    std::shared_ptr<const WalkPlace> place;  // its position in depth-first order (see above)
    std::shared_ptr<FolderHandle> parentHandle;  // null: the top folder, opened by its path
    std::string name;
    bool followLink = false;
    bool known = false;      // knownStatus came from the parent's listing
    EntryStatus knownStatus;
    dev_t parentDevice = 0;
    dev_t topDevice = 0;  // the device of the walk's top folder (not for the top)
    std::string path;     // its whole path, kept only while excludes match paths
    DescriptorPool* pool = nullptr;

    // Guarded by the readers' mutex.
    FolderState state = FolderState::Queued;
    FolderFailure failure = FolderFailure::None;
    int error = 0;  // errno behind Unlistable, Failed and Vanished
    // Published, not yet released by the walk. A list: the chunk handed out
    // stays where it is while more are added, and a job costs nothing here
    // until its first chunk.
    std::list<ListingChunk> chunks;
    bool handedOut = false;           // the front chunk is being read by the walk
    bool claimHeld = false;           // counts in parentHandle's pending children
    bool givenUp = false;             // see FolderReaders::giveUp

    // Set by the thread reading the folder once it is open.
    std::shared_ptr<FolderHandle> handle;
};

// Hooks for tests, called on the thread that reads a folder with its name in
// its parent (the top folder's: its path): just before it is opened, once it
// is open, before its entries are read, and after each chunk of its listing
// but the last is published, before the listing goes on.
struct ReaderHooks {
    std::function<void(const std::string& name)> beforeOpen;
    std::function<void(const std::string& name)> afterOpen;
    std::function<void(const std::string& name)> afterChunk;
};

// What a walk leaves out as it reads.
struct ReadingRules {
    bool oneFileSystem = false;  // folders on another device than the top's are not listed
    ExcludePatterns excludes;
    // Files left out by identity, as excluded entries are: the scan's own
    // database and the files beside it, wherever the walk meets them.
    struct FileIdentity {
        dev_t device;
        ino_t inode;
    };
    std::vector<FileIdentity> leftOut;
};

class FolderReaders {
public:
    static constexpr size_t kMaxBufferedEntries = 128 * 1024;
    static constexpr size_t kResumeBelowEntries = kMaxBufferedEntries * 3 / 4;
    // Nor while this many chunks wait: a listing of a few entries costs
    // more than its entries (its job and its subfolders' jobs), and a chain
    // of folders tens of thousands deep would otherwise be held whole.
    static constexpr size_t kMaxBufferedChunks = 1024;
    static constexpr size_t kResumeBelowChunks = kMaxBufferedChunks * 3 / 4;
    // Chunks the walk has passed wait for a reader to free them up to this
    // many entries or chunks (the chunks of tiny folders cost more than
    // their entries).
    static constexpr size_t kMaxPassedEntries = kMaxBufferedEntries / 2;
    static constexpr size_t kMaxPassedChunks = 4096;
    static constexpr size_t kChunkEntries = 2048;

    // How many reader threads: those started at once (none: the walk reads
    // every folder itself), and the most there may be once the walk has
    // waited for them.
    struct Counts {
        size_t first = 0;
        size_t most = 0;
    };
    // A walk waiting this long in all for its readers gets one more, unless
    // the process kept this share of its processors busy meanwhile.
    static constexpr std::int64_t kWaitPerNewReaderNs = 5'000'000;
    static constexpr double kBusyShareForNoNewReaders = 0.75;
    static constexpr std::int64_t kShortestGrowthCheckNs = 20'000'000;

    FolderReaders(Counts readers, size_t descriptorBudget, ReaderHooks hooks = {}, ReadingRules rules = {});
    // Stops and joins the readers.
    ~FolderReaders();
    FolderReaders(const FolderReaders&) = delete;
    FolderReaders& operator=(const FolderReaders&) = delete;

    // The job of the walk's top folder, opened by path (a final link followed).
    std::shared_ptr<FolderJob> topJob(const std::string& path);

    // The walk wants job now: a job no reader has taken is read on the
    // calling thread, to its end. Returns once the job is open or has ended
    // (the state is then neither Queued nor Taken).
    FolderState open(FolderJob& job);

    // The next chunk of an open job after the one handed out last (which is
    // released); waits for it. Null when the listing has ended: state then
    // tells how (it is set at every call).
    const ListingChunk* nextChunk(FolderJob& job, FolderState& state);

    // The walk has taken the last entry of job's listing, read whole (the
    // chunk handed out is its last and the state Listed): that chunk is
    // released as nextChunk would release it, and true returned; job is not
    // to be asked for again. False, with nothing changed, otherwise. So a
    // folder whose last entry is the subfolder the walk enters next holds no
    // listing while the walk is below it (a chain thousands deep).
    bool releaseListed(FolderJob& job);

    // The walk leaves job without taking the rest of its listing (it passes
    // the folder over, or ends its visit early): what was published of it
    // is dropped and no longer counts against the read-ahead, no reader
    // starts it, and one listing it stops at its next chunk. job is not to
    // be asked for again.
    void giveUp(FolderJob& job);

    // No new job is started from now on (a cancelled walk); jobs under way
    // end normally.
    void stopReadingAhead();

    // The readers started so far.
    size_t readerCount() const { return threads_.size(); }

    // Readers for a scan: QUARRION_SCAN_THREADS when set (0 or more, never
    // more), else half the usable processors, between 2 and 8, and up to
    // kMostReaders.
    static Counts defaultReaderCounts();
    static constexpr size_t kMostReaders = 32;

private:
    void startReader();
    // Releases the chunk of job handed out (the lock is held); chunks to be
    // freed once the lock is given back go to released.
    void releaseHandedOutLocked(FolderJob& job, std::vector<ListingChunk>& released);
    // Published chunks left the buffer (the lock is held): readers stopped
    // at a full buffer are woken once it has room for many folders.
    void unbufferLocked(size_t entries, size_t chunks);
    // The walk waited for its readers (the lock is not held).
    void noteWalkWaited(std::int64_t waitedNs);
    void readerLoop();

    // A job waiting for a reader, with a copy of its place (the job may go
    // before it is taken).
    struct Waiting {
        std::shared_ptr<const WalkPlace> place;
        std::weak_ptr<FolderJob> job;
    };
    struct LaterInWalk {
        bool operator()(const Waiting& a, const Waiting& b) const { return comesBefore(*b.place, *a.place); }
    };

    // What a thread that reads folders keeps from one folder to the next.
    // A listing's entries are gathered in arrays kept here and published in
    // a chunk of their own size: most folders are small, and growing each
    // chunk's arrays entry by entry took several allocations per folder.
    struct ReadingTools {
        PseudoFileSystems pseudo;
        DirectoryStream stream;
        ListingChunk gathering;
        std::vector<Waiting> newJobs;  // the gathered subfolders' queue entries
    };
    void read(FolderJob& job, ReadingTools& tools);
    void finish(FolderJob& job, FolderState state, int error = 0, FolderFailure failure = FolderFailure::None);
    // A file of ReadingRules::leftOut.
    bool isLeftOut(const EntryStatus& status) const;
    // Publishes the gathered entries as the job's next chunk (the last one
    // when last); false when the readers are stopping.
    bool publish(FolderJob& job, ReadingTools& tools, bool last, FolderState endState, int error);

    DescriptorPool pool_;
    ReaderHooks hooks_;
    const ReadingRules rules_;
    bool roomToReadAheadLocked() const {
        return buffered_ < kMaxBufferedEntries && bufferedChunks_ < kMaxBufferedChunks;
    }
    bool mayTakeJobsLocked() const { return readAhead_ && !waiting_.empty() && roomToReadAheadLocked(); }

    SpinningMutex mutex_;
    std::condition_variable_any idleReaders_;    // jobs to take, room in the buffer, the end
    std::condition_variable_any pausedReaders_;  // room in the buffer, a new focus, the end
    std::condition_variable_any walkWake_;       // the focus job opened, ended or got a chunk
    size_t idleCount_ = 0, pausedCount_ = 0;
    bool walkWaiting_ = false;
    std::priority_queue<Waiting, std::vector<Waiting>, LaterInWalk> waiting_;  // first in the walk on top
    size_t buffered_ = 0;          // entries in published chunks not yet released
    size_t bufferedChunks_ = 0;    // and those chunks
    std::vector<ListingChunk> passed_;  // released by the walk, to be freed by a reader
    size_t passedEntries_ = 0;
    const FolderJob* focus_ = nullptr;  // the job the walk reads or waits for
    bool stopping_ = false;
    bool readAhead_ = true;
    // The walk's own reading (a job it took itself) uses these.
    ReadingTools walkTools_;
    // Touched by the walk's thread only.
    std::vector<std::thread> threads_;
    size_t mostReaders_ = 0;
    unsigned usableProcessors_ = 1;
    std::int64_t walkWaitedNs_ = 0;
    std::int64_t growthCheckWallNs_ = 0, growthCheckProcessorNs_ = 0;
};

}  // namespace quarrion
