#include "platform/child_folder_lister.h"

#include "platform/file_system.h"
#include "platform/local_time.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace quarrion {

namespace {

bool isChildFolder(int folderFd, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_UNKNOWN) return false;  // files, links, devices
    struct stat info{};
    return ::fstatat(folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Name order without regard to ASCII letter case; exact bytes break ties.
bool nameLess(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(foldAscii(a[i]));
        unsigned char y = static_cast<unsigned char>(foldAscii(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

}  // namespace

void ChildFolderLister::setRootPath(const std::string& path) {
    rootPath_ = withTrailingSlash(path);
}

void ChildFolderLister::getFolders() {
    folders_.clear();
    std::string path = rootPath_;
    if (path.empty() || path.back() != '/') path += '/';
    if (processEvents_) processEvents_();

    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
    if (dir) {
        int fd = ::dirfd(dir.get());
        std::int64_t nextEvents = tickCountMs() + eventIntervalMs_;
        while (dirent* entry = ::readdir(dir.get())) {
            std::string name = entry->d_name;
            if (name != "." && name != ".." && isChildFolder(fd, *entry)) names.push_back(std::move(name));
            if (processEvents_ && tickCountMs() >= nextEvents) {
                processEvents_();
                nextEvents = tickCountMs() + eventIntervalMs_;
            }
        }
    }
    std::sort(names.begin(), names.end(), nameLess);
    std::vector<std::string> list;
    list.reserve(names.size());
    for (const std::string& name : names) list.push_back(path + name);
    folders_ = std::move(list);
}

std::string ChildFolderLister::TrimNull(std::string_view text) {
    return std::string(text.substr(0, text.find('\0')));
}

std::string getNextToken(std::string& text, std::string_view separator) {
    size_t position = separator.empty() ? std::string::npos : text.find(separator);
    std::string token;
    if (position == std::string::npos) {
        token = std::move(text);
        text.clear();
    } else {
        token = text.substr(0, position);
        text.erase(0, position + separator.size());
    }
    return token;
}

}  // namespace quarrion
