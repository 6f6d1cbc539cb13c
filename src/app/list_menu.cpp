#include "app/list_menu.h"

#include "app/command_hooks.h"
#include "app/entry_commands.h"
#include "settings/error_log.h"
#include "views/list_copy.h"
#include "views/result_list.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMouseEvent>

#include <optional>
#include <vector>

namespace quarrion {
namespace {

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

// The row the entry commands act on: the list's current row when it is
// selected and stands for a file or folder; null otherwise.
const ListRow* entryRow(const ResultList& list) {
    const QModelIndex current = list.currentIndex();
    if (!current.isValid() || !list.selectionModel()->isRowSelected(current.row(), current.parent())) return nullptr;
    const ListRow& row = list.rows().row(current.row());
    return row.kind == RowKind::File || row.kind == RowKind::Folder ? &row : nullptr;
}

// The row's size in bytes, from its first size column; nothing when it has none.
std::optional<double> sizeOfRow(const ResultList& list, const ListRow& row) {
    const std::vector<ListColumn>& columns = list.rows().columns();
    for (std::size_t c = 0; c < columns.size() && c < row.cells.size(); ++c)
        if (columns[c].kind == ColumnKind::Size) return row.cells[c].number;
    return std::nullopt;
}

}  // namespace

ListMenu::ListMenu(std::function<Target()> frontList, std::function<CommandContext()> context, QWidget* parent)
    : QMenu(parent), frontList_(std::move(frontList)), context_(std::move(context)) {
    setObjectName(QStringLiteral("listMenu"));
    add("x-office-spreadsheet", "&Export Entire List to Excel", "ExportExcel",
        [this](ResultList& list, const std::string& title) {
            const CommandContext context = context_();
            const FileOpener& opener = context.commandHooks.openWorkbook;
            const auto copy = copyListToWorkbook(list, context.progressBar, title, context.messages,
                                                 opener ? opener : openWithSpreadsheetProgram);
            if (copy)
                context.pathPanel->setText(writtenFileText(QStringLiteral("List written to"), copy->path, !copy->opened));
        });
    add("edit-copy", "&Copy Entire List to Clipboard", "ExportText", [this](ResultList& list, const std::string&) {
        const CommandContext context = context_();
        copyListToClipboard(list, context.progressBar, context.messages);
    });
    addSeparator();
    add("folder-open", "Open Containing &Folder", "OpenContainingFolder", [this](ResultList& list, const std::string&) {
        if (const ListRow* row = entryRow(list)) openContainingFolderCommand(context_(), row->key);
    });
    add("user-trash", "Move to &Trash...", "MoveToTrash", [this](ResultList& list, const std::string&) {
        if (const ListRow* row = entryRow(list)) moveToTrashCommand(context_(), row->key, sizeOfRow(list, *row));
    });
}

void ListMenu::add(const char* icon, const char* caption, const char* key,
                   std::function<void(ResultList& list, const std::string& title)> command) {
    QAction* action = addAction(QIcon::fromTheme(QString::fromLatin1(icon)), QString::fromLatin1(caption));
    action->setData(QString::fromLatin1(key));
    action->setObjectName(QString::fromLatin1(key));
    connect(action, &QAction::triggered, this, [this, command = std::move(command)] {
        runLogged(kWindowModule, "cPLvw_Click", [&] {
            const Target target = frontList_();
            if (target.list) command(*target.list, target.title);
        });
    });
}

void ListMenu::attach(ResultList* list) {
    new RightReleaseMenu(list, [this](const QPoint& at) { showAt(at); });
    connect(list, &ResultList::contextMenuRequested, this, &ListMenu::showAt);
}

QAction* ListMenu::choice(const char* key) const {
    for (QAction* action : actions())
        if (action->data().toString() == QLatin1String(key)) return action;
    return nullptr;
}

void ListMenu::showAt(const QPoint& globalPosition) {
    // The entry commands need a file or folder row.
    const Target target = frontList_();
    const bool onEntry = target.list && entryRow(*target.list);
    for (const char* key : {"OpenContainingFolder", "MoveToTrash"}) choice(key)->setEnabled(onEntry);
    popup(globalPosition);
}

}  // namespace quarrion
