#include "scan/folder_readers.h"

#include "platform/processors.h"
#include "scan/iterative_release.h"

#include <dirent.h>
#include <pthread.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <system_error>
#include <utility>

namespace quarrion {
namespace {

bool hasEnded(FolderState state) {
    return state != FolderState::Queued && state != FolderState::Taken && state != FolderState::Listing;
}

std::int64_t processorTimeNs() {
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::int64_t wallTimeNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Waits on wake until ready, with waiting set meanwhile; returns how long.
template <typename Ready>
std::int64_t waitTimed(std::condition_variable_any& wake, std::unique_lock<SpinningMutex>& lock, bool& waiting,
                       Ready ready) {
    const std::int64_t start = wallTimeNs();
    waiting = true;
    wake.wait(lock, ready);
    waiting = false;
    return wallTimeNs() - start;
}

// The gathered entries as a chunk; gathering is left empty.
ListingChunk takeGathered(ListingChunk& gathering) {
    // A full chunk is handed over whole (its arrays are about its size); a
    // smaller one is copied, so that the gathering arrays keep their room.
    if (gathering.entries.size() >= FolderReaders::kChunkEntries) return std::exchange(gathering, ListingChunk());
    ListingChunk chunk;
    chunk.names = gathering.names;
    chunk.entries = gathering.entries;
    chunk.jobs.reserve(gathering.jobs.size());
    std::move(gathering.jobs.begin(), gathering.jobs.end(), std::back_inserter(chunk.jobs));
    gathering.clear();
    return chunk;
}

}  // namespace

FolderState folderStateForError(int err) {
    if (err == ENOENT || err == ENOTDIR || err == ELOOP) return FolderState::Vanished;
    if (err == EMFILE || err == ENFILE || err == ENOMEM) return FolderState::Failed;
    return FolderState::Unlistable;
}

// Gives back a claim that no open has used up, since the parent's descriptor would otherwise wait
// for a subfolder that never comes. The children are released iteratively because each may own
// chunks with further jobs, and plain destruction would recurse as deep as the tree.
FolderJob::~FolderJob() {
    if (claimHeld && parentHandle && pool) pool->dropPendingChild(*parentHandle);
    for (ListingChunk& chunk : chunks)
        for (std::shared_ptr<FolderJob>& child : chunk.jobs) releaseIteratively(std::move(child));
    releaseIteratively(std::move(handle));
    releaseIteratively(std::move(parentHandle));
}

FolderReaders::Counts FolderReaders::defaultReaderCounts() {
    if (const char* text = std::getenv("QUARRION_SCAN_THREADS"); text && *text) {
        char* end = nullptr;
        const long count = std::strtol(text, &end, 10);
        if (*end == 0 && count >= 0) {
            const size_t fixed = std::min<size_t>(static_cast<size_t>(count), 256);
            return {fixed, fixed};
        }
    }
    // The writer is what limits a warm scan: a few readers keep ahead of it
    // and more only add contention, so the start is counted from the
    // processors this process may use. A cold disk rewards many outstanding
    // reads, so a walk that waits for its readers may grow to kMostReaders
    // (bench/README.md, "How many readers").
    const size_t first = std::clamp<size_t>(usableProcessorCount() / 2, 2, 8);
    return {first, std::max(first, kMostReaders)};
}

FolderReaders::FolderReaders(Counts readers, size_t descriptorBudget, ReaderHooks hooks, ReadingRules rules)
    : pool_(descriptorBudget), hooks_(std::move(hooks)), rules_(std::move(rules)) {
    // Each reader holds a descriptor while it lists; leave room for the rest.
    const size_t budgetReaders = std::max<size_t>(1, descriptorBudget / 2);
    mostReaders_ = std::min(std::max(readers.first, readers.most), budgetReaders);
    usableProcessors_ = usableProcessorCount();
    growthCheckWallNs_ = wallTimeNs();
    growthCheckProcessorNs_ = processorTimeNs();
    threads_.reserve(mostReaders_);
    for (size_t i = 0; i < std::min(readers.first, mostReaders_); ++i) startReader();
}

void FolderReaders::startReader() {
    threads_.emplace_back([this] {
        pthread_setname_np(pthread_self(), "quarrion-reader");
        readerLoop();
    });
}

void FolderReaders::noteWalkWaited(std::int64_t waitedNs) {
    if (threads_.size() >= mostReaders_) return;
    walkWaitedNs_ += waitedNs;
    if (walkWaitedNs_ < kWaitPerNewReaderNs) return;
    // Readers that wait on the disk are helped by more; readers that keep
    // the processors busy are not (pinned to two processors, more readers
    // made a warm scan slower). Their use is judged over at least
    // kShortestGrowthCheckNs, so that the start of a walk, before the readers
    // are busy, does not count as idle processors.
    const std::int64_t wall = wallTimeNs();
    if (wall - growthCheckWallNs_ < kShortestGrowthCheckNs) return;
    walkWaitedNs_ = 0;
    const std::int64_t used = processorTimeNs();
    const double capacity = double(wall - growthCheckWallNs_) * usableProcessors_;
    const bool processorsToSpare = double(used - growthCheckProcessorNs_) < kBusyShareForNoNewReaders * capacity;
    growthCheckWallNs_ = wall;
    growthCheckProcessorNs_ = used;
    if (!processorsToSpare) return;
    try {
        startReader();
    } catch (const std::system_error&) {
        mostReaders_ = threads_.size();  // the system gives no more threads: go on with these
    }
}

// The flag is set under the mutex so that a reader between testing its condition and falling
// asleep cannot miss the wake-up. Both kinds of wait test it, and a reader in the middle of a
// folder stops at its next publish, so the joins can finish.
FolderReaders::~FolderReaders() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    idleReaders_.notify_all();
    pausedReaders_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

std::shared_ptr<FolderJob> FolderReaders::topJob(const std::string& path) {
    auto job = std::make_shared<FolderJob>();
    job->place = WalkPlace::top();
    job->name = path;
    if (rules_.excludes.matchesPaths()) job->path = path;
    job->followLink = true;
    job->pool = &pool_;
    return job;
}

void FolderReaders::stopReadingAhead() {
    std::lock_guard lock(mutex_);
    readAhead_ = false;
}


FolderState FolderReaders::open(FolderJob& job) {
    std::unique_lock lock(mutex_);
    if (focus_ != &job) {
        focus_ = &job;
        if (pausedCount_ > 0) pausedReaders_.notify_all();
    }
    if (job.state == FolderState::Queued) {
        job.state = FolderState::Taken;
        lock.unlock();
        read(job, walkTools_);
        lock.lock();
    }
    const auto opened = [&] { return job.state != FolderState::Queued && job.state != FolderState::Taken; };
    if (!opened()) {
        const std::int64_t waitedNs = waitTimed(walkWake_, lock, walkWaiting_, opened);
        const FolderState state = job.state;
        lock.unlock();
        noteWalkWaited(waitedNs);
        return state;
    }
    return job.state;
}

void FolderReaders::releaseHandedOutLocked(FolderJob& job, std::vector<ListingChunk>& released) {
    const size_t entries = job.chunks.front().entries.size();
    // A reader frees what the walk has passed (the memory came from its
    // heap), unless too much has piled up meanwhile.
    passed_.push_back(std::move(job.chunks.front()));
    passedEntries_ += entries;
    if (passedEntries_ > kMaxPassedEntries || passed_.size() > kMaxPassedChunks) {
        released.swap(passed_);
        passedEntries_ = 0;
    }
    job.chunks.pop_front();
    job.handedOut = false;
    unbufferLocked(entries, 1);
}

void FolderReaders::unbufferLocked(size_t entries, size_t chunks) {
    // Not at every chunk taken below the limit: once it has room for many.
    const bool wasFull = buffered_ >= kResumeBelowEntries || bufferedChunks_ >= kResumeBelowChunks;
    buffered_ -= entries;
    bufferedChunks_ -= chunks;
    if (wasFull && buffered_ < kResumeBelowEntries && bufferedChunks_ < kResumeBelowChunks) {
        if (idleCount_ > 0) idleReaders_.notify_all();
        if (pausedCount_ > 0) pausedReaders_.notify_all();
    }
}

void FolderReaders::giveUp(FolderJob& job) {
    std::list<ListingChunk> dropped;  // destroyed after the lock is given back
    std::lock_guard lock(mutex_);
    job.givenUp = true;
    size_t entries = 0;
    for (const ListingChunk& chunk : job.chunks) entries += chunk.entries.size();
    const size_t chunks = job.chunks.size();
    dropped.splice(dropped.end(), job.chunks);
    job.handedOut = false;
    if (focus_ == &job) focus_ = nullptr;
    if (chunks > 0) unbufferLocked(entries, chunks);
    if (pausedCount_ > 0) pausedReaders_.notify_all();  // one may be inside it
}

bool FolderReaders::releaseListed(FolderJob& job) {
    std::vector<ListingChunk> released;  // destroyed after the lock is given back
    std::lock_guard lock(mutex_);
    if (!job.handedOut || job.state != FolderState::Listed || job.chunks.size() != 1) return false;
    releaseHandedOutLocked(job, released);
    if (focus_ == &job) focus_ = nullptr;
    return true;
}

const ListingChunk* FolderReaders::nextChunk(FolderJob& job, FolderState& state) {
    std::vector<ListingChunk> released;  // destroyed after the lock is given back
    std::unique_lock lock(mutex_);
    if (focus_ != &job) {
        focus_ = &job;
        if (pausedCount_ > 0) pausedReaders_.notify_all();
    }
    if (job.handedOut) releaseHandedOutLocked(job, released);
    const auto arrived = [&] { return !job.chunks.empty() || hasEnded(job.state); };
    const std::int64_t waitedNs = arrived() ? 0 : waitTimed(walkWake_, lock, walkWaiting_, arrived);
    state = job.state;
    const ListingChunk* chunk = nullptr;
    if (!job.chunks.empty()) {
        job.handedOut = true;
        chunk = &job.chunks.front();
    }
    if (waitedNs > 0) {
        lock.unlock();
        noteWalkWaited(waitedNs);
    }
    return chunk;
}

void FolderReaders::readerLoop() {
    ReadingTools tools;
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idleCount_;
        idleReaders_.wait(lock, [&] { return stopping_ || mayTakeJobsLocked(); });
        --idleCount_;
        if (stopping_) return;
        std::shared_ptr<FolderJob> job = waiting_.top().job.lock();
        waiting_.pop();
        std::vector<ListingChunk> passed;
        passed.swap(passed_);
        passedEntries_ = 0;
        if (job && job->state == FolderState::Queued && !job->givenUp) {
            job->state = FolderState::Taken;
            lock.unlock();
            passed.clear();
            read(*job, tools);
        } else {
            lock.unlock();
            passed.clear();
        }
        job.reset();  // may release what the walk has passed meanwhile
        lock.lock();
    }
}

void FolderReaders::finish(FolderJob& job, FolderState state, int error, FolderFailure failure) {
    bool wakeWalk = false;
    {
        std::lock_guard lock(mutex_);
        job.state = state;
        job.error = error;
        job.failure = failure;
        wakeWalk = focus_ == &job && walkWaiting_;
    }
    if (wakeWalk) walkWake_.notify_one();
}

bool FolderReaders::isLeftOut(const EntryStatus& status) const {
    for (const ReadingRules::FileIdentity& file : rules_.leftOut)
        if (file.inode == status.inode && file.device == status.device && !status.isDirectory) return true;
    return false;
}

// Reads a job taken by this thread: opens the folder, checks what it is, and
// publishes its entries chunk by chunk.
void FolderReaders::read(FolderJob& job, ReadingTools& tools) {
    PseudoFileSystems& pseudo = tools.pseudo;
    DirectoryStream& stream = tools.stream;
    const bool top = !job.parentHandle;
    if (job.known && job.knownStatus.device != job.parentDevice &&
        ((rules_.oneFileSystem && !top && job.knownStatus.device != job.topDevice) ||
         pseudo.isPseudo(job.knownStatus.device))) {
        if (job.claimHeld) pool_.dropPendingChild(*job.parentHandle);
        job.claimHeld = false;
        finish(job, FolderState::NotDiskSpace);
        return;
    }
    if (hooks_.beforeOpen) hooks_.beforeOpen(job.name);
    job.claimHeld = false;  // the pool gives the claim back as it opens
    OpenedFolder opened = pool_.open(job.parentHandle, job.name, job.followLink);
    if (opened.parentLost) {
        finish(job, FolderState::Failed, 0, FolderFailure::ParentLost);
        return;
    }
    if (!opened.handle) {
        const FolderState state = folderStateForError(opened.error);
        finish(job, state, opened.error,
               state == FolderState::Failed ? FolderFailure::CannotRead : FolderFailure::None);
        return;
    }
    FolderHandle& handle = *opened.handle;
    const int fd = opened.fd;
    EntryStatus self;
    if (job.known) {
        self = job.knownStatus;
    } else if (const int err = statDescriptor(fd, self); err != 0) {
        pool_.endUse(handle);
        finish(job, FolderState::Failed, err, FolderFailure::CannotExamine);
        return;
    }
    const FolderIdentity identity{self.device, self.inode};
    DescriptorPool::setIdentity(handle, identity);
    const bool pseudoTop =
        !job.known && (top ? pseudo.holdsNoDiskSpaceAsTop(self.device) : pseudo.isPseudo(self.device));
    const bool loop = (self.mountRoot || !self.mountRootKnown) && job.parentHandle &&
                      job.parentHandle->hasAncestorOrSelf(identity);
    const bool otherFileSystem = rules_.oneFileSystem && !top && self.device != job.topDevice;
    if (pseudoTop || loop || otherFileSystem) {
        pool_.endUse(handle);
        finish(job, FolderState::NotDiskSpace);
        return;
    }
    // The walk learns that the folder is open with its first chunk: one
    // lock fewer for each folder.
    job.handle = opened.handle;

    if (hooks_.afterOpen) hooks_.afterOpen(job.name);
    stream.borrow(fd);
    ListingChunk& gathering = tools.gathering;
    gathering.clear();  // nothing left over from a read that an exception ended
    DirectoryEntry listed;
    std::uint32_t subfolders = 0;
    bool keepGoing = true;
    const dev_t topDevice = top ? self.device : job.topDevice;
    const bool keepPaths = rules_.excludes.matchesPaths();
    while (keepGoing && stream.next(listed)) {
        if (!rules_.excludes.empty() && rules_.excludes.excludes(job.path, listed.name)) continue;
        ListedEntry entry;
        entry.statError = statEntry(fd, listed.name, entry.status);
        if (entry.statError == ENOENT) continue;  // gone since it was listed
        if (!rules_.leftOut.empty() && entry.statError == 0 && isLeftOut(entry.status)) continue;
        entry.nameOffset = static_cast<std::uint32_t>(gathering.names.size());
        entry.nameLength = static_cast<std::uint32_t>(listed.nameView.size());
        entry.type = listed.type;
        gathering.names.append(listed.nameView);
        gathering.names.push_back('\0');
        const bool isDirectory = entry.statError == 0 ? entry.status.isDirectory : listed.type == DT_DIR;
        if (isDirectory) {
            auto child = std::make_shared<FolderJob>();
            child->place = WalkPlace::subfolder(job.place, subfolders++);
            child->parentHandle = opened.handle;
            child->name.assign(listed.nameView);
            child->known = entry.statError == 0;
            child->knownStatus = entry.status;
            child->parentDevice = self.device;
            child->topDevice = topDevice;
            if (keepPaths) child->path = childPath(job.path, listed.nameView);
            child->pool = &pool_;
            child->claimHeld = true;
            entry.job = static_cast<std::uint32_t>(gathering.jobs.size());
            gathering.jobs.push_back(std::move(child));
        }
        gathering.entries.push_back(entry);
        if (gathering.entries.size() >= kChunkEntries) {
            keepGoing = publish(job, tools, false, FolderState::Listing, 0);
            if (hooks_.afterChunk) hooks_.afterChunk(job.name);
        }
    }
    const int err = stream.error();
    stream.close();
    // Published first, so the descriptor stays open for the subfolders.
    publish(job, tools, true, err == 0 ? FolderState::Listed : folderStateForError(err), err);
    pool_.endUse(handle);
}

bool FolderReaders::publish(FolderJob& job, ReadingTools& tools, bool last, FolderState endState, int error) {
    ListingChunk chunk = takeGathered(tools.gathering);
    // The subfolders keep the folder's descriptor open from before anyone
    // can take them.
    if (!chunk.jobs.empty()) pool_.addPendingChildren(*job.handle, static_cast<int>(chunk.jobs.size()));
    // The queue's entries are made, and the sleepers woken, outside the lock:
    // the walk and the other readers wait for it.
    std::vector<Waiting>& newJobs = tools.newJobs;
    newJobs.clear();
    for (const auto& child : chunk.jobs) newJobs.push_back({child->place, child});
    size_t readersToWake = 0;
    std::unique_lock lock(mutex_);
    if (job.state == FolderState::Taken) job.state = FolderState::Listing;
    if (job.givenUp) {
        // Nobody will take its entries: the chunk goes once the lock is
        // given back (its subfolders' jobs with it), and the listing stops.
        if (last) job.state = endState;
        return false;
    }
    if (!chunk.entries.empty()) {
        buffered_ += chunk.entries.size();
        ++bufferedChunks_;
        job.chunks.push_back(std::move(chunk));
        for (Waiting& waiting : newJobs) waiting_.push(std::move(waiting));
        if (roomToReadAheadLocked()) readersToWake = std::min(newJobs.size(), idleCount_);
    }
    if (last) {
        job.state = endState;
        job.error = error;
        if (endState == FolderState::Failed) job.failure = FolderFailure::CannotRead;
    }
    const bool wakeWalk = focus_ == &job && walkWaiting_;
    const bool pause = !last && !stopping_ && buffered_ > kMaxBufferedEntries && focus_ != &job;
    const bool keepGoing = !stopping_;
    if (!pause) lock.unlock();
    if (wakeWalk) walkWake_.notify_one();
    for (size_t woken = 0; woken < readersToWake; ++woken) idleReaders_.notify_one();
    if (pause) {
        ++pausedCount_;
        pausedReaders_.wait(lock, [&] {
            return stopping_ || job.givenUp || buffered_ <= kMaxBufferedEntries || focus_ == &job;
        });
        --pausedCount_;
        return !stopping_ && !job.givenUp;
    }
    return keepGoing;
}

}  // namespace quarrion
