#pragma once
// ChildFolderLister: lists the child folders of one folder, one level deep, for
// the lazy expansion of the folder tree. Window-free, and free of any thread:
// the tree runs it on threads of its own (tree/child_folder_reader.h).

#include <string>
#include <vector>

namespace quarrion {

// The tree's order of folder names: without regard to ASCII letter case,
// exact byte order breaking ties.
bool folderNameLess(const std::string& a, const std::string& b);

class ChildFolderLister {
public:
    ChildFolderLister() { initialize(); }

    // Empties rootPath.
    void initialize() { rootPath_.clear(); }

    // The folder to list; stored with a trailing "/" (empty text stays empty).
    void setRootPath(const std::string& path);
    const std::string& rootPath() const { return rootPath_; }

    // Lists the child folders of rootPath into folders(). Entries are named
    // byte-exactly; "." and ".." are never listed, hidden folders are; a
    // symbolic link is never listed, even one to a folder. A missing,
    // unreadable or non-folder rootPath gives an empty list and no error.
    // The list is sorted by name without regard to ASCII letter case, exact
    // byte order breaking ties, so the tree shows folders in a stable order.
    void listFolders();

    // The complete paths of the listed child folders: rootPath followed by the
    // child's name, without trailing "/". Names may contain any byte but "/"
    // (also "|"), so this is a list rather than joined text.
    const std::vector<std::string>& folders() const { return folders_; }

private:
    std::string rootPath_;
    std::vector<std::string> folders_;
};

// The child folders of folder as ChildFolderLister lists them.
std::vector<std::string> listChildFolders(const std::string& folder);

}  // namespace quarrion
