#pragma once
// MapSource: what the map reads of a scan database, one folder at a time,
// kept for the next layout of the same records. Every read is bounded by a
// limit the caller derives from the pixels a tile has: a folder with more
// entries than its tile can show is answered "too many" after limit + 1
// index entries, and its rows are never read.

#include "store/database.h"
#include "store/folder_totals.h"
#include "store/size_measure.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quarrion {

// An entry directly in a folder, as the map shows it.
struct MapEntry {
    std::string name;          // a file's name; a folder's without its trailing "/"
    std::int64_t size = 0;     // bytes of the source's measure (a null size as 0)
    std::string extensionKey;  // files: the extension with ASCII letters lower-cased ("" for none)
};

class MapSource {
public:
    // Reads db (which must outlive the source) with sizes of the measure.
    MapSource(Database& db, SizeMeasure measure);

    SizeMeasure measure() const { return measure_; }

    // The folder's size: its row's, or for a folder without a row (a drive
    // root) the sum of the rows directly in it.
    std::int64_t folderSize(const std::string& folderKey);
    // The subfolders directly in folderKey, when there are at most limit of
    // them; null when there are more (then at most limit + 1 rows are read).
    const std::vector<MapEntry>* subfolders(const std::string& folderKey, std::int64_t limit);
    // The number of files directly in folderKey, when it is at most limit;
    // nothing when there are more (counted from the index of children, at
    // most up to the limit). Asked after subfolders() answered for the folder.
    std::optional<std::int64_t> fileCount(const std::string& folderKey, std::int64_t limit);
    // The files directly in folderKey, in the order they were recorded.
    const std::vector<MapEntry>& files(const std::string& folderKey);
    // The extension groups of the files at any depth below folderKey, the
    // largest of the measure first, at most count of them and none of size 0.
    std::vector<GroupTotal> largestExtensionGroups(const std::string& folderKey, std::size_t count);

    // Rows and index entries the reads returned since construction or
    // forget(); answers from what was kept count nothing.
    std::int64_t rowsRead() const { return rowsRead_; }
    // True when some read since construction or forget() asked about the
    // rows directly in folderKey.
    bool hasRead(const std::string& folderKey) const { return kept_.count(folderKey) != 0; }
    // Forgets every answer kept: the records changed.
    void forget();

private:
    struct Kept {
        std::optional<std::int64_t> size;
        std::optional<std::vector<MapEntry>> subfolders;
        std::int64_t subfoldersBeyond = -1;  // a limit known to be exceeded
        std::optional<std::int64_t> fileCount;
        std::int64_t filesBeyond = -1;
        std::optional<std::vector<MapEntry>> files;
    };

    // A statement prepared on first use and kept: a map asks thousands of
    // folders the same questions.
    Statement& prepared(std::unique_ptr<Statement>& kept, const std::string& sql);

    Database& db_;
    SizeMeasure measure_;
    std::unique_ptr<Statement> ownSize_, childSum_, subfolderRows_, childCount_, fileRows_;
    std::unordered_map<std::string, Kept> kept_;
    std::int64_t rowsRead_ = 0;
};

}  // namespace quarrion
