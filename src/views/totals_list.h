#pragma once
// The file-type (lvwT) and owner (lvwU) lists: size and file count totals of
// every file below the selected folder, at any depth, one row per extension
// or owner (letter case ignored: JPG and jpg are one row, shown as jpg).
//
// Row key "KEY_" + the group's lower-cased value; rows are updated in place
// and never removed while the same folder stays selected, so during a scan
// existing totals grow and new groups are appended.

#include "store/scan_database.h"
#include "views/result_list.h"
#include "views/view_queries.h"

#include <string>

namespace quarrion {

class clsSettings;

class TotalsList : public ResultList {
    Q_OBJECT
public:
    // Brings the list up to date for the folder key; an empty key or "ROOT"
    // leaves it unchanged, another folder than the shown one clears it first.
    // Failures are logged under the list's procedure label; rows added or
    // updated before stay.
    void updateFolder(const std::string& folderKey);
    // Empties the list and forgets its folder, so the next update reads the
    // totals afresh (after the records were replaced).
    void resetRefreshState();
    const std::string& folderKey() const { return folderKey_; }

protected:
    TotalsList(TotalsGroup group, std::vector<ListColumn> columns, ScanDatabase& database, int& sortColumn,
               int& sortOrder, const char* procedure, QWidget* parent);

private:
    TotalsGroup group_;
    ScanDatabase& database_;
    const char* procedure_;
    std::string folderKey_;
};

// Extension, Total Size, File Count; sorts saved as lvwTSortColumn/lvwTSortOrder.
class FileTypeList : public TotalsList {
    Q_OBJECT
public:
    FileTypeList(ScanDatabase& database, clsSettings& settings, QWidget* parent = nullptr);
};

// Owner, Total Size, File Count; sorts saved as lvwUSortColumn/lvwUSortOrder.
class UserList : public TotalsList {
    Q_OBJECT
public:
    UserList(ScanDatabase& database, clsSettings& settings, QWidget* parent = nullptr);
};

}  // namespace quarrion
