#include "app/accessible_names.h"

#include "app/main_window.h"
#include "tree/folder_tree.h"
#include "views/result_view.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace quarrion {
namespace {

// A result view that is a picture (the chart), as a screen reader sees it:
// a chart whose description is the view's text alternative as it is now.
class AccessiblePictureView final : public QAccessibleWidget {
public:
    AccessiblePictureView(QWidget* widget, const ResultView& view)
        : QAccessibleWidget(widget, QAccessible::Chart), view_(view) {}

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Description) return QAccessibleWidget::text(kind);
        return view_.textAlternative();
    }

private:
    const ResultView& view_;
};

// Lists keep the interface Qt gives them: a screen reader reads them row by row.
QAccessibleInterface* pictureViewInterface(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || qobject_cast<QAbstractItemView*>(object)) return nullptr;
    if (const auto* view = dynamic_cast<const ResultView*>(object)) return new AccessiblePictureView(widget, *view);
    return nullptr;
}

}  // namespace

void nameControlsForScreenReaders(MainWindow& window) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(pictureViewInterface);
        return true;
    }();
    (void)factoryInstalled;

    // The result views name themselves.
    window.pathBox()->setAccessibleName(QStringLiteral("Folder path"));
    window.goButton()->setAccessibleName(QStringLiteral("Go"));
    window.tree()->setAccessibleName(QStringLiteral("Folders"));
    window.tree()->setHeaderLabel(QStringLiteral("Folders"));  // hidden, but read out
}

}  // namespace quarrion
