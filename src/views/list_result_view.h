#pragma once
// ListResultView: the result view of a tab that shows a list (files and
// folders, file types, owners): what the three lists do alike as views.
//
// Shown: the list reads the folder (updateFolder), then sorts by its saved
// column and order and selects its first row. Live: sorted mode goes off, so
// the rows the scan adds stay in the order they arrive, and the list reads
// what was committed since. settle puts a list left unsorted back into its
// saved order. reset is resetRefreshState. The list menu acts on the list
// itself.

#include "views/result_list.h"
#include "views/result_view.h"

#include <string>
#include <vector>

namespace quarrion {

// A list tab's fixed words.
struct ListTab {
    QString caption;          // the tab's caption
    QString accessibleName;   // the list's name for a screen reader
    const char* procedure;    // the name its failures are logged under
    std::string titlePrefix;  // the title of its copies, before the folder key
};

class ListResultView : public ResultList, public ResultView {
    Q_OBJECT
public:
    // Brings the list up to date for the folder key (a folder path ending in
    // "/"); an empty key or "ROOT" leaves it unchanged. A failure is raised.
    virtual void updateFolder(const std::string& folderKey) = 0;
    // Empties the list and forgets what it read, so the next update reads
    // the folder afresh.
    virtual void resetRefreshState() = 0;

    QWidget* widget() override { return this; }
    QString caption() const override { return tab_.caption; }
    const char* refreshProcedure() const override { return tab_.procedure; }
    void refreshFolder(const std::string& folderKey, Refresh refresh) override;
    void settle() override;
    void reset() override { resetRefreshState(); }
    QString textAlternative() const override { return {}; }
    MenuList menuList() override { return {this, tab_.titlePrefix}; }

protected:
    // columns and the two saved sort settings as ResultList takes them.
    ListResultView(ListTab tab, std::vector<ListColumn> columns, int& savedSortColumn, int& savedSortOrder,
                   QWidget* parent);

private:
    ListTab tab_;
};

}  // namespace quarrion
