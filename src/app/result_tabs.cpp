#include "app/result_tabs.h"

#include "views/result_view.h"

#include <QFontDatabase>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QVBoxLayout>

namespace quarrion {
namespace {

// Draws the selected tab's caption in bold and sizes every tab for its bold
// caption, so the strip does not change width when the active tab changes.
class BoldActiveTabStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_TabBarTabLabel) {
            if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
                QStyleOptionTab plain(*tab);
                plain.state &= ~State_HasFocus;
                painter->save();
                QFont font = painter->font();
                font.setWeight(tab->state & State_Selected ? QFont::Bold : QFont::Normal);
                painter->setFont(font);
                QProxyStyle::drawControl(element, &plain, painter, widget);
                painter->restore();
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameFocusRect && qobject_cast<const QTabBar*>(widget)) return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override {
        QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
        if (type == CT_TabBarTab && widget) {
            if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
                QFont bold = widget->font();
                bold.setWeight(QFont::Bold);
                const int extra = QFontMetrics(bold).size(Qt::TextShowMnemonic, tab->text).width() -
                                  widget->fontMetrics().size(Qt::TextShowMnemonic, tab->text).width();
                if (extra > 0) size.rwidth() += extra;
            }
        }
        return size;
    }
};

QFont captionFont(const QFont& systemFont) {
    QFont font = systemFont;
    if (QFontDatabase::families().contains(QStringLiteral("Verdana"))) font.setFamily("Verdana");
    font.setWeight(QFont::Normal);
    return font;
}

// A tab page. Hiding the page that holds the focus would pass the focus on
// along the window's focus chain, which wraps round to the path box; the tab
// widget then moves it on into the new page. The page keeps it meanwhile, so
// it goes straight from the old page to the new.
class Page final : public QWidget {
protected:
    bool focusNextPrevChild(bool next) override {
        if (!isVisible()) return true;
        return QWidget::focusNextPrevChild(next);
    }
};


}  // namespace

ResultTabs::ResultTabs(QWidget* parent) : QTabWidget(parent) {
    auto* style = new BoldActiveTabStyle;
    style->setParent(this);
    tabBar()->setStyle(style);
    tabBar()->setFont(captionFont(tabBar()->font()));
    tabBar()->setFocusPolicy(Qt::NoFocus);
    setDocumentMode(false);
}

QWidget* ResultTabs::addView(ResultView& view) {
    auto* page = new Page;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view.widget());
    const int index = addTab(page, view.caption());
    tabBar()->setAccessibleTabName(index, view.caption().trimmed().replace(QStringLiteral("&&"), QStringLiteral("&")));
    return page;
}

}  // namespace quarrion
