#pragma once
// FileFolderList, the files list (the Files & Folders tab): the entries
// directly inside the selected folder, one row per file and child folder:
// Name, Size, Owner, Modified, Accessed.
//
// A row's key is the entry's complete path (bytes), its kind Folder or
// File. While a scan fills the shown folder each update appends only the
// rows recorded since the last one; selecting another folder starts afresh.
//
// Compared with a saved scan (setSavedScan), two more columns show: Before
// (the entry's size in the saved scan) and Change (the size now less that,
// "(new)" for an entry the saved scan lacks); the saved scan's entries that
// are gone are listed too, kind Removed, with Before and Change alone.

#include "display/view_queries.h"
#include "platform/user_messages.h"
#include "store/scan_comparison.h"
#include "store/scan_database.h"
#include "views/list_result_view.h"

#include <functional>
#include <string>
#include <unordered_map>

namespace quarrion {

class Settings;

// Which folder a list shows and how far it has read it.
struct ListRefreshState {
    std::string folderKey;       // empty at start
    std::int64_t rowsShown = -1; // records of folderKey in the list; -1 = start afresh
    std::int64_t lastIdx = 0;    // idx of the last record read
};

class FileFolderList : public ListResultView {
    Q_OBJECT
public:
    // Reads from database; header clicks store filesListSortColumn/filesListSortOrder
    // of settings; a record that cannot be shown is said through messages.
    // All three must outlive the list. As a result view: the tab
    // "  Files && Folders  ", failures logged as "updateFileFolderListview",
    // copies titled "Details - " and the folder key.
    FileFolderList(ScanDatabase& database, Settings& settings, UserMessages& messages, QWidget* parent = nullptr);

    // Brings the list up to date for the folder key (a folder path ending in
    // "/"); an empty key or "ROOT" leaves it unchanged. A failure is raised
    // to the caller, after an entry whose row could not be made was shown as
    // "<path>     <name>"; rows added before stay.
    void updateFolder(const std::string& folderKey) override;
    // Forgets what was read, so the next update starts afresh (after the
    // shown folder's rows were deleted, e.g. by a refresh).
    void resetRefreshState() override;
    const ListRefreshState& refreshState() const { return state_; }
    // The size the Size column shows (its header names it); a change empties
    // the list so the next update reads it afresh.
    void setSizeMeasure(SizeMeasure measure) override;
    SizeMeasure sizeMeasure() const { return measure_; }

    // What opening a file row does; by default the desktop's program for it.
    void setFileOpener(std::function<void(const std::string& path)> opener);
    // Opens the current row: a folder row emits folderActivated, a file row
    // goes to the file opener. No current row: nothing.
    void openCurrentRow();

    // Compares the rows with saved (null: no comparison, the two columns
    // hidden); the next update fills the list afresh. saved must outlive
    // its use here.
    void setSavedScan(SavedScan* saved) override;
    SavedScan* savedScan() const { return saved_; }

signals:
    // A folder row was double-clicked: select and scan the folder with this key.
    void folderActivated(const QByteArray& folderKey);

private:
    using OwnerTexts = std::unordered_map<std::string, QString>;
    // The row of an entry; owners keeps one text per owner met.
    ListRow rowOf(const FolderEntry& entry, OwnerTexts& owners) const;
    // Appends the rows of the saved scan's entries in the shown folder that
    // have no row.
    void appendRemovedRows();

    ScanDatabase& database_;
    UserMessages& messages_;
    SizeMeasure measure_ = SizeMeasure::Apparent;
    ListRefreshState state_;
    std::function<void(const std::string&)> fileOpener_;
    SavedScan* saved_ = nullptr;
};

// Opens a file with the desktop's default program for it (byte-exact path);
// false when the desktop has no program for it.
bool openWithDesktop(const std::string& path);

}  // namespace quarrion
