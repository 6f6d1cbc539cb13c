#include "app/accessible_names.h"

#include "tree/folder_tree.h"
#include "views/result_view.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QChartView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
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

// The dynamic property of a menu entry whose caption is not what a screen
// reader should say (a caption with a trailing blank).
constexpr const char* kSpokenCaption = "spokenCaption";

// A menu entry read out by its spoken caption; otherwise what the toolkit's
// own entry gives: its role, state, place and its one action, pressing it.
class AccessibleMenuEntry final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit AccessibleMenuEntry(QAction* action) : action_(action) {}

    bool isValid() const override { return action_ && menu(); }
    QObject* object() const override { return action_; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(menu()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return action_->property(kSpokenCaption).toString();
        if (kind == QAccessible::Accelerator && !action_->shortcut().isEmpty()) return action_->shortcut().toString();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        QMenu* owner = menu();
        return owner ? owner->actionGeometry(action_).translated(owner->mapToGlobal(QPoint(0, 0))) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        QMenu* owner = menu();
        state.invisible = !owner || !owner->isVisible() || !action_->isVisible();
        state.focused = owner && owner->activeAction() == action_;
        state.disabled = !action_->isEnabled();
        state.checkable = action_->isCheckable();
        state.checked = action_->isChecked();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && action_->isEnabled()) action_->trigger();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QMenu* menu() const {
        for (QObject* holder : action_->associatedObjects())
            if (auto* owner = qobject_cast<QMenu*>(holder)) return owner;
        return nullptr;
    }
    QPointer<QAction> action_;
};

// Lists keep the interface Qt gives them: a screen reader reads them row by
// row. A picture view's chart, which takes the keyboard focus, is read as
// the view is.
QAccessibleInterface* windowInterface(const QString&, QObject* object) {
    if (auto* action = qobject_cast<QAction*>(object))
        return action->property(kSpokenCaption).isValid() ? new AccessibleMenuEntry(action) : nullptr;
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || qobject_cast<QAbstractItemView*>(object)) return nullptr;
    if (const auto* view = dynamic_cast<const ResultView*>(object)) return new AccessiblePictureView(widget, *view);
    if (qobject_cast<QChartView*>(object))
        if (const auto* view = dynamic_cast<const ResultView*>(widget->parentWidget()))
            return new AccessiblePictureView(widget, *view);
    return nullptr;
}

}  // namespace

void nameControlsForScreenReaders(QLineEdit* pathBox, QPushButton* goButton, QTreeWidget* tree) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(windowInterface);
        return true;
    }();
    (void)factoryInstalled;

    // The result views name themselves.
    pathBox->setAccessibleName(QStringLiteral("Folder path"));
    goButton->setAccessibleName(QStringLiteral("Go"));
    tree->setAccessibleName(QStringLiteral("Folders"));
    tree->setHeaderLabel(QStringLiteral("Folders"));  // hidden, but read out
}

void nameMenuEntriesForScreenReaders(const std::vector<QAction*>& entries) {
    for (QAction* entry : entries) {
        // The caption as read: without its access letter's mark ("&&" is one "&").
        QString spoken;
        const QString caption = entry->text();
        for (qsizetype i = 0; i < caption.size(); ++i) {
            if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) ++i;
            spoken += caption[i];
        }
        if (spoken != spoken.trimmed()) entry->setProperty(kSpokenCaption, spoken.trimmed());
    }
}

}  // namespace quarrion
