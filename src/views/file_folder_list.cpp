#include "views/file_folder_list.h"

#include "platform/user_messages.h"
#include "scan/path_parts.h"
#include "settings/error_log.h"
#include "settings/settings.h"
#include "views/display_formats.h"

#include <QDesktopServices>
#include <QUrl>

namespace quarrion {

namespace {

std::vector<ListColumn> fileFolderColumns() {
    return {{"Name", "", 3120},
            {"Size", "SIZE", 2461},
            {"Owner", "", 2699},
            {"Modified", "DATETIME", 3544},
            {"Accessed", "DATETIME", 3544},
            {"Before", "SIZE", 2461},
            {"Change", "NUMBER", 2461}};
}

// The columns shown only while the list is compared with a saved scan.
constexpr int kBeforeColumn = 5;
constexpr int kChangeColumn = 6;

const QString kRemovedTag = QStringLiteral("REMOVED");

ListCell sizeCell(const std::optional<std::int64_t>& size) {
    if (!size) return {};
    return {QString::fromUtf8(formatSize(static_cast<double>(*size))), static_cast<double>(*size)};
}

// The Before and Change cells of an entry with these sizes in the saved
// scan and now (nothing: not there).
void addComparisonCells(ListRow& row, const std::optional<std::int64_t>& before,
                        const std::optional<std::int64_t>& now) {
    row.cells.resize(kBeforeColumn);
    row.cells.push_back(sizeCell(before));
    row.cells.push_back({QString::fromUtf8(formatEntryChange(before, now)),
                         static_cast<double>(now.value_or(0) - before.value_or(0))});
}

ListCell dateCell(const std::optional<std::int64_t>& seconds) {
    if (!seconds) return {};
    return {QString::fromUtf8(formatListDateTime(*seconds)), static_cast<double>(*seconds)};
}

QString displayName(const std::string& fileName) {
    std::string_view name = fileName;
    if (!name.empty() && name.back() == '/') name.remove_suffix(1);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

void openWithDesktop(const std::string& path) {
    // Percent-encoding the bytes keeps names that are not valid UTF-8 exact.
    const QByteArray encoded = QByteArray::fromStdString(path).toPercentEncoding("/");
    QDesktopServices::openUrl(QUrl::fromEncoded("file://" + encoded));
}

FileFolderList::FileFolderList(ScanDatabase& database, clsSettings& settings, QWidget* parent)
    : ResultList(fileFolderColumns(), settings.lvwFSortColumn, settings.lvwFSortOrder, parent),
      database_(database), fileOpener_(openWithDesktop) {
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { openCurrentRow(); });
    setSavedScan(nullptr);
}

void FileFolderList::setSavedScan(SavedScan* saved) {
    saved_ = saved;
    setColumnHidden(kBeforeColumn, saved == nullptr);
    setColumnHidden(kChangeColumn, saved == nullptr);
    resetRefreshState();
}

void FileFolderList::appendRemovedRows() {
    std::vector<ListRow> removed;
    for (const ScanEntry& entry : saved_->entriesIn(state_.folderKey)) {
        if (rows().find(entry.path) >= 0) continue;
        ListRow row;
        row.key = entry.path;
        row.tag = kRemovedTag;
        row.cells.push_back({displayName(std::string(clsFile(entry.path).lastFolder())), std::nullopt});
        addComparisonCells(row, entry.size, std::nullopt);
        removed.push_back(std::move(row));
    }
    rows().append(std::move(removed));
}

ListRow FileFolderList::rowOf(const FolderEntry& entry) const {
    ListRow row;
    row.key = entry.path;
    row.tag = entry.isFolder ? QStringLiteral("FOLDER") : QStringLiteral("FILE");
    row.cells.reserve(5);
    row.cells.push_back({displayName(entry.fileName), std::nullopt});
    if (entry.size)
        row.cells.push_back({QString::fromUtf8(formatSize(static_cast<double>(*entry.size))),
                             static_cast<double>(*entry.size)});
    else
        row.cells.push_back({});
    row.cells.push_back({QString::fromUtf8(entry.owner), std::nullopt});
    row.cells.push_back(dateCell(entry.dateModified));
    row.cells.push_back(dateCell(entry.dateAccessed));
    if (saved_) {
        const ScanEntry* before = saved_->entryIn(state_.folderKey, entry.path);
        addComparisonCells(row, before ? std::optional(before->size) : std::nullopt, entry.size.value_or(0));
    }
    return row;
}

void FileFolderList::updateFolder(const std::string& folderKey) {
    if (folderKey.empty() || folderKey == "ROOT") return;
    if (folderKey != state_.folderKey) {
        state_.rowsShown = -1;
        rows().clear();
    }
    state_.folderKey = folderKey;
    if (state_.rowsShown < 0) state_.lastIdx = 0;
    std::vector<FolderEntry> entries;
    const FolderEntry* current = nullptr;
    try {
        FolderEntryReader reader(database_.views(), measure_);
        entries = reader.read(folderKey, state_.lastIdx);
        if (entries.empty()) {
            if (state_.rowsShown < 0) {
                state_.rowsShown = 0;
                if (saved_) appendRemovedRows();
            }
            return;
        }
        const bool mayRepeat = rows().size() > 0;
        if (saved_ && mayRepeat) {
            // An entry recorded where a removed one is listed: listed afresh,
            // so that its row is no longer marked removed.
            for (const FolderEntry& entry : entries) {
                const std::int64_t existing = rows().find(entry.path);
                if (existing >= 0 && rows().row(existing).tag == kRemovedTag) {
                    resetRefreshState();
                    return updateFolder(folderKey);
                }
            }
        }
        std::vector<ListRow> added;
        added.reserve(entries.size());
        for (const FolderEntry& entry : entries) {
            current = &entry;
            // An entry recorded again (its folder was forgotten and rescanned)
            // replaces its row instead of showing twice.
            const std::int64_t existing = mayRepeat ? rows().find(entry.path) : -1;
            if (existing >= 0)
                rows().update(existing, rowOf(entry).cells);
            else
                added.push_back(rowOf(entry));
        }
        rows().append(std::move(added));
        if (saved_) appendRemovedRows();
        state_.rowsShown = std::max<std::int64_t>(state_.rowsShown, 0) + static_cast<std::int64_t>(entries.size());
        state_.lastIdx = entries.back().idx;
    } catch (const std::exception& error) {
        if (current != nullptr) showError(current->path + "     " + displayName(current->fileName).toStdString());
        logError(error, "frmMain", "updateFileFolderListview");
    }
}

void FileFolderList::resetRefreshState() {
    state_ = ListRefreshState{};
    rows().clear();
}

void FileFolderList::setSizeMeasure(SizeMeasure measure) {
    if (measure == measure_) return;
    measure_ = measure;
    rows().setHeader(1, QString::fromStdString(sizeMeasureHeading(measure)));
    resetRefreshState();
}

void FileFolderList::setFileOpener(std::function<void(const std::string& path)> opener) {
    fileOpener_ = std::move(opener);
}

void FileFolderList::openCurrentRow() {
    try {
        const QModelIndex current = currentIndex();
        if (!current.isValid()) return;
        const ListRow& row = rows().row(current.row());
        if (row.tag == QLatin1String("FOLDER"))
            emit folderActivated(QByteArray::fromStdString(row.key));
        else if (row.tag != kRemovedTag && fileOpener_)
            fileOpener_(row.key);
    } catch (const std::exception& error) {
        logError(error, "frmMain", "lvwF_Click");
    }
}

}  // namespace quarrion
