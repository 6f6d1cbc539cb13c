/*
 * Fills in missing icons for the rows on screen, driven by a timer that works only while the list
 * is visible. Each pass starts at the row under the viewport's top edge and walks down, skipping
 * rows that already have an icon.
 */
#include "views/list_icons.h"

#include "settings/error_log.h"
#include "views/result_list.h"
#include "widgets/icons.h"

namespace quarrion {

void giveVisibleRowsIcons(ResultList& list, IconStore& store) {
    runLogged(kWindowModule, "getListViewIcons", [&] {
        const QModelIndex top = list.indexAt(QPoint(0, 0));
        if (!top.isValid()) return;
        ResultListModel& rows = list.rows();
        const int bottom = list.viewport()->height();
        for (int row = top.row(); row < rows.rowCount(); ++row) {
            const QModelIndex index = rows.index(row, 0);
            // Measured before the icon is set but acted on after it, so the first row below the
            // edge gets its icon before the loop stops.
            const bool belowBottom = list.visualRect(index).top() >= bottom;  // the one extra row
            if (rows.row(row).icon.isNull()) {
                int image = getIcon(rows.row(row).key, store, 0);
                if (image == 0) image = 1;
                rows.setIcon(row, store.image(image));
            }
            if (belowBottom) break;
        }
    });
}

ResultListIconTimer::ResultListIconTimer(ResultList* list)
    : QObject(list), list_(list), store_(new IconStore(list)) {
    timer_.setInterval(kIntervalMs);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        if (list_->isVisible()) giveVisibleRowsIcons(*list_, *store_);
    });
    timer_.start();
}

}  // namespace quarrion
