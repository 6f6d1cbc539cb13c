#pragma once
// OutputFile: a file the user names as an output (a report, a picture, an
// export, a scan database), written as Unix tools write one:
//
//   "-"                      standard output (when the caller allows it);
//   a character device, a FIFO or a socket, or a block device
//                            opened and written in place, never renamed over
//                            (/dev/null, a terminal, a pipe's reader);
//   a symbolic link          stays; the file it ends at is written as below
//                            (a link to a device or FIFO writes that in place);
//   a regular file, or none  filled under a temporary beside it and renamed
//                            over it in one step (platform/temporary_file.h):
//                            the old file stays whole until the new one is.
//   a folder                 refused (EISDIR).
//
// A replaced file keeps no more permission than it had: the new file gets
// the caller's mode (reduced by the umask) and, when it replaces one, only
// the permission bits both allow (a 0600 file stays 0600).
//
// A writer either appends bytes (write, or its own writes to descriptor())
// or fills a regular file by its name (fillPath(), for SQLite and the
// workbook library, which open a path). For an output written in place,
// fillPath() is a private temporary in the temporary folder whose bytes
// commit() copies into the output.
//
// Every failure is an AppError that names the output as the user gave it
// ("cannot write " + named + ": reason", or as OutputOptions::shownAs says),
// never a temporary.

#include "platform/errors.h"
#include "platform/temporary_file.h"

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quarrion {

struct OutputOptions {
    // The new file's permissions before the umask (kPrivateFileMode for scan
    // databases).
    mode_t mode = kUmaskFileMode;
    // "-" means standard output; when false it is a file named "-" in the
    // current folder (callers that refuse "-" do so before).
    bool dashIsStandardOutput = true;
    // Opening a FIFO waits for its reader, as a shell redirection does; when
    // false (a window, which must not freeze) a FIFO without a reader is
    // refused at once.
    bool waitForReader = true;
    // How failures name the output ("cannot write " + shownAs + ": reason");
    // empty: the name as given.
    std::string shownAs = {};
};

// How an output is written, as OutputFile decides it from the name.
enum class OutputKind {
    StandardOutput,  // "-"
    InPlace,         // an existing device, FIFO or socket, possibly through links
    Replaced,        // a regular file (or a new one), possibly through links
};

class OutputFile {
public:
    // Opens the output named (for InPlace: opens the node; for Replaced:
    // creates the temporary beside the file the name ends at). Throws
    // AppError, which names `named`.
    explicit OutputFile(std::string named, OutputOptions options = {});
    // Closes what it opened (never standard output) and removes every
    // temporary unless commit() succeeded; a replaced file is then as it was.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The name as the user gave it, for messages.
    const std::string& named() const { return named_; }
    OutputKind kind() const { return kind_; }
    // For Replaced: the file that commit() replaces (links resolved). Empty otherwise.
    const std::string& replacedPath() const;

    // Appends bytes. Throws AppError on a failed write (EPIPE when a FIFO's
    // reader went away and SIGPIPE is ignored).
    void write(std::string_view bytes);
    // The descriptor write() appends to; -1 after commit().
    int descriptor() const;

    // A regular file for a writer that opens a path; the first call makes it
    // (beside the target for Replaced, in the temporary folder otherwise).
    // Bytes go either here or through write(), never both.
    const std::string& fillPath();

    // Puts the output in place: renames the temporary over the file
    // (Replaced), or copies fillPath's bytes into the output and closes it
    // (StandardOutput, InPlace). Throws AppError; a replaced file is then
    // untouched.
    void commit();
    // As commit(), with a large replaced file swapped into place
    // (TemporaryFile::commitBySwap).
    void commitBySwap();

    // text with every mention of a temporary of this output replaced by the
    // name the user gave, for messages that come from a writer filling
    // fillPath() by name (SQLite, the workbook library).
    std::string namedInText(std::string text) const;

private:
    void openInPlace(const std::string& path, const OutputOptions& options);
    void copyStagedBytes();
    void finish(bool bySwap);
    AppError failed(int err) const;  // "cannot write " + shownAs_ + ": " + strerror(err)

    std::string named_;
    std::string shownAs_;  // how messages name the output
    OutputKind kind_ = OutputKind::Replaced;
    int fd_ = -1;
    bool ownsDescriptor_ = false;
    std::optional<TemporaryFile> temporary_;  // Replaced: beside the file; else the staging file
    std::string emptyPath_;
};

}  // namespace quarrion
