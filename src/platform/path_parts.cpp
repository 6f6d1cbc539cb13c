/*
 * Splits a path into slices by searching for "/" and ".", without copying text. fileName, folder
 * and fileExtension work from the last "/", while parentFolder takes its cut from the length of
 * lastFolder. drive and pathAfterDrive share the split position that driveLength computes, so
 * together they give back the whole path whenever there is a drive.
 */
#include "platform/path_parts.h"

namespace quarrion {

std::string_view PathView::fileName() const {
    const auto slash = path_.rfind('/');
    if (slash == std::string_view::npos) return {};
    return path_.substr(slash + 1);
}

std::string_view PathView::lastFolder(std::string_view path) const {
    std::string_view p = path.empty() ? path_ : path;
    if (!p.empty() && p.back() == '/') p.remove_suffix(1);
    const auto slash = p.rfind('/');
    if (slash == std::string_view::npos) return {};
    return p.substr(slash + 1);
}

std::string_view PathView::folder() const {
    const auto slash = path_.rfind('/');
    if (slash == std::string_view::npos) return {};
    return path_.substr(0, slash + 1);
}

std::string_view PathView::fileExtension() const {
    // Looked for in the name only: a long path without a dot in its name is
    // not read to its start.
    const auto slash = path_.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path_ : path_.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return kNoExtension;
    return name.substr(dot + 1);
}

std::string_view PathView::parentFolder() const {
    if (path_.find('/') == std::string_view::npos) return {};
    // For "/home/ann/docs/" lastFolder is "docs", so cut is 15 - 4 = 11 and the result is the
    // first 10 characters, "/home/ann/".
    const size_t cut = path_.size() - lastFolder().size();
    // The name is cut off; a folder's path also loses the "/" that ends it.
    if (path_.back() == '/') return path_.substr(0, cut == 0 ? 0 : cut - 1);
    return path_.substr(0, cut);
}

size_t PathView::driveLength() const {
    size_t split;
    // In "//server/share/docs/" the slashes after the server and share are at 8 and 14, so split
    // ends as 14 and the length is 15.
    if (path_.size() >= 2 && path_[0] == '/' && path_[1] == '/') {
        split = path_.find('/', 2);
        if (split != std::string_view::npos) {
            const auto next = path_.find('/', split + 1);
            if (next != std::string_view::npos) split = next;
        }
    } else {
        split = path_.find('/');
    }
    return split == std::string_view::npos ? 0 : split + 1;
}

std::string_view PathView::drive() const { return path_.substr(0, driveLength()); }

std::string_view PathView::pathAfterDrive() const {
    const size_t n = driveLength();
    // Length 0 means no drive was found; substr(0) would return the whole path as if it followed
    // one.
    return n == 0 ? std::string_view() : path_.substr(n);
}

}  // namespace quarrion
