/*
 * Fills a list with the records of one folder, reading on from the last idx so that repeated
 * updates add only what is new. updateFolder turns each record into a row and keeps its place in
 * state_, where a rowsShown of -1 asks for a fresh start. With a saved scan set, rows gain
 * comparison cells, and saved entries without a row are appended as removed ones. Changing the
 * saved scan or the size measure clears rows and state together, so the next update reads the
 * folder again.
 */
#include "views/file_folder_list.h"

#include "display/display_formats.h"
#include "platform/path_parts.h"
#include "platform/user_messages.h"
#include "settings/error_log.h"
#include "settings/settings.h"
#include "views/cell_formats.h"
#include "widgets/path_text.h"

#include <QDesktopServices>
#include <QUrl>

namespace quarrion {

namespace {

// The columns, in the order of their cells in rowOf.
std::vector<ListColumn> fileFolderColumns() {
    return {{"Name", ColumnKind::Text, 3120},
            {"Size", ColumnKind::Size, 2461, sizeCellText},
            {"Owner", ColumnKind::Text, 2699},
            {"Modified", ColumnKind::DateTime, 3544, dateTimeCellText},
            {"Accessed", ColumnKind::DateTime, 3544, dateTimeCellText},
            {"Before", ColumnKind::Size, 2461, sizeCellText},
            {"Change", ColumnKind::Number, 2461}};
}

// The columns shown only while the list is compared with a saved scan.
constexpr int kBeforeColumn = 5;
// Both constants are positions in fileFolderColumns and must move with it; setSizeMeasure likewise
// relies on Size being column 1.
constexpr int kChangeColumn = 6;

// A cell of a formatted column: its number only (none: an empty cell).
ListCell numberCell(const std::optional<std::int64_t>& value) {
    // A missing value stays an empty cell, while a real 0 keeps its number and is shown.
    if (!value) return {};
    return {QString(), static_cast<double>(*value)};
}

// The Before and Change cells of an entry with these sizes in the saved
// scan and now (nothing: not there).
void addComparisonCells(ListRow& row, const std::optional<std::int64_t>& before,
                        const std::optional<std::int64_t>& now) {
    // A removed row arrives with its name cell alone; padding it to five cells puts Before at
    // index 5. A row from rowOf already has five.
    row.cells.resize(kBeforeColumn);
    row.cells.push_back(numberCell(before));
    // The number beside the text counts a missing side as 0: 300 before and 100 now give -200, and
    // a removed entry of 300 gives -300.
    row.cells.push_back({QString::fromUtf8(formatEntryChange(before, now)),
                         static_cast<double>(now.value_or(0) - before.value_or(0))});
}

QString displayName(const std::string& fileName) {
    // Folder names come with a trailing slash, which is dropped for display: "docs/" shows as
    // "docs".
    if (!fileName.empty() && fileName.back() == '/') return displayText(fileName.substr(0, fileName.size() - 1));
    return displayText(fileName);
}

}  // namespace

bool openWithDesktop(const std::string& path) {
    // Percent-encoding the bytes keeps names that are not valid UTF-8 exact.
    const QByteArray encoded = QByteArray::fromStdString(path).toPercentEncoding("/");
    return QDesktopServices::openUrl(QUrl::fromEncoded("file://" + encoded));
}

FileFolderList::FileFolderList(ScanDatabase& database, Settings& settings, UserMessages& messages, QWidget* parent)
    : ListResultView({QStringLiteral("  Files && Folders  "), QStringLiteral("Files and folders"),
                      "updateFileFolderListview", "Details - "},
                     fileFolderColumns(), settings.filesListSortColumn, settings.filesListSortOrder, parent),
      database_(database), messages_(messages), fileOpener_(openWithDesktop) {
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { openCurrentRow(); });
    setSavedScan(nullptr);
}

void FileFolderList::setSavedScan(SavedScan* saved) {
    saved_ = saved;
    setColumnHidden(kBeforeColumn, saved == nullptr);
    setColumnHidden(kChangeColumn, saved == nullptr);
    // Rows already listed were built for the former comparison, so they can't be kept.
    resetRefreshState();
}

void FileFolderList::appendRemovedRows() {
    std::vector<ListRow> removed;
    for (const ScanEntry& entry : saved_->entriesIn(state_.folderKey)) {
        // Skips entries that have a current row and also removed rows listed by an earlier update,
        // so repeated calls add no duplicates.
        if (rows().find(entry.path) >= 0) continue;
        ListRow row;
        row.key = entry.path;
        row.kind = RowKind::Removed;
        row.cells.push_back({displayName(std::string(PathView(entry.path).lastFolder())), std::nullopt});
        addComparisonCells(row, entry.size, std::nullopt);
        removed.push_back(std::move(row));
    }
    rows().append(std::move(removed));
}

ListRow FileFolderList::rowOf(const FolderEntry& entry, OwnerTexts& owners) const {
    ListRow row;
    row.key = entry.path;
    row.kind = entry.isFolder ? RowKind::Folder : RowKind::File;
    // Most rows share a handful of owners: one text each.
    auto owner = owners.find(entry.owner);
    if (owner == owners.end()) owner = owners.emplace(entry.owner, QString::fromUtf8(entry.owner)).first;
    row.cells = {{displayName(entry.fileName), std::nullopt},
                 numberCell(entry.size),
                 {owner->second, std::nullopt},
                 numberCell(entry.dateModified),
                 numberCell(entry.dateAccessed)};
    if (saved_) {
        const ScanEntry* before = saved_->entryIn(state_.folderKey, entry.path);
        // A missing size is passed as 0, because an empty value here would mean that the entry is
        // gone.
        addComparisonCells(row, before ? std::optional(before->size) : std::nullopt, entry.size.value_or(0));
    }
    return row;
}

void FileFolderList::updateFolder(const std::string& folderKey) {
    if (folderKey.empty() || folderKey == "ROOT") return;
    if (folderKey != state_.folderKey) {
        // The -1 makes the lines below read from idx 0 and has the removed entries listed even if
        // the new folder has no records.
        state_.rowsShown = -1;
        rows().clear();
    }
    state_.folderKey = folderKey;
    if (state_.rowsShown < 0) state_.lastIdx = 0;
    OwnerTexts owners;
    FolderEntryReader reader(database_.views(), measure_);
    // An empty list has no row to replace, so a first fill skips the lookup for each record.
    const bool mayRepeat = rows().size() > 0;
    std::vector<ListRow> added;
    // Kept apart from state_ until the end: if a record fails, the stored position stays and the
    // next update reads the same records again.
    std::int64_t lastIdx = state_.lastIdx;
    bool removedRowRecorded = false;
    const std::int64_t read = reader.visit(folderKey, state_.lastIdx, [&](const FolderEntry& entry) {
        // The whole pass will be repeated, so the remaining records need no rows.
        if (removedRowRecorded) return;
        try {
            // An entry recorded again (its folder was forgotten and
            // rescanned) replaces its row instead of showing twice.
            const std::int64_t existing = mayRepeat ? rows().find(entry.path) : -1;
            if (existing >= 0 && saved_ && rows().row(existing).kind == RowKind::Removed) {
                removedRowRecorded = true;
                return;
            }
            if (existing >= 0)
                rows().update(existing, rowOf(entry, owners).cells);
            else
                added.push_back(rowOf(entry, owners));
            lastIdx = entry.idx;
        } catch (...) {
            // The entry is named before the failure itself is told.
            showError(messages_, entry.path + "     " + displayName(entry.fileName).toStdString());
            throw;
        }
    });
    if (removedRowRecorded) {
        // An entry recorded where a removed one is listed: listed afresh,
        // so that its row is no longer marked removed.
        resetRefreshState();
        // The list is empty now, so the second pass finds no removed row to clash with and the
        // call repeats only once.
        return updateFolder(folderKey);
    }
    // The new rows must be in the list before appendRemovedRows looks for saved entries without
    // one.
    rows().append(std::move(added));
    // Removed entries are looked for on a fresh start or when records were read. The test comes
    // before rowsShown is raised, which would hide the fresh start.
    if (saved_ && (read > 0 || state_.rowsShown < 0)) appendRemovedRows();
    // The -1 counts as 0: a first read of 40 records gives 40, and 5 more give 45.
    state_.rowsShown = std::max<std::int64_t>(state_.rowsShown, 0) + read;
    state_.lastIdx = lastIdx;
}

void FileFolderList::resetRefreshState() {
    state_ = ListRefreshState{};
    rows().clear();
}

void FileFolderList::setSizeMeasure(SizeMeasure measure) {
    // Setting the same measure again must not empty the list.
    if (measure == measure_) return;
    measure_ = measure;
    rows().setHeader(1, QString::fromStdString(sizeMeasureHeading(measure)));
    resetRefreshState();
}

void FileFolderList::setFileOpener(std::function<void(const std::string& path)> opener) {
    fileOpener_ = std::move(opener);
}

void FileFolderList::openCurrentRow() {
    runLogged(kWindowModule, "lvwF_Click", [this] {
        const QModelIndex current = currentIndex();
        if (!current.isValid()) return;
        const ListRow& row = rows().row(current.row());
        // A removed row does nothing when opened, since its entry is not among the current
        // records.
        if (row.kind == RowKind::Folder)
            emit folderActivated(QByteArray::fromStdString(row.key));
        else if (row.kind != RowKind::Removed && fileOpener_)
            fileOpener_(row.key);
    });
}

}  // namespace quarrion
