#pragma once
// Files written beside their target: each is created new, under a name that
// nobody can know beforehand, in the target's folder, filled, and renamed over
// the target in one step. The target is thus either the old file or the whole
// new one, and a link planted at any name is never written through.
//
// A temporary's name is the target's file name, ".partial-", the id of the
// process that made it, "-" and six random letters or digits, for example
// "settings.ini.partial-4242-Qx7b2k". The process id tells the leftover of a
// process that was killed (kill -9, a power cut) from the file of one that is
// still writing: removeLeftoverTemporaries removes the former only, with the
// files SQLite keeps beside a database written there (the same name followed
// by "-journal", "-wal" or "-shm"), and only those of the files it is asked
// about: a name of that form that belongs to another file (a user's own
// "thesis.odt.partial-99999-abcdef") is never touched.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace quarrion {

// Permissions of a new file: private to the user (scan databases hold the
// names of files other accounts may not be able to list), or what the umask
// gives (reports, settings: made to be read).
constexpr mode_t kPrivateFileMode = 0600;
constexpr mode_t kUmaskFileMode = 0666;

// The process id in the file name (no folder) of a temporary or of an SQLite
// file beside one, or 0 when name does not have exactly that form.
pid_t temporaryNameProcess(std::string_view name);

// Removes from folder the temporaries of the files named targetNames (file
// names in folder, no "/") left by processes that no longer run: regular
// files of this user whose name is one of targetNames followed by exactly the
// form above, whose process id is not this process and names no running
// process. Anything else stays: other names, links, other users' files, and
// the files of every process that runs (a reused id keeps a leftover, it
// never costs a live file). Never throws; a folder that cannot be read is
// passed over.
void removeLeftoverTemporaries(const std::string& folder, const std::vector<std::string>& targetNames) noexcept;

// Removes this process's temporaries that are neither committed nor removed
// yet, each with the SQLite files beside it, by unlink alone: for a signal
// handler that ends the process (one that may run while another thread
// makes or removes a temporary).
void removeOwnTemporariesInSignalHandler() noexcept;

// One temporary beside a target, removed when it goes unless committed.
class TemporaryFile {
public:
    // Creates a new, empty temporary beside target with O_CREAT | O_EXCL |
    // O_NOFOLLOW (never an existing file, never through a link) and mode,
    // which the umask reduces as usual. When the target's name is too long
    // to take the suffix, the temporary's name starts with a shortened copy
    // of it. First removes the leftovers of the same target in that folder
    // (removeLeftoverTemporaries). Throws AppError; failures name the target
    // as shownAs says ("cannot write " + shownAs + ": reason"), by its path
    // when shownAs is empty.
    TemporaryFile(std::string target, mode_t mode, std::string shownAs = {});
    // Closes the descriptor; removes the file unless commit() succeeded.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& target() const { return target_; }
    const std::string& path() const { return path_; }
    // The open descriptor; -1 after close().
    int descriptor() const { return fd_; }

    // Appends bytes. Throws AppError ("cannot write TARGET: reason").
    void write(std::string_view bytes);
    // Closes the descriptor, for a writer that fills the file by its path.
    // Throws AppError when the close reports a failed write.
    void close();
    // Closes the file (if still open) and renames it over the target. Throws
    // AppError on failure; the target is then as it was.
    void commit();
    // As commit(), for a large file written without syncs (a scan database
    // written by a command): an existing regular target is swapped with the
    // file in one step (renameat2 with RENAME_EXCHANGE) and then removed. A
    // rename over an existing file makes ext4 start writing the whole new
    // file back inside the call; a swap leaves it to the kernel's writeback
    // like any other write. Where there is no
    // target to swap with, or the file system cannot swap, it is commit().
    void commitBySwap();

private:
    std::string target_;
    std::string shownAs_;
    std::string path_;
    int fd_ = -1;
    bool committed_ = false;
};

// Copies source over target (replacing it) through a new temporary file in
// the target's folder, so the target is never left half-written; the copy is
// created with mode (the umask applies). Throws AppError.
void copyFileReplacing(const std::string& source, const std::string& target, mode_t mode);

}  // namespace quarrion
