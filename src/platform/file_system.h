#pragma once
// Small file-system helpers shared by the store, the settings and the scan.
// Paths are byte strings: Linux file names need not be valid UTF-8.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace quarrion {

// True when a regular file (or anything that is not a folder) exists at path;
// any error while asking gives false. Symbolic links are followed.
bool fileExists(const std::string& path) noexcept;

// True when a folder exists at path; any error while asking gives false.
bool folderExists(const std::string& path) noexcept;
// True when the running user may enter the folder (search it): look up its
// entries' status, open them. A folder that may be listed but not entered
// shows its entries' names only.
bool canEnterFolder(const std::string& path) noexcept;

// Creates path and its missing parents; existing folders are fine. Never
// throws: gives 0, or the errno of the first folder that could not be made.
int makeDirectories(const std::string& path) noexcept;

// Reads the whole file at path into text. Returns 0, or the errno of the
// failure (ENOENT for a missing file); text then holds what was read.
int readWholeFile(const std::string& path, std::string& text);

// Writes all of bytes to fd, going on after interruptions and short writes.
// Returns 0, or the errno of the write that failed.
int writeAll(int fd, std::string_view bytes) noexcept;

// True when both paths name one existing file (the same device and inode).
bool namesSameFile(const std::string& a, const std::string& b) noexcept;

// The path with "/" appended unless it ends in one; empty text stays empty.
std::string withTrailingSlash(const std::string& path);

// Makes a new, empty file at path, or, when that name is taken, at the first
// free one of "stem-2.ext", "stem-3.ext", ... (ext: what follows the last dot
// of the file name, which may have none), each created with O_CREAT | O_EXCL
// | O_NOFOLLOW and mode, so two processes never get one name. Returns the
// name made. Throws AppError for any failure but a taken name.
std::string createNumberedFile(const std::string& path, mode_t mode);

// Deletes the file; a missing file is not an error. Throws AppError otherwise.
void removeFileIfPresent(const std::string& path);

}  // namespace quarrion
