/*
 * Opens a file only if it is a regular one and explains refusals through errno. openOwnFile checks
 * what it has opened, ownFileNameProblem judges the name without opening it, and both use ELOOP
 * and EINVAL in the sense that ownFileProblem puts into words.
 */
#include "platform/own_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quarrion {

int openOwnFile(const std::string& path, int flags, mode_t mode) {
    // O_NONBLOCK keeps a FIFO without a peer from blocking the open; for writing it then fails
    // with ENXIO, reported as EINVAL below.
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        // Opening a folder for reading succeeds; for writing it gives EISDIR.
        if (errno == EISDIR || errno == ENXIO) errno = EINVAL;
        return -1;
    }
    struct stat info {};
    // fstat asks about the open descriptor, so renaming something else to path meanwhile does not
    // affect the check.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int err = S_ISREG(info.st_mode) ? errno : EINVAL;
        ::close(fd);
        errno = err;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::string ownFileProblem(int err) {
    if (err == ELOOP) return "it is a symbolic link";
    if (err == EINVAL) return "it is not a regular file";
    return std::strerror(err);
}

int ownFileNameProblem(const std::string& path) noexcept {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISLNK(info.st_mode)) return ELOOP;
    return S_ISREG(info.st_mode) ? 0 : EINVAL;
}

}  // namespace quarrion
