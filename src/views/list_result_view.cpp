/*
 * Moves a list between two modes: rows in the order they arrive during live refreshes, and rows in
 * the saved sort order otherwise.
 */
#include "views/list_result_view.h"

namespace quarrion {

ListResultView::ListResultView(ListTab tab, std::vector<ListColumn> columns, int& savedSortColumn,
                               int& savedSortOrder, QWidget* parent)
    : ResultList(std::move(columns), savedSortColumn, savedSortOrder, parent), tab_(std::move(tab)) {
    setAccessibleName(tab_.accessibleName);
}

void ListResultView::refreshFolder(const std::string& folderKey, Refresh refresh) {
    if (refresh == Refresh::Live) {
        if (rows().sorted()) rows().setSorted(false);
        updateFolder(folderKey);
        return;
    }
    updateFolder(folderKey);
    sortBySavedColumn(true);
}

void ListResultView::settle() {
    // A list still in sorted mode is left as it is, sparing it a needless sort.
    if (!rows().sorted()) sortBySavedColumn(false);
}

}  // namespace quarrion
