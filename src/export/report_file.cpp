/*
 * Gathers text in memory and passes it on once 64 KiB have built up, so short lines do not each
 * cost a write.
 */
#include "export/report_file.h"

#include <cstddef>

namespace quarrion {
namespace {

constexpr std::size_t kFlushSize = 1 << 16;

}  // namespace

ReportFile::ReportFile(std::string target) : file_(std::move(target)) {}

void ReportFile::writeLine(std::string_view text) {
    buffer_.append(text);
    buffer_.append("\r\n");
    if (buffer_.size() >= kFlushSize) flush();
}

void ReportFile::write(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kFlushSize) flush();
}

void ReportFile::flush() {
    file_.write(buffer_);
    buffer_.clear();
}

void ReportFile::commit() {
    // The last partial block is still in memory and must go out before the file is put in place.
    flush();
    file_.commit();
}

}  // namespace quarrion
