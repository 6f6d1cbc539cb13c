#pragma once
// ReportFile: the text file a report writer fills. Lines go to a temporary
// file beside the target; commit() puts it in place under the target name in
// one rename, so a report that fails half-way never replaces a good file.

#include "platform/temporary_file.h"

#include <string>
#include <string_view>

namespace quarrion {

class ReportFile {
public:
    // Creates the temporary file beside target (platform/temporary_file.h),
    // with the permissions the umask gives. Throws AppError when it cannot.
    explicit ReportFile(std::string target);
    // The temporary file goes unless commit() succeeded.
    ~ReportFile() = default;
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // Appends text and a CR LF line end. Throws AppError on a write failure.
    void writeLine(std::string_view text);
    // Appends text as it is. Throws AppError on a write failure.
    void write(std::string_view text);
    // Writes what is buffered, closes the file and renames it over the
    // target. Throws AppError on failure (the target is then untouched).
    void commit();

    const std::string& target() const { return file_.target(); }

private:
    void flush();
    TemporaryFile file_;
    std::string buffer_;
};

}  // namespace quarrion
