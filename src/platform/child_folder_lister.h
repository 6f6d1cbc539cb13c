#pragma once
// ChildFolderLister: lists the child folders of one folder, one level deep, for
// the lazy expansion of the folder tree. Window-free; the window gives it a
// hook that lets pending window events run.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quarrion {

class ChildFolderLister {
public:
    // Called once before each enumeration and then about every
    // eventIntervalMs while a long enumeration runs. May be empty.
    using EventHook = std::function<void()>;

    ChildFolderLister() { initialize(); }
    explicit ChildFolderLister(EventHook processEvents) : processEvents_(std::move(processEvents)) { initialize(); }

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
    //
    // The hook may run a second listFolders on this object (a second expansion
    // handled meanwhile): each call works on its own copy of rootPath and
    // list, and the one that finishes last sets folders().
    void listFolders();

    // The complete paths of the listed child folders: rootPath followed by the
    // child's name, without trailing "/". Names may contain any byte but "/"
    // (also "|"), so this is a list rather than joined text.
    const std::vector<std::string>& folders() const { return folders_; }

    void setEventIntervalMs(std::int64_t ms) { eventIntervalMs_ = ms; }

private:
    EventHook processEvents_;
    std::string rootPath_;
    std::vector<std::string> folders_;
    std::int64_t eventIntervalMs_ = 100;
};

}  // namespace quarrion
