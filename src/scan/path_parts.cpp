/*
 * Splits fullPath_ at its slashes and last dot without changing it. The pieces are views, except
 * parentFolder's own string, so they hold only while fullPath_ (or the path given to lastFolder)
 * lives unchanged. driveLength sets the one cut that drive and fullPathNoDrive share.
 */
#include "scan/path_parts.h"

namespace quarrion {

std::string_view clsFile::FileName() const {
    const auto slash = fullPath_.rfind('/');
    if (slash == std::string::npos) return {};
    return std::string_view(fullPath_).substr(slash + 1);
}

std::string_view clsFile::lastFolder(std::string_view path) const {
    std::string_view p = path.empty() ? std::string_view(fullPath_) : path;
    if (!p.empty() && p.back() == '/') p.remove_suffix(1);
    const auto slash = p.rfind('/');
    if (slash == std::string_view::npos) return {};
    return p.substr(slash + 1);
}

std::string_view clsFile::folder() const {
    const auto slash = fullPath_.rfind('/');
    if (slash == std::string::npos) return {};
    return std::string_view(fullPath_).substr(0, slash + 1);
}

std::string_view clsFile::fileExtension() const {
    const auto dot = fullPath_.rfind('.');
    const auto slash = fullPath_.rfind('/');
    // A dot before the last slash belongs to a folder's name: "/a.b/c" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return kNoExtension;
    return std::string_view(fullPath_).substr(dot + 1);
}

std::string clsFile::parentFolder() const {
    const size_t cut = fullPath_.size() - lastFolder().size();
    // cut - 1 characters: drop the component and the "/" before it.
    std::string parent = fullPath_.substr(0, cut == 0 ? 0 : cut - 1);
    // "/a/b.txt" cuts at 3 and keeps "/a", so the slash is added; "/a/b/" cuts at 4, its final
    // slash being counted, and already keeps "/a/".
    if (fullPath_.empty() || fullPath_.back() != '/') parent += '/';
    return parent;
}

size_t clsFile::driveLength() const {
    size_t split;
    // A share's drive runs through its second name: "//host/share/x" gives 13, while "/home/x"
    // gives 1.
    if (fullPath_.size() >= 2 && fullPath_[0] == '/' && fullPath_[1] == '/') {
        split = fullPath_.find('/', 2);
        if (split != std::string::npos) {
            const auto next = fullPath_.find('/', split + 1);
            if (next != std::string::npos) split = next;
        }
    } else {
        split = fullPath_.find('/');
    }
    return split == std::string::npos ? 0 : split + 1;
}

std::string_view clsFile::drive() const { return std::string_view(fullPath_).substr(0, driveLength()); }

std::string_view clsFile::fullPathNoDrive() const {
    const size_t n = driveLength();
    return n == 0 ? std::string_view() : std::string_view(fullPath_).substr(n);
}

}  // namespace quarrion
