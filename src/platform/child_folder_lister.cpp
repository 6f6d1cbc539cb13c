/*
 * Lists the subfolders of one folder as full paths in the order of folderNameLess. setRootPath
 * comes first, then listFolders, which reads the directory through a DirectoryStream and replaces
 * the previous result; listChildFolders runs that sequence on a lister of its own. A folder that
 * cannot be opened leaves the list empty.
 */
#include "platform/child_folder_lister.h"

#include "platform/directory_reader.h"
#include "platform/file_system.h"

#include <fcntl.h>

#include <algorithm>

namespace quarrion {

namespace {

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool folderNameLess(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(foldAscii(a[i]));
        unsigned char y = static_cast<unsigned char>(foldAscii(b[i]));
        if (x != y) return x < y;
    }
    // When one name is the start of the other, the shorter comes first ("src" before "src-old").
    // Names of equal length that differ at most in case reach the byte comparison, which puts
    // "Docs" before "docs".
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

void ChildFolderLister::setRootPath(const std::string& path) {
    rootPath_ = withTrailingSlash(path);
}

void ChildFolderLister::listFolders() {
    folders_.clear();
    std::string path = rootPath_;
    if (path.empty() || path.back() != '/') path += '/';

    std::vector<std::string> names;
    DirectoryStream stream;
    if (stream.open(AT_FDCWD, path.c_str(), /*followLink=*/true) == 0) {
        DirectoryEntry entry;
        // Each name is copied, since nameView points into the stream's buffer, which a later
        // next() may refill.
        while (stream.next(entry))
            if (stream.isFolder(entry)) names.emplace_back(entry.nameView);
    }
    std::sort(names.begin(), names.end(), folderNameLess);
    std::vector<std::string> list;
    list.reserve(names.size());
    for (const std::string& name : names) list.push_back(path + name);
    folders_ = std::move(list);
}

std::vector<std::string> listChildFolders(const std::string& folder) {
    ChildFolderLister lister;
    lister.setRootPath(folder);
    lister.listFolders();
    return lister.folders();
}

}  // namespace quarrion
