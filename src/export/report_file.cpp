#include "export/report_file.h"

#include "platform/errors.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace quarrion {
namespace {

constexpr std::size_t kFlushSize = 1 << 16;

}  // namespace

int createTemporaryBeside(const std::string& target, std::string& temporary) {
    static std::atomic<unsigned> serial{0};
    // O_EXCL with mode 0666 lets the user's umask give the file its usual
    // permissions; a name already taken just moves on to the next serial.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = target + ".partial-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary = name;
            return fd;
        }
        if (errno != EEXIST) break;
    }
    throw systemError(errno, "cannot write " + target);
}

ReportFile::ReportFile(std::string target) : target_(std::move(target)) {
    fd_ = createTemporaryBeside(target_, temporary_);
}

ReportFile::~ReportFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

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
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw systemError(errno, "cannot write " + target_);
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

void ReportFile::commit() {
    flush();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw systemError(errno, "cannot write " + target_);
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) throw systemError(errno, "cannot write " + target_);
    committed_ = true;
}

}  // namespace quarrion
