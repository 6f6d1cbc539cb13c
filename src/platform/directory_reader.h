#pragma once
// Reading folders on Linux, for the scan, the folder tree's expansion and the
// chart's entry counts: a folder opened relative
// to its parent's descriptor and read with getdents64, one lstat-like call per
// entry, and the test that tells a pseudo file system (proc, sysfs, ...) from
// disk space. Nothing here follows a symbolic link.
//
// Names are bytes exactly as the file system holds them (not necessarily
// UTF-8); they may contain quotes, tabs and line breaks.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace quarrion {

// One entry of a folder. name points into the stream's buffer, is
// NUL-terminated and stays valid until the stream's next call.
struct DirectoryEntry {
    const char* name = nullptr;
    std::string_view nameView;
    unsigned char type = 0;  // DT_DIR, DT_REG, DT_LNK, ... or DT_UNKNOWN
};

// An open folder read in blocks with getdents64. Move-only; closes on destruction.
class DirectoryStream {
public:
    DirectoryStream() = default;
    ~DirectoryStream();
    DirectoryStream(DirectoryStream&& other) noexcept;
    DirectoryStream& operator=(DirectoryStream&& other) noexcept;
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;

    // Opens the folder name relative to the folder descriptor atFd (AT_FDCWD
    // for a path relative to the current folder or an absolute one). A final
    // symbolic link is not followed (it gives ELOOP or ENOTDIR) unless
    // followLink is set. Returns 0, or the errno of the failure; on failure
    // the stream stays closed.
    int open(int atFd, const char* name, bool followLink = false);

    // Reads the folder open at fd, which stays the caller's: the stream
    // never closes it. Returns 0.
    int borrow(int fd);

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // The next entry other than "." and ".."; false at the end or on a read
    // error (then error() gives its errno). Entries come in the order the file
    // system returns them.
    bool next(DirectoryEntry& entry);
    int error() const { return error_; }

    // Whether an entry of this stream is a folder, never a symbolic link to
    // one: its listed type, or for DT_UNKNOWN one lstat-like call relative to
    // the open folder (an entry that cannot be looked at is no folder).
    bool isFolder(const DirectoryEntry& entry) const;

    void close() noexcept;

private:
    // Reads fd from its start; closes it at the end only when owned.
    void start(int fd, bool owned);
    bool fill();
    int fd_ = -1;
    bool owned_ = true;
    std::unique_ptr<char[]> buffer_;
    size_t filled_ = 0;
    size_t offset_ = 0;
    int error_ = 0;
};

// What one stat call gives of an entry; times are Unix seconds.
struct EntryStatus {
    bool isDirectory = false;
    std::uint32_t mode = 0;  // st_mode: the kind of file and its permissions
    std::int64_t size = 0;  // apparent size (st_size); a symbolic link's own length
    std::int64_t allocated = 0;  // bytes on disk: st_blocks x 512
    std::uint64_t links = 1;     // st_nlink
    std::int64_t accessed = 0;
    std::int64_t modified = 0;
    uid_t uid = 0;
    dev_t device = 0;
    ino_t inode = 0;
    // The entry is the root of a mount (a bind mount among them). Only known
    // where the kernel tells it; see mountRootKnown.
    bool mountRoot = false;
    bool mountRootKnown = false;
};

// statx(folderFd, name, AT_SYMLINK_NOFOLLOW): a symbolic link is described
// as itself, never as its target; no automount is triggered. Returns 0 or the
// errno. Safe to call from several threads at once.
int statEntry(int folderFd, const char* name, EntryStatus& status) noexcept;

// stat of path, following symbolic links (for a folder the user named).
// Returns 0 or the errno.
int statPath(const char* path, EntryStatus& status) noexcept;

// fstat of an open descriptor. Returns 0 or the errno.
int statDescriptor(int fd, EntryStatus& status) noexcept;

// Tells whether a device number belongs to a pseudo file system, whose sizes
// are not disk space (proc, sysfs, devtmpfs, cgroup, ...). Answers come from
// /proc/self/mountinfo, read on the first question and again when a device is
// not listed (something was mounted since); each device is looked up once.
class PseudoFileSystems {
public:
    explicit PseudoFileSystems(std::string mountInfoPath = "/proc/self/mountinfo");
    bool isPseudo(dev_t device);
    // The pseudo file system's type ("proc", "sysfs", ...), or empty for disk space.
    const std::string& pseudoType(dev_t device);
    // isPseudo, for the folder a scan was asked for: /dev's devtmpfs, a RAM
    // file system of device nodes, is then scanned as tmpfs is.
    bool holdsNoDiskSpaceAsTop(dev_t device);

private:
    void reload();
    std::string mountInfoPath_;
    // From the last reading of mountinfo: the pseudo type, empty for disk space.
    std::unordered_map<dev_t, std::string> mounted_;
    std::unordered_map<dev_t, std::string> answers_;
    bool loaded_ = false;
};

}  // namespace quarrion
