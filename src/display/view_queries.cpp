/*
 * Answers the result views' questions from the details table: a folder's entries, its totals by
 * group, its chart items and its recorded subfolders. The row queries take the folder key as a
 * bound parameter and copy what they step through into plain values. Group totals come from stored
 * results where possible and fall back to the rows, inside one transaction. The entry reader keeps
 * its statement between calls; the free functions prepare theirs anew.
 */
#include "display/view_queries.h"

#include "display/quick_sort.h"
#include "platform/case_folding.h"
#include "platform/child_folder_lister.h"
#include "platform/path_parts.h"

#include <algorithm>
#include <limits>

namespace quarrion {

// The column name is spliced into the text because an SQL parameter can stand only for a value, so
// a reader serves one measure for its whole life.
FolderEntryReader::FolderEntryReader(Database& db, SizeMeasure measure)
    : statement_(db.prepare(std::string("SELECT idx, drive, fullPath, fileName, ") + sizeColumn(measure) +
                            ", owner, dateModified, dateAccessed, isFolder FROM details "
                            "WHERE parentFolder = ?1 AND idx > ?2 ORDER BY idx")) {}

namespace {

std::optional<std::int64_t> optionalInt(const Statement& s, int column) {
    if (s.columnIsNull(column)) return std::nullopt;
    return s.columnInt(column);
}

}  // namespace

// A caller that passes the last idx it saw gets just the later rows: of 3, 7 and 9, afterIdx 7
// visits 9 alone. The visitor must not call visit on the same reader, as that would reset the
// statement being stepped.
std::int64_t FolderEntryReader::visit(const std::string& folderKey, std::int64_t afterIdx,
                                      const std::function<void(const FolderEntry&)>& visitor) {
    std::int64_t visited = 0;
    FolderEntry e;
    // SQLite refuses binds on a statement still in progress, as this one is after a visitor threw
    // during an earlier call.
    statement_.reset();
    statement_.bindView(1, folderKey);
    statement_.bindInt(2, afterIdx);
    while (statement_.step()) {
        e.idx = statement_.columnInt(0);
        e.path = statement_.columnView(1);
        e.path += statement_.columnView(2);
        e.fileName = statement_.columnView(3);
        e.size = optionalInt(statement_, 4);
        e.owner = statement_.columnView(5);
        e.dateModified = optionalInt(statement_, 6);
        e.dateAccessed = optionalInt(statement_, 7);
        e.isFolder = statement_.columnInt(8) == 1;
        visitor(e);
        ++visited;
    }
    statement_.reset();
    return visited;
}

std::vector<GroupTotal> readGroupTotals(Database& db, const std::string& folderKey, TotalsGroup group) {
    // One snapshot for every statement below: a walk may commit in between.
    Transaction snapshot(db);
    StoredTotals stored(db);
    std::vector<GroupTotal> totals;
    if (auto storedTotals = stored.read(folderKey, group))
        totals = std::move(*storedTotals);
    else if (stored.manyRowsBelow(folderKey))  // e.g. a folder still being walked
        totals = stored.combined(folderKey).folded(group);
    else
        totals = readGroupTotalsOfRows(db, folderKey, group);
    snapshot.commit();
    return totals;
}

std::vector<GroupTotal> readGroupTotalsOfRows(Database& db, const std::string& folderKey, TotalsGroup group) {
    // Every file below the folder has a parentFolder that starts with the
    // folder's key (keys end in "/"), so a range on the parentFolder index
    // finds them; the comparison is exact, byte for byte.
    const std::string column = group == TotalsGroup::Extension ? "extension" : "owner";
    const std::string upper = prefixUpperBound(folderKey);
    std::string sql =
        "SELECT " + column + ", sizesum(size), sizesum(allocatedSize), COUNT(*) FROM details WHERE parentFolder >= ?1";
    // An empty bound means no upper limit. This condition and the bind of ?2 go together, as
    // SQLite rejects a bind to a parameter the text lacks.
    if (!upper.empty()) sql += " AND parentFolder < ?2";
    sql += " AND isFolder = 0 GROUP BY casefold(" + column + ")";
    Statement s = db.prepare(sql);
    s.bindView(1, folderKey);
    if (!upper.empty()) s.bindView(2, upper);
    std::vector<GroupTotal> totals;
    while (s.step()) {
        GroupTotal t;
        // The column stands outside any aggregate, so this is the spelling of some row in the
        // group: JPG or jpg where both occur.
        t.group = s.columnText(0);
        t.groupKey = foldCase(t.group);
        t.totalSize = s.columnInt(1);
        t.totalAllocatedSize = s.columnInt(2);
        t.fileCount = s.columnInt(3);
        totals.push_back(std::move(t));
    }
    return totals;
}

std::vector<ChartItem> readChartItems(Database& db, const std::string& folderKey, SizeMeasure measure) {
    const std::string column = sizeColumn(measure);
    // The blank element is filled by the first item found and stays when there is none; its empty
    // fullPath marks it as unused.
    std::vector<ChartItem> items(1);
    {
        // The folder rows among the children are passed over by their idx
        // (from the index of subfolders) before their table rows are read.
        Statement files = db.prepare("SELECT sizesum(" + column +
                                     ") FROM details WHERE parentFolder = ?1 AND isFolder = 0 AND idx NOT IN "
                                     "(SELECT idx FROM details WHERE parentFolder = ?1 AND isFolder = 1)");
        files.bindView(1, folderKey);
        // An aggregate without GROUP BY gives one row even when no file matches, so a null sum is
        // what leaves the files item out.
        if (files.step() && !files.columnIsNull(0))
            items.back() = ChartItem{folderKey, static_cast<double>(files.columnInt(0)), kFilesLabel};
    }
    Statement folders = db.prepare("SELECT DISTINCT drive, fullPath, " + column +
                                   " FROM details WHERE parentFolder = ?1 AND isFolder = 1");
    folders.bindView(1, folderKey);
    while (folders.step()) {
        if (folders.columnIsNull(2)) continue;
        if (!items.back().fullPath.empty()) items.emplace_back();
        ChartItem& item = items.back();
        item.fullPath = folders.columnText(0) + folders.columnText(1);
        item.size = static_cast<double>(folders.columnInt(2));
        item.label = std::string(PathView(item.fullPath).lastFolder());
    }
    sortChartItemsBySize(items, 0, static_cast<std::int64_t>(items.size()) - 1, true);
    return items;
}

std::vector<std::string> readRecordedSubfolders(Database& db, const std::string& folderKey, std::size_t limit) {
    // The index of subfolders answers this.
    Statement s = db.prepare(
        "SELECT drive, fullPath FROM details WHERE parentFolder = ?1 AND isFolder = 1 LIMIT ?2");
    s.bindView(1, folderKey);
    // SQLite takes a negative limit as none, so a count too large for its integers becomes -1. The
    // limit applies before the sort below: a shortened result holds some of the folders, not the
    // first by name.
    s.bindInt(2, limit > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max())
                     ? -1
                     : static_cast<std::int64_t>(limit));
    std::vector<std::string> folders;
    while (s.step()) {
        std::string path = s.columnText(0) + s.columnText(1);
        // The root keeps its only slash: /home/ becomes /home, but / stays.
        if (path.size() > 1 && path.back() == '/') path.pop_back();
        folders.push_back(std::move(path));
    }
    std::sort(folders.begin(), folders.end(), folderNameLess);
    return folders;
}

}  // namespace quarrion
