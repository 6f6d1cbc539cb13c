/*
 * Answers the map's questions about single folders from the scan database and remembers the
 * answers by folder key. Each query method except largestExtensionGroups looks in kept_ first,
 * then runs a statement that is prepared once, counts what it read in rowsRead_ and stores the
 * result. A refusal is remembered too, as the limit that was exceeded. The lists handed out live
 * inside kept_, so they stay valid until forget() or the end of the source.
 */
#include "display/map_source.h"

#include "display/view_queries.h"
#include "platform/case_folding.h"
#include "platform/path_parts.h"

#include <algorithm>

namespace quarrion {

MapSource::MapSource(Database& db, SizeMeasure measure) : db_(db), measure_(measure) {}

// sql is used on the first call alone, so each kept statement must belong to one fixed text; the
// measure, which is part of the text, does not change during the source's life. Reset and cleared
// bindings let the next folder start afresh.
Statement& MapSource::prepared(std::unique_ptr<Statement>& kept, const std::string& sql) {
    if (!kept) kept = std::make_unique<Statement>(db_.prepare(sql));
    kept->reset();
    kept->clearBindings();
    return *kept;
}

// Also destroys the lists that subfolders() and files() returned, so no pointer or reference to
// them may be used afterwards. The prepared statements remain.
void MapSource::forget() {
    kept_.clear();
    rowsRead_ = 0;
}

std::int64_t MapSource::folderSize(const std::string& folderKey) {
    Kept& kept = kept_[folderKey];
    if (kept.size) return *kept.size;
    const std::string column = sizeColumn(measure_);
    const PathView path(folderKey);
    Statement& own = prepared(ownSize_, "SELECT coalesce(" + column + ", 0) FROM details WHERE drive = ?1 AND fullPath = ?2");
    own.bindView(1, path.drive());
    own.bindView(2, path.pathAfterDrive());
    const bool hasRow = own.step();
    if (hasRow) kept.size = own.columnInt(0);
    own.reset();  // a statement left stepping would hold its read open
    if (hasRow) {
        ++rowsRead_;
    } else {
        Statement& sum = prepared(childSum_, "SELECT coalesce(SUM(" + column + "), 0), count(*) FROM details WHERE parentFolder = ?1");
        sum.bindView(1, folderKey);
        // An aggregate without grouping gives exactly one row, even for a folder without entries,
        // whose size is then 0.
        sum.step();
        rowsRead_ += sum.columnInt(1);
        kept.size = sum.columnInt(0);
        sum.reset();
    }
    return *kept.size;
}

const std::vector<MapEntry>* MapSource::subfolders(const std::string& folderKey, std::int64_t limit) {
    Kept& kept = kept_[folderKey];
    if (kept.subfolders) return static_cast<std::int64_t>(kept.subfolders->size()) <= limit ? &*kept.subfolders : nullptr;
    // After more than 50 were found, a limit of 50 or less is refused without reading, while a
    // limit of 80 reads again.
    if (kept.subfoldersBeyond >= limit) return nullptr;
    // The index of subfolders holds both sizes: no table row is read.
    Statement& rows = prepared(subfolderRows_, "SELECT fullPath, coalesce(" + std::string(sizeColumn(measure_)) +
                                                   ", 0) FROM details WHERE parentFolder = ?1 AND isFolder = 1 LIMIT ?2");
    rows.bindView(1, folderKey);
    // The one row beyond the limit tells "exactly limit" from "more".
    rows.bindInt(2, limit + 1);
    std::vector<MapEntry> found;
    while (rows.step()) {
        ++rowsRead_;
        found.push_back(MapEntry{std::string(PathView(rows.columnView(0)).lastFolder()), rows.columnInt(1), {}});
    }
    rows.reset();
    if (static_cast<std::int64_t>(found.size()) > limit) {
        kept.subfoldersBeyond = limit;
        return nullptr;
    }
    kept.subfolders = std::move(found);
    return &*kept.subfolders;
}

std::optional<std::int64_t> MapSource::fileCount(const std::string& folderKey, std::int64_t limit) {
    Kept& kept = kept_[folderKey];
    // The count below covers files and folders together, so the subfolders must be known to be
    // taken off. If they were not kept, they would be counted as files.
    const auto subfolderCount = kept.subfolders ? static_cast<std::int64_t>(kept.subfolders->size()) : 0;
    if (kept.files) kept.fileCount = static_cast<std::int64_t>(kept.files->size());
    if (kept.fileCount) return *kept.fileCount <= limit ? kept.fileCount : std::nullopt;
    if (kept.filesBeyond >= limit) return std::nullopt;
    // Children are counted from their index, never past what could be shown.
    Statement& count = prepared(childCount_, "SELECT count(*) FROM (SELECT 1 FROM details WHERE parentFolder = ?1 LIMIT ?2)");
    count.bindView(1, folderKey);
    // With 3 subfolders and a limit of 10 the count stops at 14; 14 children mean 11 files, which
    // is too many.
    count.bindInt(2, subfolderCount + limit + 1);
    count.step();
    const std::int64_t children = count.columnInt(0);
    count.reset();
    rowsRead_ += children;
    const std::int64_t files = std::max<std::int64_t>(0, children - subfolderCount);
    if (files > limit) {
        kept.filesBeyond = limit;
        return std::nullopt;
    }
    kept.fileCount = files;
    return files;
}

// Reads every file row without a limit, so a caller that must stay bounded asks fileCount() first.
const std::vector<MapEntry>& MapSource::files(const std::string& folderKey) {
    Kept& kept = kept_[folderKey];
    if (kept.files) return *kept.files;
    Statement& rows = prepared(fileRows_, "SELECT fileName, extension, coalesce(" + std::string(sizeColumn(measure_)) +
                                              ", 0) FROM details WHERE parentFolder = ?1 AND isFolder = 0 ORDER BY idx");
    rows.bindView(1, folderKey);
    std::vector<MapEntry> found;
    while (rows.step()) {
        ++rowsRead_;
        // The folded extension is what TreeBuilder looks up among the group keys to colour a file.
        found.push_back(MapEntry{rows.columnText(0), rows.columnInt(2), foldCase(rows.columnView(1))});
    }
    rows.reset();
    kept.files = std::move(found);
    return *kept.files;
}

// Reads the totals on every call: the result is neither kept nor added to rowsRead_. Groups of
// equal size stay in the order readGroupTotals gave them.
std::vector<GroupTotal> MapSource::largestExtensionGroups(const std::string& folderKey, std::size_t count) {
    std::vector<GroupTotal> groups = readGroupTotals(db_, folderKey, TotalsGroup::Extension);
    const auto measured = [this](const GroupTotal& g) {
        return measuredSize(measure_, g.totalSize, g.totalAllocatedSize);
    };
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const GroupTotal& a, const GroupTotal& b) { return measured(a) > measured(b); });
    std::erase_if(groups, [&](const GroupTotal& g) { return measured(g) <= 0; });
    if (groups.size() > count) groups.resize(count);
    return groups;
}

}  // namespace quarrion
