#include "scan/folder_descriptors.h"

#include "scan/iterative_release.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace quarrion {
namespace {

int openFolderAt(int atFd, const char* name, bool followLink) {
    return ::openat(atFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
}

bool sameFolder(int fd, const FolderIdentity& identity) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_dev == identity.device && st.st_ino == identity.inode;
}

}  // namespace

// Descriptors the pool gave up while it held its lock, closed when this goes
// (declared before the lock, it goes after it): every reader takes the lock
// a few times per folder, and a close is a system call.
class ClosingDescriptors {
public:
    ClosingDescriptors() = default;
    ~ClosingDescriptors() { closeNow(); }
    ClosingDescriptors(const ClosingDescriptors&) = delete;
    ClosingDescriptors& operator=(const ClosingDescriptors&) = delete;

    void add(int fd) {
        if (count_ < kInline) {
            inline_[count_++] = fd;
        } else {
            more_.push_back(fd);
        }
    }
    void closeNow() {
        for (int i = 0; i < count_; ++i) ::close(inline_[i]);
        for (int fd : more_) ::close(fd);
        count_ = 0;
        more_.clear();
    }

private:
    static constexpr int kInline = 4;  // a call gives up one or two
    int inline_[kInline] = {};
    int count_ = 0;
    std::vector<int> more_;
};

FolderHandle::~FolderHandle() {
    if (pool_) pool_->forget(*this);
    // A long chain of handles each held only by the one below would otherwise
    // be destroyed by recursion as deep as the chain.
    releaseIteratively(std::move(parent_));
}

bool FolderHandle::hasAncestorOrSelf(const FolderIdentity& identity) const {
    for (const FolderHandle* h = this; h; h = h->parent_.get())
        if (h->identity_ == identity) return true;
    return false;
}

size_t DescriptorPool::defaultBudget() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 4096;
    return std::clamp<size_t>(static_cast<size_t>(limit.rlim_cur) / 4, 8, 4096);
}

OpenedFolder DescriptorPool::open(const std::shared_ptr<FolderHandle>& parent, const std::string& name,
                                  bool followLink) {
    OpenedFolder result;
    int atFd = AT_FDCWD;
    if (parent) {
        ClosingDescriptors closing;
        std::lock_guard lock(mutex_);
        if (parent->fd_ < 0 && !reopenLocked(*parent, closing)) {
            result.parentLost = true;
            releaseClaimLocked(*parent);
            settleLocked(*parent, closing);
            return result;
        }
        removeIdleLocked(*parent);
        ++parent->busy_;
        atFd = parent->fd_;
    }
    int fd = openFolderAt(atFd, name.c_str(), followLink);
    int err = fd < 0 ? errno : 0;
    ClosingDescriptors closing;
    std::lock_guard lock(mutex_);
    if (fd < 0 && (err == EMFILE || err == ENFILE)) {
        // Out of descriptors: give every idle one up and try once more.
        while (!idle_.empty()) closeLocked(*idle_.front(), closing);
        closing.closeNow();
        fd = openFolderAt(atFd, name.c_str(), followLink);
        err = fd < 0 ? errno : 0;
    }
    if (parent) {
        --parent->busy_;
        releaseClaimLocked(*parent);
        settleLocked(*parent, closing);
    }
    if (fd < 0) {
        result.error = err;
        return result;
    }
    auto handle = std::make_shared<FolderHandle>(parent, name, followLink);
    handle->pool_ = this;
    handle->fd_ = fd;
    handle->busy_ = 1;
    ++open_;
    evictLocked(closing);
    result.handle = std::move(handle);
    result.fd = fd;
    return result;
}

void DescriptorPool::addPendingChildren(FolderHandle& handle, int count) {
    std::lock_guard lock(mutex_);
    handle.pendingChildren_ += count;
}

void DescriptorPool::dropPendingChild(FolderHandle& handle) {
    ClosingDescriptors closing;
    std::lock_guard lock(mutex_);
    releaseClaimLocked(handle);
    settleLocked(handle, closing);
}

void DescriptorPool::endUse(FolderHandle& handle) {
    ClosingDescriptors closing;
    std::lock_guard lock(mutex_);
    if (handle.busy_ > 0) --handle.busy_;
    settleLocked(handle, closing);
}

void DescriptorPool::releaseClaimLocked(FolderHandle& handle) {
    if (handle.pendingChildren_ > 0) --handle.pendingChildren_;
}

// An unused descriptor closes when nothing more will be opened through it,
// and otherwise waits in the idle list, the most recently used last.
void DescriptorPool::settleLocked(FolderHandle& handle, ClosingDescriptors& closing) {
    if (handle.busy_ > 0 || handle.fd_ < 0) return;
    if (handle.pendingChildren_ == 0) {
        closeLocked(handle, closing);
        return;
    }
    removeIdleLocked(handle);
    handle.idlePosition_ = idle_.insert(idle_.end(), &handle);
    handle.inIdleList_ = true;
    evictLocked(closing);
}

void DescriptorPool::closeLocked(FolderHandle& handle, ClosingDescriptors& closing) {
    removeIdleLocked(handle);
    if (handle.fd_ < 0) return;
    closing.add(handle.fd_);
    handle.fd_ = -1;
    --open_;
}

void DescriptorPool::removeIdleLocked(FolderHandle& handle) {
    if (!handle.inIdleList_) return;
    idle_.erase(handle.idlePosition_);
    handle.inIdleList_ = false;
}

void DescriptorPool::evictLocked(ClosingDescriptors& closing) {
    while (open_ > budget_ && !idle_.empty()) closeLocked(*idle_.front(), closing);
}

// Opens a handle whose descriptor was given up: from the nearest ancestor
// still open, one name at a time, each step checked to be the folder it was.
// Only the handle itself keeps its descriptor.
bool DescriptorPool::reopenLocked(FolderHandle& handle, ClosingDescriptors& closing) {
    std::vector<FolderHandle*> chain{&handle};
    while (chain.back()->fd_ < 0 && chain.back()->parent_) chain.push_back(chain.back()->parent_.get());
    FolderHandle* base = chain.back()->fd_ >= 0 ? chain.back() : nullptr;
    if (base) chain.pop_back();
    int atFd = base ? base->fd_ : AT_FDCWD;
    int fd = -1;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        FolderHandle& step = **it;
        fd = openFolderAt(atFd, step.name_.c_str(), step.followLink_);
        if (atFd != AT_FDCWD && (!base || atFd != base->fd_)) ::close(atFd);
        if (fd < 0) return false;
        if (!sameFolder(fd, step.identity_)) {
            ::close(fd);
            return false;
        }
        atFd = fd;
    }
    handle.fd_ = fd;
    ++open_;
    evictLocked(closing);
    return true;
}

void DescriptorPool::forget(FolderHandle& handle) {
    ClosingDescriptors closing;
    std::lock_guard lock(mutex_);
    closeLocked(handle, closing);
}

}  // namespace quarrion
