#pragma once
// ReportFile: the text file a report writer fills, an output the user names
// (platform/output_file.h): "-" is standard output, a device or FIFO is
// written in place, and a file is filled under a temporary beside it that
// commit() renames over it, so a report that fails half-way never replaces a
// good file.

#include "platform/output_file.h"

#include <string>
#include <string_view>

namespace quarrion {

class ReportFile {
public:
    // Opens the output target (OutputFile), a new file with the permissions
    // the umask gives. Throws AppError when it cannot.
    explicit ReportFile(std::string target);
    // The temporary file goes unless commit() succeeded.
    ~ReportFile() = default;
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // Appends text and a CR LF line end. Throws AppError on a write failure.
    void writeLine(std::string_view text);
    // Appends text as it is. Throws AppError on a write failure.
    void write(std::string_view text);
    // Writes what is buffered and puts the output in place
    // (OutputFile::commit). Throws AppError on failure (a replaced file is
    // then untouched).
    void commit();

    const std::string& target() const { return file_.named(); }

private:
    void flush();
    OutputFile file_;
    std::string buffer_;
};

}  // namespace quarrion
