#pragma once
// The tab strip on the right of the main window: four pages, one per result
// view, whose active caption is drawn in bold and the others in the regular
// weight (Verdana when installed, else the system font), without a focus frame.

#include <QTabWidget>

class QVBoxLayout;

namespace quarrion {

class ResultTabs : public QTabWidget {
    Q_OBJECT
public:
    // Tab indexes, in the order the tabs are shown.
    enum Tab : int { kChartTab = 0, kFilesTab = 1, kTypesTab = 2, kOwnersTab = 3 };

    explicit ResultTabs(QWidget* parent = nullptr);

    // The page of a tab (owned by the tab widget); its layout is an empty
    // QVBoxLayout without margins, ready for the view that fills the page.
    QWidget* page(Tab tab) const { return widget(tab); }
    QVBoxLayout* pageLayout(Tab tab) const;
};

}  // namespace quarrion
