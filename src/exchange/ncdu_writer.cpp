#include "exchange/ncdu_writer.h"

#include "platform/local_time.h"
#include "store/scan_database.h"
#include "store/scan_file_check.h"

#include <algorithm>
#include <map>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quarrion {
namespace {

constexpr size_t kFlushBytes = 1 << 16;

// The document's text, handed to the output in large pieces.
class JsonText {
public:
    explicit JsonText(const NcduOutput& output) : output_(output) {}
    void raw(std::string_view text) {
        text_.append(text);
        if (text_.size() >= kFlushBytes) flush();
    }
    void number(std::int64_t value) { raw(std::to_string(value)); }
    // A JSON string of bytes: quotes, backslashes and control bytes (0x7f
    // too, which ncdu refuses raw) escaped as ncdu escapes them, every other
    // byte as it is (names need not be UTF-8; ncdu reads them so).
    void string(std::string_view bytes) {
        static const char hex[] = "0123456789abcdef";
        text_.push_back('"');
        for (const char c : bytes) {
            const unsigned char b = static_cast<unsigned char>(c);
            switch (c) {
                case '"': text_.append("\\\""); break;
                case '\\': text_.append("\\\\"); break;
                case '\n': text_.append("\\n"); break;
                case '\t': text_.append("\\t"); break;
                case '\r': text_.append("\\r"); break;
                case '\b': text_.append("\\b"); break;
                case '\f': text_.append("\\f"); break;
                default:
                    if (b < 0x20 || b == 0x7f) {
                        text_.append("\\u00");
                        text_.push_back(hex[b >> 4]);
                        text_.push_back(hex[b & 15]);
                    } else {
                        text_.push_back(c);
                    }
            }
        }
        text_.push_back('"');
        if (text_.size() >= kFlushBytes) flush();
    }
    void flush() {
        if (text_.empty()) return;
        output_(text_);
        text_.clear();
    }

private:
    const NcduOutput& output_;
    std::string text_;
};

// What the info object of a folder or file says (each part only when set).
struct Info {
    std::string_view name;
    std::optional<std::int64_t> asize;
    std::optional<std::int64_t> dsize;
    std::optional<std::uint64_t> dev;
    std::optional<std::uint64_t> ino;  // with nlink: one of several hard links
    std::uint64_t nlink = 0;
    bool notreg = false;
    std::optional<std::int64_t> mtime;
    bool readError = false;
};

void writeUnsigned(JsonText& json, std::uint64_t value) { json.raw(std::to_string(value)); }

void writeInfo(JsonText& json, const Info& info) {
    json.raw("{\"name\":");
    json.string(info.name);
    if (info.asize) {
        json.raw(",\"asize\":");
        json.number(*info.asize);
    }
    if (info.dsize) {
        json.raw(",\"dsize\":");
        json.number(*info.dsize);
    }
    if (info.dev) {
        json.raw(",\"dev\":");
        writeUnsigned(json, *info.dev);
    }
    if (info.mtime) {
        json.raw(",\"mtime\":");
        json.number(*info.mtime);
    }
    if (info.ino) {
        json.raw(",\"ino\":");
        writeUnsigned(json, *info.ino);
        json.raw(",\"hlnkc\":true,\"nlink\":");
        writeUnsigned(json, info.nlink);
    }
    if (info.notreg) json.raw(",\"notreg\":true");
    if (info.readError) json.raw(",\"read_error\":true");
    json.raw("}");
}

// The columns of details an entry is written from; a column an older file
// lacks reads as null.
const std::vector<std::string> kIdentityColumns = {"ownSize", "device", "inode", "links", "entryKind"};

std::string columnOrNull(Database& db, const std::string& column) {
    return missingTableColumns(db, "main", "details", {column}) ? "NULL" : column;
}

std::string entryColumns(Database& db) {
    std::string columns = "idx, isFolder, size, " + columnOrNull(db, "allocatedSize") +
                          ", scanCompleteTime IS NULL, drive || fullPath, dateModified";
    for (const std::string& column : kIdentityColumns) columns += ", " + columnOrNull(db, column);
    return columns;
}

// One row as the export reads it (the columns of entryColumns).
struct Entry {
    std::int64_t idx = 0;
    std::string path;  // complete; a folder's ends in "/"
    bool isFolder = false;
    std::int64_t size = 0;
    std::optional<std::int64_t> allocated;
    bool incomplete = false;
    std::optional<std::int64_t> modified;
    std::optional<std::int64_t> ownSize;
    std::optional<std::uint64_t> device, inode, links;
    bool notRegular = false;
};

std::optional<std::int64_t> optionalInt(Statement& row, int column) {
    if (row.columnIsNull(column)) return std::nullopt;
    return row.columnInt(column);
}

std::optional<std::uint64_t> optionalIdentifier(Statement& row, int column) {
    if (row.columnIsNull(column)) return std::nullopt;
    return static_cast<std::uint64_t>(row.columnInt(column));
}

Entry readEntry(Statement& row) {
    Entry entry;
    entry.idx = row.columnInt(0);
    entry.isFolder = row.columnInt(1) != 0;
    entry.size = row.columnInt(2);
    entry.allocated = optionalInt(row, 3);
    entry.incomplete = row.columnInt(4) != 0;
    entry.path = row.columnText(5);
    entry.modified = optionalInt(row, 6);
    entry.ownSize = optionalInt(row, 7);
    entry.device = optionalIdentifier(row, 8);
    entry.inode = optionalIdentifier(row, 9);
    entry.links = optionalIdentifier(row, 10);
    entry.notRegular = !row.columnIsNull(11);
    return entry;
}

// The folder the export starts at: its key, and its row when it has one.
struct TopFolder {
    std::string key;
    std::optional<Entry> row;
    std::int64_t rows = 0;  // in the whole table
};

TopFolder findTopFolder(Database& db, const std::string& columns) {
    const Value shortest = db.scalar("SELECT parentFolder FROM details ORDER BY length(parentFolder), parentFolder LIMIT 1");
    if (isNull(shortest)) throw AppError(kErrGeneric, "the database holds no scan");
    const std::string parent = valueText(shortest);
    const std::int64_t all = valueInt(db.scalar("SELECT count(*) FROM details"));
    const std::int64_t below = valueInt(db.scalar("SELECT count(*) FROM details WHERE parentFolder >= ? AND parentFolder < ?",
                                                  {parent, prefixUpperBound(parent)}));
    if (below != all) throw AppError(kErrGeneric, "the database holds scans of folders that lie apart");
    TopFolder top;
    top.key = parent;
    top.rows = all;
    Statement inParent = db.prepare("SELECT " + columns + " FROM details WHERE parentFolder = ? LIMIT 2");
    inParent.bind(1, parent);
    // One folder alone in the shortest parent is the scanned folder.
    if (inParent.step()) {
        Entry first = readEntry(inParent);
        if (!inParent.step() && first.isFolder) {
            top.key = first.path;
            top.row = std::move(first);
        }
    }
    return top;
}

// The top folder's name: its absolute path, without the final "/" unless it
// is a root.
std::string topName(const std::string& key) {
    std::string name = key;
    if (name.size() > 1 && name.back() == '/') name.pop_back();
    return name;
}

// The last component of a complete path, without a folder's "/".
std::string_view lastComponent(std::string_view path) {
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The blocks of each file with several hard links, by device and inode: the
// path the scan met first holds them (the others store 0), and ncdu wants
// them at every path.
class LinkedBlocks {
public:
    LinkedBlocks(Database& db, bool recorded) {
        if (!recorded) return;
        Statement rows = db.prepare("SELECT device, inode, max(allocatedSize) FROM details WHERE links > 1 "
                                    "AND inode IS NOT NULL GROUP BY device, inode");
        while (rows.step())
            blocks_[{static_cast<std::uint64_t>(rows.columnInt(0)), static_cast<std::uint64_t>(rows.columnInt(1))}] =
                rows.columnInt(2);
    }
    std::optional<std::int64_t> of(std::uint64_t device, std::uint64_t inode) const {
        const auto it = blocks_.find({device, inode});
        if (it == blocks_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::int64_t> blocks_;
};

// Streams the tree below the top folder. Each folder being written reads its
// entries a page at a time, after the last one it wrote (entries in the order
// they were stored), through one statement shared by every depth: memory
// holds a page per open folder, however deep the tree.
class TreeWriter {
public:
    TreeWriter(Database& db, JsonText& json, const std::string& columns, const LinkedBlocks& linked)
        : json_(json),
          page_(db.prepare("SELECT " + columns + " FROM details WHERE parentFolder = ? AND idx > ? ORDER BY idx LIMIT " +
                           std::to_string(kPageRows))),
          sumAllocated_(db.prepare("SELECT coalesce(sizesum(" + columnOrNull(db, "allocatedSize") +
                                   "), 0) FROM details WHERE parentFolder = ?")),
          linked_(linked) {}

    void write(const TopFolder& top) {
        rows_ = top.rows;
        Entry root;  // a drive's root has no row
        root.path = top.key;
        beginFolder(top.row ? *top.row : root, topName(top.key));
        while (!open_.empty()) {
            OpenFolder& folder = open_.back();
            if (folder.next == folder.page.size() && !readPage(folder)) {
                json_.raw("]");
                open_.pop_back();
                continue;
            }
            const Entry entry = std::move(folder.page[folder.next++]);
            checkTreeShape(folder.key, entry.path);
            json_.raw(",\n");
            if (entry.isFolder)
                beginFolder(entry, lastComponent(entry.path));
            else
                writeFile(entry);
        }
    }

private:
    static constexpr int kPageRows = 1000;

    // A crafted file's rows need not form a tree: an entry must lie directly
    // in the folder that lists it (so every path is longer than its folder's
    // and a loop of folders cannot be walked), and no more entries are
    // written than the table has rows (a folder row held twice would have
    // its entries written twice, at every depth below it).
    void checkTreeShape(const std::string& folderKey, const std::string& path) {
        std::string_view rest(path);
        const bool below = rest.size() > folderKey.size() && rest.compare(0, folderKey.size(), folderKey) == 0;
        rest.remove_prefix(below ? folderKey.size() : rest.size());
        if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
        if (!below || rest.empty() || rest.find('/') != std::string_view::npos)
            throw AppError(kErrGeneric, "the database is malformed: its row of " + path + " names " + folderKey +
                                            " as its folder");
        if (++written_ > rows_)
            throw AppError(kErrGeneric, "the database is malformed: its rows hold a folder more than once");
    }

    struct OpenFolder {
        std::string key;
        std::optional<std::uint64_t> device;
        std::int64_t lastIdx = 0;  // the idx of the last entry read
        std::vector<Entry> page;
        size_t next = 0;
        bool exhausted = false;
    };

    // The folder's next page of entries; false when it has none left.
    bool readPage(OpenFolder& folder) {
        folder.page.clear();
        folder.next = 0;
        if (folder.exhausted) return false;
        page_.reset();
        page_.bind(1, folder.key);
        page_.bindInt(2, folder.lastIdx);
        while (page_.step()) {
            folder.page.push_back(readEntry(page_));
            folder.lastIdx = folder.page.back().idx;
        }
        folder.exhausted = folder.page.size() < static_cast<size_t>(kPageRows);
        return !folder.page.empty();
    }

    void writeFile(const Entry& entry) {
        Info info;
        info.name = lastComponent(entry.path);
        info.asize = entry.size;
        info.dsize = entry.allocated;
        info.mtime = entry.modified;
        info.notreg = entry.notRegular;
        if (entry.links && *entry.links > 1 && entry.inode) {
            info.ino = entry.inode;
            info.nlink = *entry.links;
            if (const auto blocks = linked_.of(entry.device.value_or(0), *entry.inode)) info.dsize = blocks;
        }
        writeInfo(json_, info);
    }

    // Writes the folder's array opening and info; its entries follow.
    void beginFolder(const Entry& folder, std::string_view name) {
        Info info;
        info.name = name;
        info.asize = folder.ownSize;
        if (folder.allocated) {
            // Its own blocks: its disk usage less its entries'.
            sumAllocated_.reset();
            sumAllocated_.bind(1, folder.path);
            sumAllocated_.step();
            info.dsize = std::max<std::int64_t>(0, *folder.allocated - sumAllocated_.columnInt(0));
        }
        // As ncdu writes it: at the top, and where a folder's device differs
        // from its parent's (a mount point).
        const std::optional<std::uint64_t> above = open_.empty() ? std::nullopt : open_.back().device;
        if (folder.device && (open_.empty() || folder.device != above)) info.dev = folder.device;
        info.mtime = folder.modified;
        info.readError = folder.incomplete;
        json_.raw("[");
        writeInfo(json_, info);
        OpenFolder open;
        open.key = folder.path;
        open.device = folder.device ? folder.device : above;
        open.lastIdx = std::numeric_limits<std::int64_t>::min();
        open_.push_back(std::move(open));
    }

    JsonText& json_;
    Statement page_;
    Statement sumAllocated_;
    const LinkedBlocks& linked_;
    std::vector<OpenFolder> open_;  // the folders being written, the deepest last
    std::int64_t rows_ = 0;         // the table's rows
    std::int64_t written_ = 0;      // the entries written so far
};

}  // namespace

bool recordsNcduIdentity(Database& db) { return !missingTableColumns(db, "main", "details", kIdentityColumns); }

void writeNcduExport(Database& db, const NcduOutput& output) {
    const std::string columns = entryColumns(db);
    const TopFolder top = findTopFolder(db, columns);
    const LinkedBlocks linked(db, recordsNcduIdentity(db));
    JsonText json(output);
    json.raw("[1,2,{\"progname\":\"quarrion\",\"progver\":");
    json.string(QUARRION_VERSION);
    json.raw(",\"timestamp\":");
    json.number(currentUnixTime());
    json.raw("},\n");
    TreeWriter(db, json, columns, linked).write(top);
    json.raw("]\n");
    json.flush();
}

}  // namespace quarrion
