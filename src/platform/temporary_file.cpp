#include "platform/temporary_file.h"

#include "platform/errors.h"
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace quarrion {
namespace {

// A temporary is named like "data.db.partial-1234-Ab3xYz". openTemporaryBeside builds this form
// and temporaryNameProcess takes it apart, so the two must change together.
constexpr std::string_view kMarker = ".partial-";
constexpr std::size_t kRandomLength = 6;
constexpr std::string_view kRandomAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool isRandomCharacter(char c) { return kRandomAlphabet.find(c) != std::string_view::npos; }

// The folder part of path ("." for a bare name) and its last component.
void splitPath(const std::string& path, std::string& folder, std::string& name) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

std::string randomCharacters() {
    unsigned char bytes[kRandomLength] = {};
    // GRND_NONBLOCK makes the call fail instead of waiting for the system's random source to be
    // ready.
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy yet: the name need only differ, O_EXCL keeps it safe.
        static std::atomic<unsigned long long> serial{0};
        // The counter keeps two calls apart even when the clock gives both the same value.
        unsigned long long mix = static_cast<unsigned long long>(
                                     std::chrono::steady_clock::now().time_since_epoch().count()) ^
                                 (serial++ * 0x9E3779B97F4A7C15ull);
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(mix);
            mix = (mix >> 8) | (mix << 56);
        }
    }
    std::string text;
    // The remainder picks one of 62 characters: byte 65 gives index 3, "D".
    for (unsigned char b : bytes) text += kRandomAlphabet[b % kRandomAlphabet.size()];
    return text;
}

// A new temporary beside target (TemporaryFile's constructor): sets temporary
// to its path and returns its open descriptor, or -1 with errno set.
int openTemporaryBeside(const std::string& target, std::string& temporary, mode_t mode) noexcept try {
    std::string folder, name;
    splitPath(target, folder, name);
    const std::string process = std::string(kMarker) + std::to_string(getpid()) + "-";
    const std::size_t suffixLength = process.size() + kRandomLength;
    // target with its last component (shortened when too long to take the suffix) and the suffix.
    std::string prefix = target.substr(0, target.size() - name.size());
    if (name.size() + suffixLength > NAME_MAX) name.resize(NAME_MAX - suffixLength);
    removeLeftoverTemporaries(folder, {name});
    prefix += name + process;
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        const std::string candidate = prefix + randomCharacters();
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            temporary = candidate;
            return fd;
        }
        err = errno;
    }
    errno = err;
    return -1;
} catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return -1;
}

// The temporaries of this process not yet committed or removed, by path, for
// a signal handler to remove. A slot is free (0), being filled (1) or holds a
// live path (2); the handler reads only live slots.
struct TrackedTemporary {
    std::atomic<int> state{0};
    char path[PATH_MAX];
};
TrackedTemporary trackedTemporaries[64];

// Companions SQLite keeps beside a database: the temporary's path and these.
constexpr const char* kSqliteCompanions[] = {"-journal", "-wal", "-shm"};
constexpr std::size_t kLongestCompanion = 8;

void track(const std::string& path) noexcept {
    if (path.size() + kLongestCompanion >= PATH_MAX) return;  // the leftover sweep removes it one day
    for (TrackedTemporary& slot : trackedTemporaries) {
        int expected = 0;
        if (!slot.state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.state.store(2);
        return;
    }
}

void untrack(const std::string& path) noexcept {
    for (TrackedTemporary& slot : trackedTemporaries)
        if (slot.state.load() == 2 && path == slot.path) {
            slot.state.store(0);
            return;
        }
}

// Whether name is a temporary (or an SQLite file beside one) of a file
// named one of targetNames, or a temporary of such a temporary (a copy into
// it that was cut short).
bool isTemporaryOfOneOf(std::string_view name, const std::vector<std::string>& targetNames) {
    for (const std::string& target : targetNames)
        if (name.size() > target.size() && name.substr(0, target.size()) == target &&
            name.substr(target.size(), kMarker.size()) == kMarker)
            return true;
    return false;
}

}  // namespace

void removeOwnTemporariesInSignalHandler() noexcept {
    for (TrackedTemporary& slot : trackedTemporaries) {
        if (slot.state.load() != 2) continue;
        ::unlink(slot.path);
        char companion[PATH_MAX + kLongestCompanion];
        const std::size_t length = std::strlen(slot.path);
        for (const char* suffix : kSqliteCompanions) {
            std::memcpy(companion, slot.path, length);
            std::memcpy(companion + length, suffix, std::strlen(suffix) + 1);
            ::unlink(companion);
        }
    }
}

pid_t temporaryNameProcess(std::string_view name) {
    // A companion file has the temporary's name plus one of these endings. With the ending cut
    // off, it is traced to the same process and swept too.
    for (std::string_view companion : {"-journal", "-wal", "-shm"})
        if (name.size() > companion.size() && name.substr(name.size() - companion.size()) == companion) {
            name.remove_suffix(companion.size());
            break;
        }
    // The last marker counts, since the target's own name may contain one. A marker at the very
    // start has no target name before it and is refused.
    const auto marker = name.rfind(kMarker);
    if (marker == std::string_view::npos || marker == 0) return 0;
    std::string_view rest = name.substr(marker + kMarker.size());
    const auto dash = rest.find('-');
    // At most ten digits, enough for 2147483647, so the sum below cannot overflow. Refusing a
    // leading zero also rules out process 0, and 0 is free to mean "not a temporary".
    if (dash == std::string_view::npos || dash == 0 || dash > 10 || rest[0] == '0') return 0;
    long long pid = 0;
    for (char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    const std::string_view random = rest.substr(dash + 1);
    if (pid > INT_MAX || random.size() != kRandomLength) return 0;
    for (char c : random)
        if (!isRandomCharacter(c)) return 0;
    return static_cast<pid_t>(pid);
}

void removeLeftoverTemporaries(const std::string& folder, const std::vector<std::string>& targetNames) noexcept {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    const int fd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const pid_t pid = temporaryNameProcess(entry->d_name);
        if (pid == 0 || pid == getpid() || !isTemporaryOfOneOf(entry->d_name, targetNames)) continue;
        struct stat info {};
        if (fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) continue;
        // EPERM means the process runs under another account: it stays.
        if (kill(pid, 0) == 0 || errno != ESRCH) continue;
        unlinkat(fd, entry->d_name, 0);
    }
    closedir(dir);
}

TemporaryFile::TemporaryFile(std::string target, mode_t mode, std::string shownAs)
    : target_(std::move(target)), shownAs_(shownAs.empty() ? target_ : std::move(shownAs)) {
    fd_ = openTemporaryBeside(target_, path_, mode);
    if (fd_ < 0) throw systemError(errno, "cannot write " + shownAs_);
    track(path_);
}

TemporaryFile::~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
    untrack(path_);
}

void TemporaryFile::write(std::string_view bytes) {
    if (const int err = writeAll(fd_, bytes)) throw systemError(err, "cannot write " + shownAs_);
}

void TemporaryFile::close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    // Cleared before the result is checked, so that after a failed close the destructor does not
    // close the same number again, which might belong to another file by then.
    fd_ = -1;
    if (::close(fd) != 0) throw systemError(errno, "cannot write " + shownAs_);
}

void TemporaryFile::commit() {
    close();
    if (std::rename(path_.c_str(), target_.c_str()) != 0) throw systemError(errno, "cannot write " + shownAs_);
    committed_ = true;
    untrack(path_);
}

void TemporaryFile::commitBySwap() {
    close();
    struct stat target {};
    if (::lstat(target_.c_str(), &target) != 0 || !S_ISREG(target.st_mode) ||
        ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0)
        return commit();
    // path_ now names the old file, unless the target became a folder
    // between the two calls: then the swap is undone and the rename refused.
    if (::unlink(path_.c_str()) != 0 && errno == EISDIR) {
        ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE);
        throw systemError(EISDIR, "cannot write " + shownAs_);
    }
    committed_ = true;
    untrack(path_);
}

void copyFileReplacing(const std::string& source, const std::string& target, mode_t mode) {
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw systemError(errno, "cannot open " + source);
    try {
        TemporaryFile out(target, mode);
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = read(in, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                throw systemError(errno, "cannot copy " + source + " to " + target);
            }
            out.write(std::string_view(buffer, static_cast<size_t>(n)));
        }
        out.commit();
    } catch (...) {
        close(in);
        throw;
    }
    close(in);
}

}  // namespace quarrion
