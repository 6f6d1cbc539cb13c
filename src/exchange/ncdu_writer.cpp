#include "exchange/ncdu_writer.h"

#include "platform/local_time.h"
#include "store/scan_database.h"
#include "store/scan_file_check.h"

#include <algorithm>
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

// What the info object of a folder or file says.
struct Info {
    std::string_view name;
    std::optional<std::int64_t> asize;
    std::optional<std::int64_t> dsize;
    bool readError = false;
};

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
    if (info.readError) json.raw(",\"read_error\":true");
    json.raw("}");
}

// The folder the export starts at: its key, and its row when it has one.
struct TopFolder {
    std::string key;
    bool hasRow = false;
    std::optional<std::int64_t> allocated;
    bool complete = true;
    std::int64_t rows = 0;  // in the whole table
};

// allocatedSize, or null for an older file without the column.
std::string allocatedColumn(Database& db) {
    return missingTableColumns(db, "main", "details", {"allocatedSize"}) ? "NULL" : "allocatedSize";
}

TopFolder findTopFolder(Database& db, const std::string& allocated) {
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
    Statement inParent = db.prepare(
        "SELECT count(*), max(isFolder), max(drive || fullPath), max(" + allocated +
        "), max(scanCompleteTime IS NOT NULL) FROM details WHERE parentFolder = ?");
    inParent.bind(1, parent);
    inParent.step();
    // One folder alone in the shortest parent is the scanned folder.
    if (inParent.columnInt(0) == 1 && inParent.columnInt(1) == 1) {
        top.key = inParent.columnText(2);
        top.hasRow = true;
        if (!inParent.columnIsNull(3)) top.allocated = inParent.columnInt(3);
        top.complete = inParent.columnInt(4) == 1;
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

// Streams the tree below the top folder. Each folder being written reads its
// entries a page at a time, after the last one it wrote (entries in the order
// they were stored), through one statement shared by every depth: memory
// holds a page per open folder, however deep the tree.
class TreeWriter {
public:
    TreeWriter(Database& db, JsonText& json, const std::string& allocated)
        : json_(json),
          page_(db.prepare("SELECT idx, isFolder, size, " + allocated +
                           ", scanCompleteTime IS NULL, drive || fullPath FROM details"
                           " WHERE parentFolder = ? AND idx > ? ORDER BY idx LIMIT " +
                           std::to_string(kPageRows))),
          sumAllocated_(db.prepare("SELECT coalesce(sizesum(" + allocated + "), 0) FROM details WHERE parentFolder = ?")) {}

    void write(const TopFolder& top) {
        rows_ = top.rows;
        beginFolder(top.key, topName(top.key), top.hasRow ? top.allocated : std::nullopt, !top.complete);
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
                beginFolder(entry.path, lastComponent(entry.path), entry.allocated, entry.incomplete);
            else
                writeInfo(json_, {lastComponent(entry.path), entry.size, entry.allocated, false});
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

    struct Entry {
        std::string path;  // complete; a folder's ends in "/"
        bool isFolder = false;
        std::int64_t size = 0;
        std::optional<std::int64_t> allocated;
        bool incomplete = false;
    };
    struct OpenFolder {
        std::string key;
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
            folder.lastIdx = page_.columnInt(0);
            Entry entry;
            entry.isFolder = page_.columnInt(1) != 0;
            entry.size = page_.columnInt(2);
            if (!page_.columnIsNull(3)) entry.allocated = page_.columnInt(3);
            entry.incomplete = page_.columnInt(4) != 0;
            entry.path = page_.columnText(5);
            folder.page.push_back(std::move(entry));
        }
        folder.exhausted = folder.page.size() < static_cast<size_t>(kPageRows);
        return !folder.page.empty();
    }

    // Writes the folder's array opening and info; its entries follow.
    void beginFolder(const std::string& key, std::string_view name, std::optional<std::int64_t> allocated,
                     bool incomplete) {
        std::optional<std::int64_t> own;
        if (allocated) {
            sumAllocated_.reset();
            sumAllocated_.bind(1, key);
            sumAllocated_.step();
            own = std::max<std::int64_t>(0, *allocated - sumAllocated_.columnInt(0));
        }
        json_.raw("[");
        writeInfo(json_, {name, std::nullopt, own, incomplete});
        OpenFolder folder;
        folder.key = key;
        folder.lastIdx = std::numeric_limits<std::int64_t>::min();
        open_.push_back(std::move(folder));
    }

    JsonText& json_;
    Statement page_;
    Statement sumAllocated_;
    std::vector<OpenFolder> open_;  // the folders being written, the deepest last
    std::int64_t rows_ = 0;         // the table's rows
    std::int64_t written_ = 0;      // the entries written so far
};

}  // namespace

void writeNcduExport(Database& db, const NcduOutput& output) {
    const std::string allocated = allocatedColumn(db);
    const TopFolder top = findTopFolder(db, allocated);
    JsonText json(output);
    json.raw("[1,2,{\"progname\":\"quarrion\",\"progver\":");
    json.string(QUARRION_VERSION);
    json.raw(",\"timestamp\":");
    json.number(currentUnixTime());
    json.raw("},\n");
    TreeWriter(db, json, allocated).write(top);
    json.raw("]\n");
    json.flush();
}

}  // namespace quarrion
