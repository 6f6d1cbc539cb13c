/*
 * Decides from a name how an output is written, then carries the bytes there. The constructor
 * settles the kind: standard output and devices get a descriptor of their own, while a regular or
 * new file gets a temporary beside it. Bytes arrive through write() or through the file named by
 * fillPath(), and finish() makes them final by a rename or by copying the staged bytes. What was
 * written in place cannot be taken back, whereas a replaced file changes only at commit.
 */
#include "platform/output_file.h"

#include "platform/errors.h"
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace quarrion {
namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // A bare name lies in the current folder, and "/x" lies in "/", where cutting at the slash
    // would leave an empty path.
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file path ends at once every symbolic link on its last component is
// followed (its folders are left to the kernel); it need not exist. Returns
// 0 or an errno (ELOOP for a circle of links).
int followLinks(const std::string& path, std::string& end) {
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            // A missing name ends the walk with success, so a dangling link yields the target it
            // points to, which can then be created.
            if (errno != ENOENT) return errno;
            end = current;
            return 0;
        }
        if (!S_ISLNK(info.st_mode)) {
            end = current;
            return 0;
        }
        char text[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), text, sizeof text);
        if (length < 0) return errno;
        // readlink cuts long text without an error, so a completely filled buffer may hold only
        // part of the target.
        if (static_cast<size_t>(length) >= sizeof text) return ENAMETOOLONG;
        const std::string link(text, static_cast<size_t>(length));
        // A relative target counts from the folder of the link, not from the current one:
        // "/a/b/link" holding "../c" leads to "/a/b/../c".
        current = link.front() == '/' ? link : withTrailingSlash(folderOf(current)) + link;
    }
    return ELOOP;
}

// Connects to a listening Unix socket at path; the descriptor or -1 with errno.
int connectToSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its terminating zero must both fit in sun_path, hence >= and the copy of size +
    // 1 bytes below.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // close may overwrite errno, so the reason connect failed is kept aside and put back for
        // the caller.
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    // A TMPDIR that is unset, empty or relative is passed over in favour of /tmp.
    return folder && *folder == '/' ? folder : "/tmp";
}

}  // namespace

OutputFile::OutputFile(std::string named, OutputOptions options)
    : named_(std::move(named)), shownAs_(options.shownAs.empty() ? named_ : std::move(options.shownAs)) {
    if (named_.empty()) throw failed(ENOENT);
    if (named_ == "-" && options.dashIsStandardOutput) {
        kind_ = OutputKind::StandardOutput;
        fd_ = STDOUT_FILENO;
        return;
    }
    struct stat info {};
    if (::stat(named_.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) throw failed(EISDIR);
        if (!S_ISREG(info.st_mode)) {
            openInPlace(named_, options);
            // If kind_ is still Replaced, openInPlace found a regular file at the name after all,
            // and control goes on to the replacing path below.
            if (kind_ == OutputKind::InPlace) return;
        }
    } else if (errno != ENOENT) {
        throw failed(errno);
    }
    // A regular file or none (also at the end of a dangling link): replaced.
    std::string end;
    // The temporary has to sit beside the file the links end at; renaming over named_ itself would
    // replace the link.
    if (const int err = followLinks(named_, end)) throw failed(err);
    kind_ = OutputKind::Replaced;
    temporary_.emplace(end, options.mode, shownAs_);
    // The new file allows no more than the one it replaces.
    struct stat old {}, made {};
    // Permission bits can only be taken away here: 0644 over an old 0600 file gives 0600, and over
    // an old 0755 file it stays 0644.
    if (::lstat(end.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fstat(temporary_->descriptor(), &made) == 0)
        ::fchmod(temporary_->descriptor(), made.st_mode & old.st_mode & 07777);
}

void OutputFile::openInPlace(const std::string& path, const OutputOptions& options) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw failed(errno);
    int fd = -1;
    if (S_ISSOCK(info.st_mode)) {
        fd = connectToSocket(path);
    } else {
        // Opening a FIFO for writing normally blocks until a reader appears; with O_NONBLOCK it
        // fails at once with ENXIO, which is reported below in plainer words.
        const int wait = S_ISFIFO(info.st_mode) && !options.waitForReader ? O_NONBLOCK : 0;
        fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | wait);
        if (fd < 0 && errno == ENXIO && S_ISFIFO(info.st_mode))
            throw AppError(errorNumberFromErrno(ENXIO), "cannot write " + shownAs_ + ": no process reads from it");
        // The flag was wanted for the open only. Left on, a full pipe would make write() fail with
        // EAGAIN instead of waiting for the reader.
        if (fd >= 0 && wait) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    if (fd < 0) throw failed(errno);
    // A regular file put there since the stat is replaced as any other.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        ::close(fd);
        return;
    }
    kind_ = OutputKind::InPlace;
    fd_ = fd;
    ownsDescriptor_ = true;
}

OutputFile::~OutputFile() {
    if (ownsDescriptor_ && fd_ >= 0) ::close(fd_);
}

const std::string& OutputFile::replacedPath() const {
    // The result is a reference, so the empty answer needs a string that lives as long as the
    // object.
    return kind_ == OutputKind::Replaced ? temporary_->target() : emptyPath_;
}

int OutputFile::descriptor() const {
    if (kind_ == OutputKind::Replaced) return temporary_->descriptor();
    return fd_;
}

void OutputFile::write(std::string_view bytes) {
    if (kind_ == OutputKind::Replaced) return temporary_->write(bytes);
    if (fd_ < 0) throw failed(EBADF);
    if (const int err = writeAll(fd_, bytes)) throw failed(err);
}

const std::string& OutputFile::fillPath() {
    if (kind_ == OutputKind::Replaced) {
        // The writer opens the path itself, so the descriptor held here is closed first and the
        // file stays under its temporary name.
        temporary_->close();
    } else if (!temporary_) {
        // Staging happens once; later calls find temporary_ set and return the same path.
        temporary_.emplace(withTrailingSlash(temporaryFolder()) + lastComponent(named_), kPrivateFileMode, shownAs_);
        temporary_->close();
    }
    return temporary_->path();
}

void OutputFile::copyStagedBytes() {
    // Without a staging file the bytes already went out through write(), and nothing is left to
    // copy.
    if (!temporary_) return;
    const int in = ::open(temporary_->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) throw failed(errno);
    char buffer[1 << 16];
    int err = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) err = errno;
            break;
        }
        if ((err = writeAll(fd_, std::string_view(buffer, static_cast<size_t>(got))))) break;
    }
    ::close(in);
    if (err) throw failed(err);
}

void OutputFile::finish(bool bySwap) {
    if (kind_ == OutputKind::Replaced) return bySwap ? temporary_->commitBySwap() : temporary_->commit();
    copyStagedBytes();
    // Dropping the staging file only after the copy keeps its bytes readable until then, and a
    // second commit finds nothing to copy again.
    temporary_.reset();
    if (!ownsDescriptor_) return;
    const int fd = fd_;
    // The members are cleared before close so that the destructor cannot close the same number
    // again, even when the throw below is taken. EINTR is not counted as a failure, since Linux
    // has released the descriptor by then.
    fd_ = -1;
    ownsDescriptor_ = false;
    if (::close(fd) != 0 && errno != EINTR) throw failed(errno);
}

void OutputFile::commit() { finish(/*bySwap=*/false); }

void OutputFile::commitBySwap() { finish(/*bySwap=*/true); }

AppError OutputFile::failed(int err) const { return systemError(err, "cannot write " + shownAs_); }

std::string OutputFile::namedInText(std::string text) const {
    if (!temporary_) return text;
    const std::string& temporary = temporary_->path();
    // The search resumes behind the inserted name, so a name that itself contains the temporary's
    // path cannot cause an endless loop.
    for (auto at = text.find(temporary); at != std::string::npos; at = text.find(temporary, at + named_.size()))
        text.replace(at, temporary.size(), named_);
    return text;
}

}  // namespace quarrion
