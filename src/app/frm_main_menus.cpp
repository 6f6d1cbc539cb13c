// frmMain's list context menu cPLvw: built once, shown when the right button
// is released over a result list, and its choices routed to the list copies.

#include "app/frm_main.h"

#include "settings/error_log.h"
#include "views/file_folder_list.h"
#include "views/list_copy.h"
#include "views/totals_list.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

namespace quarrion {
namespace {

constexpr const char* kModule = "frmMain";

// Shows a list's context menu when the right button is released over its
// rows. The desktop would ask for the menu already when the button goes
// down; that request is dropped here, while the menu key of the keyboard
// still opens the menu through the list's own contextMenuRequested.
class RightReleaseMenu : public QObject {
public:
    RightReleaseMenu(ResultList* list, std::function<void(const QPoint&)> show)
        : QObject(list), show_(std::move(show)) {
        list->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ContextMenu &&
            static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse)
            return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) show_(mouse->globalPosition().toPoint());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(const QPoint&)> show_;
};

}  // namespace

void frmMain::createListMenu() {
    try {
        cPLvw_ = new QMenu(this);
        QAction* excel = cPLvw_->addAction(QIcon::fromTheme(QStringLiteral("x-office-spreadsheet")),
                                           QStringLiteral("&Export Entire List to Excel"));
        excel->setData(QStringLiteral("ExportExcel"));
        QAction* clipboard = cPLvw_->addAction(QIcon::fromTheme(QStringLiteral("edit-copy")),
                                               QStringLiteral("&Copy Entire List to Clipboard"));
        clipboard->setData(QStringLiteral("ExportText"));
        // The choice is routed by its position in the menu (1-based), not by its key.
        connect(cPLvw_, &QMenu::triggered, this,
                [this](QAction* action) { cPLvw_Click(static_cast<int>(cPLvw_->actions().indexOf(action)) + 1); });
        ResultList* lists[] = {lvwF_, lvwT_, lvwU_};
        for (ResultList* list : lists) {
            if (!list) continue;
            new RightReleaseMenu(list, [this](const QPoint& at) { showListMenu(at); });
            connect(list, &ResultList::contextMenuRequested, this, &frmMain::showListMenu);
        }
    } catch (const std::exception& e) {
        logError(e, kModule, "createMenus");
    }
}

void frmMain::showListMenu(const QPoint& globalPosition) {
    if (cPLvw_) cPLvw_->popup(globalPosition);
}

void frmMain::setWorkbookOpener(std::function<bool(const QString& path)> opener) {
    workbookOpener_ = std::move(opener);
}

void frmMain::cPLvw_Click(int itemNumber) {
    try {
        ResultList* list = nullptr;
        std::string title;
        switch (XTab_->currentIndex()) {
            case ResultTabs::kFilesTab:
                list = lvwF_;
                title = "Details - ";
                break;
            case ResultTabs::kTypesTab:
                list = lvwT_;
                title = "File Types - ";
                break;
            case ResultTabs::kOwnersTab:
                list = lvwU_;
                title = "Owners - ";
                break;
            default: return;
        }
        if (!list) return;
        title += selectedFolderKey();
        if (itemNumber == 1) {
            const auto copy = printToExcel(*list, progressBar(), title,
                                           workbookOpener_ ? workbookOpener_ : openWithSpreadsheetProgram);
            if (copy) {
                QString text = QStringLiteral("List written to ") + copy->path;
                if (!copy->opened) text += QStringLiteral(" (no program opened it)");
                pathPanel()->setText(text);
            }
        } else if (itemNumber == 2) {
            copyClipboardLvw(*list, progressBar());
        }
    } catch (const std::exception& e) {
        logError(e, kModule, "cPLvw_Click");
    }
}

}  // namespace quarrion
