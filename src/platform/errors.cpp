/*
 * Maps errno values to the program's own error numbers and builds exceptions from them.
 */
#include "platform/errors.h"

#include <cerrno>
#include <cstring>

namespace quarrion {

int errorNumberFromErrno(int err) noexcept {
    switch (err) {
    case ENOENT: return kErrFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kErrPermissionDenied;
    case ENOTDIR: return kErrPathNotFound;
    default: return kErrGeneric;
    }
}

AppError systemError(int err, const std::string& what) {
    // ENOENT with the text "a.db" gives number 53 and "a.db: " followed by the system's message.
    return AppError(errorNumberFromErrno(err), what + ": " + std::strerror(err));
}

}  // namespace quarrion
