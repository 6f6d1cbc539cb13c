#pragma once
// Desktop icons on the rows of a ResultList, filled for the visible rows
// only (a list may hold 100,000s of rows; asking the desktop for each would
// take seconds).

#include <QObject>
#include <QTimer>

namespace quarrion {

class IconStore;
class ResultList;

// Gives every visible row of list that has no icon yet the desktop icon of
// its key (a path), or store position 1 (the application's picture) when the
// desktop knows none. One row below the last visible one is included.
// Errors are logged (frmMain.getListViewIcons) and end this pass.
void giveVisibleRowsIcons(ResultList& list, IconStore& store);

// The icon timer of a ResultList: giveVisibleRowsIcons every 100 ms while
// the list is visible. Owned by its Qt parent, the list; makes its own
// icon store as a child of the list.
class ResultListIconTimer : public QObject {
public:
    explicit ResultListIconTimer(ResultList* list);
    static constexpr int kIntervalMs = 100;

private:
    ResultList* list_;
    IconStore* store_;
    QTimer timer_;
};

}  // namespace quarrion
