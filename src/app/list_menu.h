#pragma once
// The context menu of the result lists, shown at the pointer when the right
// button is released over a list's rows (or at the keyboard's menu key):
// "&Export Entire List to Excel" (key "ExportExcel"), "&Copy Entire List to
// Clipboard" ("ExportText"), a separator, "Open Containing &Folder"
// ("OpenContainingFolder") and "Move to &Trash..." ("MoveToTrash"); each
// choice carries its key as data and as its object name. The last two are
// enabled when the menu opens over a selected file or folder row. Each
// choice acts on the front tab's list: a copy to a workbook (its path shown
// in the path panel) or to the clipboard, titled by the list; the entry
// commands act on the list's selected file or folder row (entry_commands.h)
// and do nothing without one. On a tab without a list no choice does
// anything. Failures are logged ("cPLvw_Click").

#include "app/command_context.h"

#include <QMenu>

#include <functional>
#include <string>

namespace quarrion {

class ResultList;

class ListMenu : public QMenu {
public:
    // The list the choices act on and the title of what is copied from it
    // ("Details - " followed by the selected folder's key).
    struct Target {
        ResultList* list = nullptr;  // null: the choices do nothing
        std::string title;
    };
    // frontList gives the front tab's list as it is when a choice runs;
    // context what the commands reach of the window. The menu's object name
    // is "listMenu".
    ListMenu(std::function<Target()> frontList, std::function<CommandContext()> context, QWidget* parent);

    // Opens the menu over list: when the right button is released over its
    // rows, and at the keyboard's menu key.
    void attach(ResultList* list);
    // Shows the menu at a point of the screen, the entry commands enabled
    // when the front list's selected row is a file or folder.
    void showAt(const QPoint& globalPosition);

private:
    // The choice with this key; null for none.
    QAction* choice(const char* key) const;
    void add(const char* icon, const char* caption, const char* key,
             std::function<void(ResultList& list, const std::string& title)> command);

    std::function<Target()> frontList_;
    std::function<CommandContext()> context_;
};

}  // namespace quarrion
