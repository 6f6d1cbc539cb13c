#pragma once
// Reads ncdu's JSON export format (what `ncdu -o` writes, format 1.x) as a
// stream of entries, without holding the document: memory grows with the
// depth of the tree only.
//
// The layout is [major, minor, {metadata}, directory], where a directory is an
// array whose first element is the folder's own info object and whose other
// elements are its entries: arrays for subfolders, info objects for the rest.
// Major must be 1; minor, metadata and unknown keys of an info object are
// passed over. Names are bytes: ncdu writes a name's bytes as they are (not
// always UTF-8) and escapes only what JSON requires; both forms are read.
//
// The top folder's name is its absolute path; every other name is one path
// component (no "/", not empty, not "." or ".."). No name may hold a NUL,
// and no string be longer than 4095 bytes (the longest path the system
// takes), so that a crafted file cannot fill memory with one string.
// Anything else -- bad JSON, a wrong layout, a value of the wrong kind, text
// after the end -- stops the reading with NcduFormatError at the byte where it
// was found.

#include "platform/errors.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace quarrion {

// Where and why a file is not in ncdu's format. Line and column count from 1;
// a column counts bytes.
class NcduFormatError : public AppError {
public:
    NcduFormatError(std::int64_t line, std::int64_t column, const std::string& reason);
    std::int64_t line() const { return line_; }
    std::int64_t column() const { return column_; }
    const std::string& reason() const { return reason_; }

private:
    std::int64_t line_;
    std::int64_t column_;
    std::string reason_;
};

// One info object. Absent numbers are 0 (or nothing where optional), absent
// flags false.
struct NcduEntry {
    std::string name;
    std::int64_t asize = 0;  // apparent size
    std::int64_t dsize = 0;  // disk usage
    std::optional<std::uint64_t> dev;  // absent: the folder's above
    std::uint64_t ino = 0;
    bool hlnkc = false;  // one of several hard links
    std::uint64_t nlink = 0;
    bool readError = false;
    std::string excluded;  // why it was not scanned ("pattern", "othfs", ...); empty when it was
    bool notreg = false;   // neither a regular file nor a folder
    // Extended mode (-e) only.
    std::optional<std::int64_t> mtime;
    std::optional<std::uint64_t> uid;
    std::optional<std::uint64_t> mode;  // st_mode
};

// What the reading finds, in document order.
class NcduEvents {
public:
    virtual ~NcduEvents() = default;
    // A folder's info object; its entries follow until folderEnds. The first
    // call is the top folder's (depth 0).
    virtual void folderBegins(const NcduEntry& folder, int depth) = 0;
    // An entry that is no folder array: a file, or an excluded or unread entry.
    virtual void entry(const NcduEntry& entry) = 0;
    // The deepest folder begun has no more entries.
    virtual void folderEnds() = 0;
};

// Reads the whole document from the descriptor fd (left open), calling
// events as it goes. Throws NcduFormatError for a document that is not in the
// format (events have then seen part of it), AppError when fd cannot be read,
// and whatever events throw.
void readNcduExport(int fd, NcduEvents& events);

}  // namespace quarrion
