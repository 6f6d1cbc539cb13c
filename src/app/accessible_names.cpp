/*
 * Gives the main window's controls the names that assistive tools read out, and the chart a text
 * description as well. The names are set once per call on the window's widgets. The description is
 * built from the chart's title and points at each request, through an interface that Qt obtains
 * from the factory installed here.
 */
#include "app/accessible_names.h"

#include "app/main_window.h"
#include "tree/folder_tree.h"
#include "views/chart_text.h"
#include "views/file_folder_list.h"
#include "views/size_chart.h"
#include "views/totals_list.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

namespace quarrion {
namespace {

// The chart as a screen reader sees it: a chart whose description tells the
// folder and its largest entries as the chart shows them now.
class AccessibleSizeChart final : public QAccessibleWidget {
public:
    explicit AccessibleSizeChart(SizeChart* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}

    QString text(QAccessible::Text kind) const override {
        // Other kinds, such as the name set below, still come from the base class.
        if (kind != QAccessible::Description) return QAccessibleWidget::text(kind);
        const auto* chart = static_cast<const SizeChart*>(widget());
        return chartTextAlternative(chart->title(), chart->points());
    }
};

// Qt asks this for objects of other classes too; null leaves those to its other factories.
QAccessibleInterface* sizeChartInterface(const QString&, QObject* object) {
    if (auto* chart = qobject_cast<SizeChart*>(object)) return new AccessibleSizeChart(chart);
    return nullptr;
}

}  // namespace

void nameControlsForScreenReaders(MainWindow& window) {
    // The static initializer runs once per process, so naming a second window does not install the
    // factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(sizeChartInterface);
        return true;
    }();
    (void)factoryInstalled;

    window.pathBox()->setAccessibleName(QStringLiteral("Folder path"));
    window.goButton()->setAccessibleName(QStringLiteral("Go"));
    window.tree()->setAccessibleName(QStringLiteral("Folders"));
    window.tree()->setHeaderLabel(QStringLiteral("Folders"));  // hidden, but read out
    // The chart and the three lists may be null and are then skipped; the controls above must
    // already exist.
    if (SizeChart* chart = window.sizeChart()) {
        chart->setAccessibleName(QStringLiteral("Size chart"));
        chart->pager()->setAccessibleName(QStringLiteral("Chart pages"));
    }
    if (window.fileList()) window.fileList()->setAccessibleName(QStringLiteral("Files and folders"));
    if (window.typeList()) window.typeList()->setAccessibleName(QStringLiteral("File types"));
    if (window.userList()) window.userList()->setAccessibleName(QStringLiteral("Owners"));
}

}  // namespace quarrion
