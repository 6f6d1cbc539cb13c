#pragma once
// The program's own files (settings.ini, errorLog.txt, the scan database and
// the files SQLite keeps beside it) are used only when they are regular
// files: never through a symbolic link planted at the name (as root that
// could be any file on the system), never a FIFO or a device, which would
// block the program or feed it without end.

#include <sys/types.h>

#include <string>

namespace quarrion {

// Opens path with flags (O_RDONLY, or O_WRONLY | O_APPEND, with O_CREAT |
// O_EXCL and mode to make a new one) plus O_NOFOLLOW, O_NONBLOCK (taken off
// again once open) and O_CLOEXEC, and keeps it only when it is a regular
// file. Returns the descriptor, or -1 with errno set: ENOENT for no file,
// ELOOP for a link, EINVAL for a FIFO, device, socket or folder, or the
// open's own errno (ownFileProblem gives the words).
int openOwnFile(const std::string& path, int flags, mode_t mode = 0);

// Why openOwnFile refused a file, from its errno: "it is a symbolic link"
// for ELOOP, "it is not a regular file" for EINVAL (a FIFO, a device, a
// socket, a folder), else strerror's text.
std::string ownFileProblem(int err);

// Whether the name path is free for an own file or holds a regular one (a
// missing file is fine); otherwise errno as openOwnFile gives it (ELOOP for
// a link, EINVAL for anything else that is no regular file). Looks at the
// name only (lstat), opens nothing.
int ownFileNameProblem(const std::string& path) noexcept;

}  // namespace quarrion
