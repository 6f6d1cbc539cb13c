#pragma once
// The file-type and owner lists (the File Types and Owners tabs): size and
// file count totals of every file below the selected folder, at any depth,
// one row per extension or owner (letter case ignored: JPG and jpg are one
// row, shown as jpg).
//
// Row key "KEY_" + the group's lower-cased value; rows are updated in place
// and never removed while the same folder stays selected, so during a scan
// existing totals grow and new groups are appended.

#include "display/view_queries.h"
#include "store/scan_database.h"
#include "views/list_result_view.h"
#include "views/totals_reader.h"

#include <cstdint>
#include <string>

namespace quarrion {

class Settings;

class TotalsList : public ListResultView {
    Q_OBJECT
public:
    // Brings the list up to date for the folder key; an empty key or "ROOT"
    // leaves it unchanged, another folder than the shown one clears it first.
    // The same folder with nothing committed to the database since its last
    // read is not read again. A failure is raised to the caller; rows added
    // or updated before stay. (A failed background read is logged under the
    // list's procedure label.)
    //
    // While reads go to the background (a scan is writing), every read is
    // done on the list's own reader thread and its rows arrive later through
    // the event loop; otherwise the read is done here (stored totals, or a
    // folder small enough to group its rows quickly).
    void updateFolder(const std::string& folderKey) override;
    void setReadsInBackground(bool background) { readsInBackground_ = background; }
    // As a result view: reads go to the background exactly while a scan runs.
    void setScanRunning(bool running) override { setReadsInBackground(running); }
    // True while a background read has not been answered yet.
    bool readPending() const;
    // Empties the list and forgets its folder, so the next update reads the
    // totals afresh (after the records were replaced).
    void resetRefreshState() override;
    const std::string& folderKey() const { return folderKey_; }
    // The size the total column shows ("Total Size" or "Total Disk Usage");
    // a change empties the list so the next update reads it afresh.
    void setSizeMeasure(SizeMeasure measure) override;
    SizeMeasure sizeMeasure() const { return measure_; }
    // Reads of the database begun so far (for the tests of what re-reads).
    std::int64_t readsBegun() const { return readsBegun_; }

protected:
    // A background read's failure is logged under tab's procedure.
    TotalsList(TotalsGroup group, ListTab tab, std::vector<ListColumn> columns, ScanDatabase& database,
               int& sortColumn, int& sortOrder, QWidget* parent);

private:
    void showTotals(const std::vector<GroupTotal>& totals);
    TotalsGroup group_;
    ScanDatabase& database_;
    SizeMeasure measure_ = SizeMeasure::Apparent;
    std::string folderKey_;
    std::int64_t readVersion_ = -1;  // the views connection's data version at the last read
    std::int64_t readsBegun_ = 0;
    bool readsInBackground_ = false;
    TotalsReader* reader_ = nullptr;
};

// Extension, Total Size, File Count; sorts saved as typesListSortColumn/typesListSortOrder.
// The tab " File Types", failures logged as "updateFileTypeListview", copies
// titled "File Types - " and the folder key.
class FileTypeList : public TotalsList {
    Q_OBJECT
public:
    FileTypeList(ScanDatabase& database, Settings& settings, QWidget* parent = nullptr);
};

// Owner, Total Size, File Count; sorts saved as ownersListSortColumn/ownersListSortOrder.
// The tab "Owners", failures logged as "updateUserListview", copies titled
// "Owners - " and the folder key.
class UserList : public TotalsList {
    Q_OBJECT
public:
    UserList(ScanDatabase& database, Settings& settings, QWidget* parent = nullptr);
};

}  // namespace quarrion
