#pragma once
// The open folder descriptors of a scan, kept within a budget.
//
// Every folder is opened by one name relative to its parent's descriptor, so
// no path the system would refuse as too long is ever resolved. A folder's
// descriptor stays open while the folder is being listed or still has
// subfolders to be opened through it. Over budget, the least recently used
// idle descriptor is closed; when it is wanted again it is opened anew by
// names from its nearest ancestor that is still open (the scan's top folder by
// its path) and checked to be the same folder (device and inode).
//
// Thread-safe: reader threads open folders through one pool at once.

#include "platform/spinning_mutex.h"

#include <sys/types.h>

#include <list>
#include <memory>
#include <string>

namespace quarrion {

struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderIdentity& other) const { return device == other.device && inode == other.inode; }
};

class ClosingDescriptors;
class DescriptorPool;

// One folder that was opened: its descriptor (when open), its place in the
// tree and its identity. Shared by the jobs of its subfolders.
class FolderHandle {
public:
    FolderHandle(std::shared_ptr<FolderHandle> parent, std::string name, bool followLink)
        : parent_(std::move(parent)), name_(std::move(name)), followLink_(followLink) {}
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    const std::shared_ptr<FolderHandle>& parent() const { return parent_; }
    const FolderIdentity& identity() const { return identity_; }
    // True when this folder or one above it has the identity: a bind mount
    // leading back up.
    bool hasAncestorOrSelf(const FolderIdentity& identity) const;

private:
    friend class DescriptorPool;
    // One per folder level open (a chain tens of thousands deep keeps them
    // all): the small fields share the last eight bytes.
    std::shared_ptr<FolderHandle> parent_;
    std::string name_;  // relative to the parent; the top folder's is its path
    FolderIdentity identity_;
    DescriptorPool* pool_ = nullptr;
    // Guarded by the pool's mutex.
    std::list<FolderHandle*>::iterator idlePosition_;
    int fd_ = -1;
    int busy_ = 0;             // threads using the descriptor right now
    int pendingChildren_ = 0;  // subfolders still to be opened through it
    bool inIdleList_ = false;
    bool followLink_;
};

// What opening a folder gave.
struct OpenedFolder {
    std::shared_ptr<FolderHandle> handle;  // null on failure
    int fd = -1;                           // the handle's descriptor, valid while it is in use
    int error = 0;                         // errno of the failed open
    bool parentLost = false;               // the parent could not be opened again
};

class DescriptorPool {
public:
    // budget: descriptors the pool keeps open at most, as far as it can (a
    // descriptor in use is never closed).
    explicit DescriptorPool(size_t budget) : budget_(budget) {}

    // The descriptors a scan may keep open: a quarter of the process's limit,
    // between 8 and 4096.
    static size_t defaultBudget();

    // Opens name (a symbolic link is not followed unless followLink) in the
    // folder of parent, or as a path when parent is null. The handle comes
    // back in use: release it with endUse. The caller's claim on parent
    // (see addPendingChild) is given back whatever happens.
    OpenedFolder open(const std::shared_ptr<FolderHandle>& parent, const std::string& name, bool followLink);

    // The handle's identity, set once after opening, before any subfolder
    // of it is made known to another thread.
    static void setIdentity(FolderHandle& handle, const FolderIdentity& identity) { handle.identity_ = identity; }

    // count subfolders will be opened through handle: it keeps its descriptor.
    void addPendingChildren(FolderHandle& handle, int count);
    // A subfolder that was to be opened through handle never will be.
    void dropPendingChild(FolderHandle& handle);
    // The caller is done with the descriptor; it closes unless subfolders
    // remain to be opened through it.
    void endUse(FolderHandle& handle);

private:
    friend class FolderHandle;
    bool reopenLocked(FolderHandle& handle, ClosingDescriptors& closing);
    void releaseClaimLocked(FolderHandle& handle);
    void settleLocked(FolderHandle& handle, ClosingDescriptors& closing);
    void closeLocked(FolderHandle& handle, ClosingDescriptors& closing);
    void removeIdleLocked(FolderHandle& handle);
    void evictLocked(ClosingDescriptors& closing);
    void forget(FolderHandle& handle);

    // Held briefly by every reader for every folder (no system call runs
    // under it but a reopen's and the retry when out of descriptors): it
    // spins before it sleeps.
    SpinningMutex mutex_;
    size_t budget_;
    size_t open_ = 0;
    std::list<FolderHandle*> idle_;  // open, unused, least recently used first
};

}  // namespace quarrion
