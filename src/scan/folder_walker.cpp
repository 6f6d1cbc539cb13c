#include "scan/folder_walker.h"

#include "platform/directory_reader.h"
#include "platform/errors.h"
#include "platform/local_time.h"
#include "scan/owner_lookup.h"
#include "scan/path_parts.h"
#include "scan/scan_counters.h"
#include "settings/error_log.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <unordered_set>
#include <vector>

namespace quarrion {
namespace {

constexpr const char* kModule = "modProcessFiles";
constexpr const char* kProcedure = "getSubFolderInformation";

// Commit pacing: the live views read through the same connection, so the
// commits only bound the transaction's memory and the work a crash loses.
constexpr std::int64_t kCommitRows = 50000;
constexpr std::int64_t kCommitIntervalMs = 1000;
// Inside a folder of very many files, window events still run this often;
// the clock is read only every kEntriesPerClockCheck entries.
constexpr std::int64_t kEventIntervalMs = 200;
constexpr unsigned kEntriesPerClockCheck = 256;

// An entry that is gone by the time it is opened or examined.
bool vanished(int err) { return err == ENOENT || err == ENOTDIR || err == ELOOP; }

// Open folder descriptors the walk keeps at most (plus one while it steps
// down): a quarter of the process's limit, between 8 and 256.
size_t descriptorBudget() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 256;
    return std::clamp<size_t>(static_cast<size_t>(limit.rlim_cur) / 4, 8, 256);
}

struct FolderIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderIdentity& other) const { return device == other.device && inode == other.inode; }
};

struct FolderIdentityHash {
    size_t operator()(const FolderIdentity& id) const noexcept {
        return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.inode) * 1000003u ^ id.device);
    }
};

// One entry as the walk consumes it: its name and what its stat gave.
struct WalkEntry {
    const char* name = nullptr;
    std::string_view nameView;
    unsigned char type = DT_UNKNOWN;
    int statError = 0;  // 0, or why the entry could not be examined
    EntryStatus status;
    bool isDirectory() const { return statError == 0 ? status.isDirectory : type == DT_DIR; }
};

// An entry read ahead when its folder's descriptor was given up.
struct SavedEntry {
    std::string name;
    unsigned char type;
    int statError;
    EntryStatus status;
};

// One folder being walked: the visit the recursive form would have on its
// call stack.
struct Frame {
    size_t pathLength = 0;  // the folder's path is the walk's path buffer up to here
    FolderAttributes attributes;
    FolderIdentity identity{};
    DirectoryStream stream;
    // Set when the descriptor was given up: the rest of the entries were read
    // ahead into `saved`, and the descriptor, when open again, only serves to
    // open subfolders.
    bool readAhead = false;
    std::vector<SavedEntry> saved;
    size_t nextSaved = 0;
    int readAheadError = 0;
};

// Commits the walk's rows in batches when the walk owns the transaction.
class RowBatches {
public:
    explicit RowBatches(clsSearch& search) : search_(search), db_(search.database().db()) {
        if (!db_.inTransaction()) {
            db_.begin();
            owns_ = true;
        }
        lastRows_ = search_.rowsStored();
        lastCommit_ = tickCountMs();
    }
    ~RowBatches() {
        if (!owns_) return;
        try {
            db_.commit();
        } catch (const std::exception& e) {
            logError(e, kModule, kProcedure);
        }
    }
    void maybeCommit(std::int64_t now) {
        if (!owns_) return;
        if (search_.rowsStored() - lastRows_ < kCommitRows && now - lastCommit_ < kCommitIntervalMs) return;
        lastRows_ = search_.rowsStored();
        lastCommit_ = now;
        db_.commit();
        db_.begin();
    }

private:
    clsSearch& search_;
    Database& db_;
    bool owns_ = false;
    std::int64_t lastRows_ = 0;
    std::int64_t lastCommit_ = 0;
};

class FolderWalk {
public:
    FolderWalk(clsSearch& search, ScanUi& ui) : search_(search), ui_(ui), batches_(search) {}

    void run(const std::string& folderPath, const FolderAttributes& attributes) {
        path_ = addBackslash(folderPath);
        enterFolder(attributes, AT_FDCWD, path_.c_str(), /*followLink=*/true, nullptr, 0);
        while (!stack_.empty()) step();
    }

private:
    // One entry of the deepest folder, or that folder's end.
    void step() {
        Frame& frame = stack_.back();
        WalkEntry entry;
        bool more;
        try {
            more = nextEntry(frame, entry);
        } catch (const std::exception& e) {
            abandonFolder(e);
            return;
        }
        if (!more) {
            finishFolder();
            return;
        }
        path_.resize(frame.pathLength);
        path_.append(entry.nameView);
        if (entry.isDirectory()) {
            path_.push_back('/');
            if (!frame.stream.isOpen()) {
                abandonFolder(AppError(kErrPathNotFound, "cannot open the folder " +
                                                             path_.substr(0, frame.pathLength) + " again"));
                return;
            }
            FolderAttributes child;
            if (entry.statError == 0) {
                child.dateAccessed = entry.status.accessed;
                child.dateModified = entry.status.modified;
                child.ownerUid = entry.status.uid;
            }
            const size_t depth = stack_.size();
            enterFolder(child, frame.stream.fd(), entry.name, false, entry.statError == 0 ? &entry.status : nullptr,
                        frame.identity.device);
            if (stack_.size() == depth) path_.resize(frame.pathLength);
        } else {
            recordFile(entry);
        }
    }

    // Visits the folder whose path the path buffer holds: the counters, the
    // panels, the events, the cancel and completion checks; then opens it and
    // pushes its frame, or records it at once when it has nothing to list.
    // known is the folder's stat from its parent's listing, if any.
    void enterFolder(const FolderAttributes& attributes, int atFd, const char* name, bool followLink,
                     const EntryStatus* known, dev_t parentDevice) {
        const size_t length = path_.size();
        try {
            if (!beginVisit()) return;
            // Only a device change can lead into another file system.
            if (known && known->device != parentDevice && pseudo_.isPseudo(known->device)) {
                recordFolder(length, attributes);
                return;
            }
            makeRoomForDescriptor();
            Frame frame;
            frame.pathLength = length;
            frame.attributes = attributes;
            const int err = frame.stream.open(atFd, name, followLink);
            if (err != 0) {
                if (!vanished(err)) recordFolder(length, attributes);  // cannot be listed: empty
                return;
            }
            EntryStatus self;
            if (known) {
                self = *known;
            } else if (const int statErr = statDescriptor(frame.stream.fd(), self); statErr != 0) {
                throw systemError(statErr, "cannot examine " + path_);
            }
            frame.identity = {self.device, self.inode};
            const bool pseudo = !known && pseudo_.isPseudo(self.device);
            if (pseudo || onStack_.count(frame.identity) != 0) {
                // Not disk space, or a bind mount leading back to a folder
                // being walked: recorded as empty so the walk ends.
                frame.stream.close();
                recordFolder(length, attributes);
                return;
            }
            onStack_.insert(frame.identity);
            stack_.push_back(std::move(frame));
            ++openStreams_;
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
        runEvents(now);
        if (search_.CancelScan) return false;
        return !search_.getLastScanStopTimeByLocationKey(path_).has_value();
    }

    void runEvents(std::int64_t now) {
        ui_.processEvents();
        lastEvents_ = now;
        batches_.maybeCommit(now);
    }

    void recordFile(const WalkEntry& entry) {
        ScanCounters& counters = scanCounters();
        ++counters.visitCount;
        std::string_view owner;
        if (search_.settings().getOwnerInfo)
            owner = entry.statError == 0 ? std::string_view(ownerLookup().ownerOfUid(entry.status.uid)) : "unknown";
        std::optional<std::int64_t> accessed, modified;
        std::int64_t size = 0;
        if (entry.statError == 0) {
            accessed = entry.status.accessed;
            modified = entry.status.modified;
            size = entry.status.size;
        }
        search_.updateDetail(std::string_view(path_), {}, size, accessed, modified, owner);
        if (++entriesSinceClock_ >= kEntriesPerClockCheck) {
            entriesSinceClock_ = 0;
            const std::int64_t now = tickCountMs();
            if (now - lastEvents_ >= kEventIntervalMs) runEvents(now);
        }
    }

    // The folder's own row (not for a root) and, unless cancelled, its mark.
    void recordFolder(size_t length, const FolderAttributes& attributes) {
        path_.resize(length);
        if (!PathView(path_).fullPathNoDrive().empty()) {
            const std::int64_t size = search_.database().sumChildSizes(path_);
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
            const std::int64_t rowsBefore = search_.rowsStored();
            search_.updateDetail(std::string_view(path_), "File Folder", size, attributes.dateAccessed,
                                 attributes.dateModified, owner);
            // A row left by an earlier, cancelled walk holds a partial sum: it
            // gets the size just counted.
            if (search_.rowsStored() == rowsBefore) search_.database().setFolderSize(path_, size);
        }
        if (!search_.CancelScan) search_.database().markFolderComplete(path_);
    }

    void finishFolder() {
        Frame& frame = stack_.back();
        try {
            reopenParentIfNeeded();
            closeStream(frame);
            recordFolder(frame.pathLength, frame.attributes);
        } catch (const std::exception& e) {
            failVisit(e);
        }
        popFrame();
    }

    // Ends the deepest folder's visit on a failure (no row, no mark); its
    // parent gets its descriptor back first, so the failure stays in this
    // folder instead of spreading to the parent's remaining subfolders.
    void abandonFolder(const std::exception& e) {
        failVisit(e);
        reopenParentIfNeeded();
        popFrame();
    }

    void failVisit(const std::exception& e) {
        ui_.setBusyPointer(false);
        logError(e, kModule, kProcedure);
    }

    void popFrame() {
        closeStream(stack_.back());
        onStack_.erase(stack_.back().identity);
        stack_.pop_back();
        shallowestOpen_ = std::min(shallowestOpen_, stack_.size());
        path_.resize(stack_.empty() ? 0 : stack_.back().pathLength);
    }

    void closeStream(Frame& frame) {
        if (!frame.stream.isOpen()) return;
        frame.stream.close();
        --openStreams_;
    }

    // The next entry of a folder, examined; a name that vanished since it was
    // listed is passed over. A read error is raised (the folder's visit fails).
    bool nextEntry(Frame& frame, WalkEntry& entry) {
        if (frame.readAhead) {
            if (frame.nextSaved < frame.saved.size()) {
                const SavedEntry& saved = frame.saved[frame.nextSaved++];
                entry.name = saved.name.c_str();
                entry.nameView = saved.name;
                entry.type = saved.type;
                entry.statError = saved.statError;
                entry.status = saved.status;
                return true;
            }
            if (frame.readAheadError != 0) throw readError(frame, frame.readAheadError);
            return false;
        }
        if (readFromStream(frame, entry)) return true;
        if (frame.stream.error() != 0) throw readError(frame, frame.stream.error());
        return false;
    }

    bool readFromStream(Frame& frame, WalkEntry& entry) {
        DirectoryEntry listed;
        while (frame.stream.next(listed)) {
            entry.statError = statEntry(frame.stream.fd(), listed.name, entry.status);
            if (entry.statError == ENOENT) continue;
            entry.name = listed.name;
            entry.nameView = listed.nameView;
            entry.type = listed.type;
            return true;
        }
        return false;
    }

    AppError readError(const Frame& frame, int err) const {
        return systemError(err, "cannot read the folder " + path_.substr(0, frame.pathLength));
    }

    // Keeps the open descriptors within the budget: the shallowest folder
    // still holding one (never the deepest, which is being read) reads the
    // rest of its entries ahead and gives its descriptor up.
    void makeRoomForDescriptor() {
        while (openStreams_ >= budget_) {
            size_t i = shallowestOpen_;
            while (i + 1 < stack_.size() && !stack_[i].stream.isOpen()) ++i;
            if (i + 1 >= stack_.size()) return;
            Frame& frame = stack_[i];
            if (!frame.readAhead) readAhead(frame);
            closeStream(frame);
            shallowestOpen_ = i + 1;
        }
    }

    void readAhead(Frame& frame) {
        WalkEntry entry;
        while (readFromStream(frame, entry))
            frame.saved.push_back({std::string(entry.nameView), entry.type, entry.statError, entry.status});
        frame.readAheadError = frame.stream.error();
        frame.readAhead = true;
    }

    // When the deepest folder ends and its parent gave its descriptor up but
    // still has subfolders to enter, the parent is opened again through
    // ".." (or its path), and checked to be the same folder.
    void reopenParentIfNeeded() {
        if (stack_.size() < 2) return;
        Frame& child = stack_.back();
        const size_t parentIndex = stack_.size() - 2;
        Frame& parent = stack_[parentIndex];
        if (parent.stream.isOpen() || !parent.readAhead) return;
        const bool folderAhead = std::any_of(parent.saved.begin() + static_cast<std::ptrdiff_t>(parent.nextSaved),
                                             parent.saved.end(), [](const SavedEntry& saved) {
                                                 return saved.statError == 0 ? saved.status.isDirectory
                                                                             : saved.type == DT_DIR;
                                             });
        if (!folderAhead) return;
        if (child.stream.isOpen() && openAs(parentIndex, child.stream.fd(), "..")) return;
        if (parent.pathLength < PATH_MAX) openAs(parentIndex, AT_FDCWD, path_.substr(0, parent.pathLength).c_str());
    }

    bool openAs(size_t index, int atFd, const char* name) {
        Frame& frame = stack_[index];
        if (frame.stream.open(atFd, name) != 0) return false;
        EntryStatus self;
        if (statDescriptor(frame.stream.fd(), self) != 0 || FolderIdentity{self.device, self.inode} != frame.identity) {
            frame.stream.close();
            return false;
        }
        ++openStreams_;
        shallowestOpen_ = std::min(shallowestOpen_, index);
        return true;
    }

    clsSearch& search_;
    ScanUi& ui_;
    RowBatches batches_;
    PseudoFileSystems pseudo_;
    std::string path_;  // the path of the entry being handled
    std::deque<Frame> stack_;
    std::unordered_set<FolderIdentity, FolderIdentityHash> onStack_;
    size_t budget_ = descriptorBudget();
    size_t openStreams_ = 0;
    size_t shallowestOpen_ = 0;  // no frame below this index holds a descriptor
    std::int64_t lastEvents_ = 0;
    unsigned entriesSinceClock_ = 0;
};

}  // namespace

void getSubFolderInformation(const std::string& folderPath, clsSearch& search, ScanUi& ui,
                             const FolderAttributes& attributes) {
    try {
        FolderWalk walk(search, ui);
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
