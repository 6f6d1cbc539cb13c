/*
 * Fills a list with one row per group of the files below the selected folder. updateFolder picks
 * one of two routes: a request to the reader, answered later through the constructor's callback,
 * or a direct read on the calling thread. Both end in showTotals, which merges the totals into the
 * rows by key. folderKey_ and readVersion_ together decide whether a direct read can be skipped,
 * so whatever empties the rows must also reset them.
 */
#include "views/totals_list.h"

#include "display/display_formats.h"
#include "platform/errors.h"
#include "settings/error_log.h"
#include "settings/settings.h"
#include "views/cell_formats.h"

namespace quarrion {

TotalsList::TotalsList(TotalsGroup group, ListTab tab, std::vector<ListColumn> columns, ScanDatabase& database,
                       int& sortColumn, int& sortOrder, QWidget* parent)
    : ListResultView(std::move(tab), std::move(columns), sortColumn, sortOrder, parent), group_(group),
      database_(database) {
    // Both callbacks run on the list's own thread, so they may touch its rows without a lock. As a
    // child of the list, the reader is deleted with it.
    reader_ = new TotalsReader(
        [this](const std::string& folderKey, std::vector<GroupTotal> totals) {
            if (folderKey == folderKey_) showTotals(totals);
        },
        [this](const std::string& message) {
            // By now updateFolder has returned, so there is no caller left to raise the failure
            // to.
            logError(AppError(kErrDatabase, message), kWindowModule, refreshProcedure());
        },
        this);
}

void TotalsList::updateFolder(const std::string& folderKey) {
    if (folderKey.empty() || folderKey == "ROOT") return;
    const bool sameFolder = folderKey == folderKey_;
    // showTotals only updates and appends, so rows left from the previous folder would mix with
    // the new ones.
    if (!sameFolder) rows().clear();
    folderKey_ = folderKey;
    Database& views = database_.views();
    if (readsInBackground_) {
        // A scan commits all along: the read goes to the reader thread
        // without a look at the file here, where a page read behind the
        // writer's disk traffic would hold up the window.
        readVersion_ = -1;
        ++readsBegun_;
        reader_->request(views.path(), folderKey, group_);
        return;
    }
    // Changes only when another connection (the writer) has committed.
    const std::int64_t version = valueInt(views.scalar("PRAGMA data_version"));
    if (sameFolder && version == readVersion_) return;
    // Queried before the read: a commit landing between the two leaves an older number here, and
    // the next update reads again.
    readVersion_ = version;
    ++readsBegun_;
    // An answer still due from the background could otherwise arrive later and overwrite these
    // newer totals.
    reader_->cancel();
    showTotals(readGroupTotals(views, folderKey, group_));
}

bool TotalsList::readPending() const { return reader_->pending(); }

void TotalsList::showTotals(const std::vector<GroupTotal>& totals) {
    std::vector<ListRow> added;
    for (const GroupTotal& total : totals) {
        const auto size = static_cast<double>(measuredSize(measure_, total.totalSize, total.totalAllocatedSize));
        std::vector<ListCell> cells{{QString::fromUtf8(total.groupKey), std::nullopt},
                                    {QString(), size},
                                    {QString(), static_cast<double>(total.fileCount)}};
        // Group "jpg" gets the key "KEY_jpg": the first answer appends its row, later ones find it
        // and replace its cells.
        const std::string key = "KEY_" + total.groupKey;
        const std::int64_t index = rows().find(key);
        if (index >= 0) {
            rows().update(index, std::move(cells));
        } else {
            ListRow row;
            row.key = key;
            row.cells = std::move(cells);
            added.push_back(std::move(row));
        }
    }
    rows().append(std::move(added));
}

void TotalsList::resetRefreshState() {
    // With the folder key emptied as well, the next update counts as a folder change and skips the
    // version check.
    reader_->cancel();
    readVersion_ = -1;
    folderKey_.clear();
    rows().clear();
}

void TotalsList::setSizeMeasure(SizeMeasure measure) {
    if (measure == measure_) return;
    measure_ = measure;
    // Column 1 is the size column in both subclasses. Rows hold only the chosen size, so they must
    // be read again.
    rows().setHeader(1, QStringLiteral("Total ") + QString::fromStdString(sizeMeasureHeading(measure)));
    resetRefreshState();
}

FileTypeList::FileTypeList(ScanDatabase& database, Settings& settings, QWidget* parent)
    : TotalsList(TotalsGroup::Extension,
                 {QStringLiteral(" File Types"), QStringLiteral("File types"), "updateFileTypeListview", "File Types - "},
                 {{"Extension", ColumnKind::Text, 2293},
                  {"Total Size", ColumnKind::Size, 3351, sizeCellText},
                  {"File Count", ColumnKind::Number, 3528, countCellText}},
                 database, settings.typesListSortColumn, settings.typesListSortOrder, parent) {}

// Column order must match the cells showTotals builds: group, size, count.
UserList::UserList(ScanDatabase& database, Settings& settings, QWidget* parent)
    : TotalsList(TotalsGroup::Owner, {QStringLiteral("Owners"), QStringLiteral("Owners"), "updateUserListview", "Owners - "},
                 {{"Owner", ColumnKind::Text, 3916},
                  {"Total Size", ColumnKind::Size, 2805, sizeCellText},
                  {"File Count", ColumnKind::Number, 3544, countCellText}},
                 database, settings.ownersListSortColumn, settings.ownersListSortOrder, parent) {}

}  // namespace quarrion
