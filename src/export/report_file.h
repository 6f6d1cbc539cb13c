#pragma once
// ReportFile: the text file a report writer fills. Lines go to a temporary
// file beside the target; commit() puts it in place under the target name in
// one rename, so a report that fails half-way never replaces a good file.

#include <string>
#include <string_view>

namespace quarrion {

// Creates a new, empty file beside target, named target + ".partial-PID-N"
// (same folder, so a rename onto target cannot cross file systems), with the
// permissions the umask gives a new file. Sets temporary to its name and
// returns its open descriptor, which the caller closes. Throws AppError
// ("cannot write target: ...") when no such file can be made.
int createTemporaryBeside(const std::string& target, std::string& temporary);

class ReportFile {
public:
    // Creates the temporary file beside target (same folder, so the final
    // rename cannot cross file systems). Throws AppError when it cannot.
    explicit ReportFile(std::string target);
    // Removes the temporary file unless commit() succeeded.
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // Appends text and a CR LF line end. Throws AppError on a write failure.
    void writeLine(std::string_view text);
    // Appends text as it is. Throws AppError on a write failure.
    void write(std::string_view text);
    // Writes what is buffered, closes the file and renames it over the
    // target. Throws AppError on failure (the target is then untouched).
    void commit();

    const std::string& target() const { return target_; }

private:
    void flush();
    std::string target_;
    std::string temporary_;
    std::string buffer_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace quarrion
