#pragma once
// The tab strip on the right of the main window: one page per result view,
// in the order they are added, whose active caption is drawn in bold and the
// others in the regular weight (Verdana when installed, else the system
// font), without a focus frame.

#include <QTabWidget>

namespace quarrion {

class ResultView;

class ResultTabs : public QTabWidget {
    Q_OBJECT
public:
    // Tab indexes of the main window's views, in the order they are added
    // (window_views.h).
    enum Tab : int { kChartTab = 0, kFilesTab = 1, kTypesTab = 2, kOwnersTab = 3, kMapTab = 4, kHistoryTab = 5 };

    explicit ResultTabs(QWidget* parent = nullptr);

    // Adds a tab with the view's caption whose page holds the view's widget
    // alone, without margins (the page owns it); a screen reader reads the
    // caption without its padding blanks. Returns the page.
    QWidget* addView(ResultView& view);
};

}  // namespace quarrion
