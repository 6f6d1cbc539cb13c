#pragma once
// PathView: the one place where a path is split into the parts that the scan
// database stores and the tree and chart show. "/" separates; a folder path
// ends in "/".
//
//   /home/ann/notes.txt      drive "/"                pathAfterDrive "home/ann/notes.txt"
//   //server/share/docs/     drive "//server/share/"  pathAfterDrive "docs/"
//   //server/share           drive "//server/"        pathAfterDrive "share"
//
// It views text held elsewhere, so the scan's hot loop splits without a
// copy: every property is computed on each read, and every result is a slice
// of the viewed text, valid while that text is alive and unchanged.

#include <cstddef>
#include <string>
#include <string_view>

namespace quarrion {

// The longest path the system passes (PATH_MAX, 4096 bytes with its NUL): a
// longer name or path from a file is refused, and no real folder is deeper.
inline constexpr std::size_t kLongestSystemPath = 4095;

class PathView {
public:
    explicit PathView(std::string_view path) : path_(path) {}

    // The text after the last "/"; empty when there is none or the path ends in "/".
    std::string_view fileName() const;
    // The last component of path (of the viewed path when empty): one trailing
    // "/" is dropped, then the text after the last "/"; empty when none remains.
    std::string_view lastFolder(std::string_view path = {}) const;
    // The path up to and including its last "/"; empty when it has none.
    std::string_view folder() const;
    // The text after the last "." when that dot lies after the last "/";
    // otherwise "(no extension)". A name ending in "." gives empty text.
    std::string_view fileExtension() const;
    // The path without its last component: for a path ending in "/" its first
    // (length - lastFolder - 1) characters, otherwise its first
    // (length - lastFolder) ones; either way it ends in "/" (empty for "/").
    // A path without any "/" gives empty text.
    std::string_view parentFolder() const;
    // The drive or share part, ending in "/", and the text after it.
    std::string_view drive() const;
    std::string_view pathAfterDrive() const;

private:
    size_t driveLength() const;
    std::string_view path_;
};

inline constexpr std::string_view kNoExtension = "(no extension)";

}  // namespace quarrion
