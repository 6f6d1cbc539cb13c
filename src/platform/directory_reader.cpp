/*
 * Reads folders and file status through Linux system calls and sorts devices into pseudo file
 * systems and disk space. A DirectoryStream is opened or lent a descriptor, then next() hands out
 * records from one buffer that fill() reloads when it runs out. The stat functions bring their
 * results into one EntryStatus and return an errno instead of throwing. PseudoFileSystems answers
 * from a cache backed by the mount table.
 */
#include "platform/directory_reader.h"

#include "platform/mounts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <sstream>

namespace quarrion {
namespace {

// Large enough that most folders arrive in one call.
constexpr size_t kBufferSize = 32 * 1024;

// The kernel's record layout for getdents64.
struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    // The distance to the next record, with the name and its padding included; next() advances by
    // it.
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// The mount root fields are not touched, as stat and fstat do not report them; a reused status
// keeps its old values there.
void fillStatus(const struct stat& st, EntryStatus& status) noexcept {
    status.isDirectory = S_ISDIR(st.st_mode);
    status.mode = st.st_mode;
    status.size = static_cast<std::int64_t>(st.st_size);
    // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks are 4096
    // bytes. A sparse file can have less allocated than its size.
    status.allocated = static_cast<std::int64_t>(st.st_blocks) * 512;
    status.links = static_cast<std::uint64_t>(st.st_nlink);
    status.accessed = static_cast<std::int64_t>(st.st_atim.tv_sec);
    status.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    status.uid = st.st_uid;
    status.device = st.st_dev;
    status.inode = st.st_ino;
}

}  // namespace

DirectoryStream::~DirectoryStream() { close(); }

DirectoryStream::DirectoryStream(DirectoryStream&& other) noexcept
    : fd_(other.fd_), owned_(other.owned_), buffer_(std::move(other.buffer_)), filled_(other.filled_), offset_(other.offset_),
      error_(other.error_) {
    // Without this both streams would close the same descriptor. It also makes next() on the
    // emptied stream return false before it touches the buffer that has moved away.
    other.fd_ = -1;
}

DirectoryStream& DirectoryStream::operator=(DirectoryStream&& other) noexcept {
    if (this != &other) {
        // Releases the folder this stream had open, whose descriptor would otherwise leak when fd_
        // is overwritten.
        close();
        fd_ = other.fd_;
        owned_ = other.owned_;
        buffer_ = std::move(other.buffer_);
        filled_ = other.filled_;
        offset_ = other.offset_;
        error_ = other.error_;
        other.fd_ = -1;
    }
    return *this;
}

int DirectoryStream::open(int atFd, const char* name, bool followLink) {
    // The old folder is closed first, so atFd must not be a descriptor this stream owns.
    close();
    const int fd = ::openat(atFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) return errno;
    start(fd, /*owned=*/true);
    return 0;
}

// The caller must keep fd open for as long as the stream reads from it.
int DirectoryStream::borrow(int fd) {
    close();
    start(fd, /*owned=*/false);
    return 0;
}

void DirectoryStream::start(int fd, bool owned) {
    fd_ = fd;
    owned_ = owned;
    // The buffer outlives close(), so a stream used for many folders allocates it once.
    if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferSize);
    filled_ = offset_ = 0;
    error_ = 0;
}

// False means either the end or a failure; only a failure sets error_, which start() had cleared.
bool DirectoryStream::fill() {
    const long n = ::syscall(SYS_getdents64, fd_, buffer_.get(), kBufferSize);
    if (n < 0) {
        error_ = errno;
        return false;
    }
    filled_ = static_cast<size_t>(n);
    offset_ = 0;
    return n > 0;
}

bool DirectoryStream::next(DirectoryEntry& entry) {
    if (fd_ < 0) return false;
    for (;;) {
        if (offset_ >= filled_ && !fill()) return false;
        auto* record = reinterpret_cast<LinuxDirent64*>(buffer_.get() + offset_);
        // Advances before the test for "." and "..", since the continue would otherwise meet the
        // same record again.
        offset_ += record->d_reclen;
        const char* name = record->d_name;
        // Only the two exact names are skipped: ".config" and "..." pass.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        entry.name = name;
        entry.nameView = std::string_view(name, std::strlen(name));
        entry.type = record->d_type;
        return true;
    }
}

// The lookup goes by name relative to fd_, so ask while the stream is open and before the next
// call of next(), which may overwrite the name.
bool DirectoryStream::isFolder(const DirectoryEntry& entry) const {
    if (entry.type != DT_UNKNOWN) return entry.type == DT_DIR;  // files, links, devices are no folders
    struct stat info{};
    return ::fstatat(fd_, entry.name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// Calling it again does nothing further, as fd_ is then -1. error_ is kept and can still be read
// after closing.
void DirectoryStream::close() noexcept {
    if (fd_ >= 0 && owned_) ::close(fd_);
    fd_ = -1;
    owned_ = true;
    filled_ = offset_ = 0;
}

int statEntry(int folderFd, const char* name, EntryStatus& status) noexcept {
    struct statx st;
    constexpr unsigned kWanted = STATX_TYPE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_UID | STATX_INO |
                               STATX_BLOCKS | STATX_NLINK;
    if (::statx(folderFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kWanted, &st) != 0) return errno;
    status.isDirectory = S_ISDIR(st.stx_mode);
    status.mode = st.stx_mode;
    status.size = static_cast<std::int64_t>(st.stx_size);
    status.allocated = static_cast<std::int64_t>(st.stx_blocks) * 512;
    status.links = st.stx_nlink;
    status.accessed = static_cast<std::int64_t>(st.stx_atime.tv_sec);
    status.modified = static_cast<std::int64_t>(st.stx_mtime.tv_sec);
    status.uid = st.stx_uid;
    // Joined into a dev_t so that it compares equal to st_dev and to the keys reload() builds from
    // the mount table.
    status.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    status.inode = st.stx_ino;
    // A clear attribute bit means "not a mount root" only if the mask says the bit is supported;
    // otherwise the answer is unknown.
    status.mountRootKnown = (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
    status.mountRoot = (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return 0;
}

int statPath(const char* path, EntryStatus& status) noexcept {
    struct stat st;
    if (::stat(path, &st) != 0) return errno;
    fillStatus(st, status);
    return 0;
}

int statDescriptor(int fd, EntryStatus& status) noexcept {
    struct stat st;
    if (::fstat(fd, &st) != 0) return errno;
    fillStatus(st, status);
    return 0;
}

PseudoFileSystems::PseudoFileSystems(std::string mountInfoPath) : mountInfoPath_(std::move(mountInfoPath)) {}

// Replaces mounted_ but leaves answers_ alone, so answers already given stand. An unreadable table
// gives no entries.
void PseudoFileSystems::reload() {
    mounted_.clear();
    std::ifstream in(mountInfoPath_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    for (const MountEntry& mount : parseMountInfo(text.str())) {
        unsigned major = 0, minor = 0;
        if (std::sscanf(mount.device.c_str(), "%u:%u", &major, &minor) != 2) continue;
        // The lookup inserts an empty text for a new device, which marks it as listed. When
        // several mounts share a device, the first pseudo type found is kept.
        std::string& pseudoType = mounted_[makedev(major, minor)];
        if (pseudoType.empty() && isPseudoFileSystem(mount.fsType)) pseudoType = mount.fsType;
    }
    loaded_ = true;
}

// A device not in mounted_ causes one new reading of the table; even an empty answer is stored, so
// asking again does not repeat it. The returned reference survives later insertions, as
// unordered_map does not move its elements. The maps change without a lock, so threads sharing an
// object must take turns.
const std::string& PseudoFileSystems::pseudoType(dev_t device) {
    if (auto it = answers_.find(device); it != answers_.end()) return it->second;
    auto it = mounted_.find(device);
    if (it == mounted_.end() || !loaded_) {
        reload();
        it = mounted_.find(device);
    }
    // A device that no mount lists (a btrfs subvolume, say) is disk space.
    return answers_.emplace(device, it != mounted_.end() ? it->second : std::string()).first->second;
}

bool PseudoFileSystems::isPseudo(dev_t device) { return !pseudoType(device).empty(); }

// "proc" gives true; "devtmpfs" and the empty text of disk space give false.
bool PseudoFileSystems::holdsNoDiskSpaceAsTop(dev_t device) {
    const std::string& type = pseudoType(device);
    return !type.empty() && type != "devtmpfs";
}

}  // namespace quarrion
