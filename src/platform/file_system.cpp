/*
 * Thin layer over POSIX calls that looks at, reads, writes, creates and deletes files by path. The
 * yes/no questions fold a failed call into false, the reading, writing and folder-making helpers
 * hand back an errno, and creating or deleting a file turns errno into an AppError through
 * systemError. No state is kept between calls, so an answer holds only for the moment it was
 * given.
 */
#include "platform/file_system.h"

#include "platform/errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace quarrion {

bool fileExists(const std::string& path) noexcept {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// AT_EACCESS checks with the effective user id, the one later opens are judged by; the default
// would check the real id.
bool canEnterFolder(const std::string& path) noexcept {
    return ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

bool folderExists(const std::string& path) noexcept {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int makeDirectories(const std::string& path) noexcept {
    // Starts at 1 so the slash that opens an absolute path never yields an empty prefix: "/a/b"
    // makes "/a", then "/a/b". Parents must come first because mkdir makes one level only.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            const std::string prefix = path.substr(0, pos);
            if (!prefix.empty() && mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return errno;
        }
    }
    return 0;
}

int readWholeFile(const std::string& path, std::string& text) {
    text.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    char buffer[1 << 16];
    int err = 0;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return err;
}

int writeAll(int fd, std::string_view bytes) noexcept {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // A write that takes nothing and reports no error would otherwise keep this loop running
        // forever.
        if (n == 0) return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

std::string createNumberedFile(const std::string& path, mode_t mode) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // The last dot splits the name only when it lies beyond the first character after the last
    // slash: "out/report.txt" goes on to "out/report-2.txt", while "a.b/c" has its dot in the
    // folder part and goes on to "a.b/c-2".
    const std::size_t stemEnd = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) ? dot
                                                                                                              : path.size();
    for (int number = 1;; ++number) {
        const std::string name =
            number == 1 ? path : path.substr(0, stemEnd) + "-" + std::to_string(number) + path.substr(stemEnd);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST || number == INT_MAX) throw systemError(errno, "cannot write " + name);
    }
}

void removeFileIfPresent(const std::string& path) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) throw systemError(errno, "cannot delete " + path);
}

// Both calls follow links, so a symbolic link and its target match, as do two hard links to one
// inode.
bool namesSameFile(const std::string& a, const std::string& b) noexcept {
    struct stat first {}, second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::string withTrailingSlash(const std::string& path) {
    if (path.empty() || path.back() == '/') return path;
    return path + '/';
}

}  // namespace quarrion
