#pragma once
// PathParts: the one place where a path is split into the parts that the scan
// database stores and the tree and chart show. "/" separates; a folder path
// ends in "/".
//
//   /home/ann/notes.txt      drive "/"                fullPathNoDrive "home/ann/notes.txt"
//   //server/share/docs/     drive "//server/share/"  fullPathNoDrive "docs/"
//   //server/share           drive "//server/"        fullPathNoDrive "share"
//
// Every property is computed from fullPath on each read; the views return
// slices of the stored text and stay valid while it is unchanged.

#include <string>
#include <string_view>

namespace quarrion {

// The same splitting over text held elsewhere, for the scan's hot loop: no
// copy is made, and every result is a slice of the viewed text.
class PathView {
public:
    explicit PathView(std::string_view path) : path_(path) {}

    std::string_view fileName() const;
    std::string_view lastFolder(std::string_view path = {}) const;
    std::string_view folder() const;
    std::string_view fileExtension() const;
    // The parent as a slice: for a path ending in "/" its first
    // (length - lastFolder - 1) characters, otherwise its first
    // (length - lastFolder) ones, which end in the "/" before the name.
    // For a path without any "/" the result is empty (PathParts appends "/").
    std::string_view parentFolder() const;
    std::string_view drive() const;
    std::string_view fullPathNoDrive() const;

private:
    size_t driveLength() const;
    std::string_view path_;
};

class PathParts {
public:
    PathParts() = default;
    explicit PathParts(std::string path) : fullPath_(std::move(path)) {}

    const std::string& fullPath() const { return fullPath_; }
    void setFullPath(std::string path) { fullPath_ = std::move(path); }

    // The text after the last "/"; empty when there is none or the path ends in "/".
    std::string_view fileName() const;
    // The last component of path (of fullPath when empty): one trailing "/"
    // is dropped, then the text after the last "/"; empty when none remains.
    std::string_view lastFolder(std::string_view path = {}) const;
    // The path up to and including its last "/"; empty when it has none.
    std::string_view folder() const;
    // The text after the last "." when that dot lies after the last "/";
    // otherwise "(no extension)". A name ending in "." gives empty text.
    std::string_view fileExtension() const;
    // The path without its last component, ending in "/".
    std::string parentFolder() const;
    // The drive or share part, ending in "/", and the text after it.
    std::string_view drive() const;
    std::string_view fullPathNoDrive() const;

private:
    PathView view() const { return PathView(fullPath_); }
    std::string fullPath_;
};

inline constexpr std::string_view kNoExtension = "(no extension)";

}  // namespace quarrion
