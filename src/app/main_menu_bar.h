#pragma once
// The main menu on a window's menu bar (&File, &View, &Help), built from one
// table in which every entry carries its own command. It knows nothing of
// the window that shows it: the commands reach what they act on through the
// MainMenuCommands the window hands over.

#include "app/command_context.h"

#include <QObject>

#include <functional>
#include <vector>

class QAction;
class QMenuBar;

namespace quarrion {

class UserMessages;

// What the main menu's commands call. Every member is set by the window
// that owns the menu.
struct MainMenuCommands {
    // What the File menu's commands reach of the window, as it is when one runs.
    std::function<CommandContext()> context;
    std::function<void()> exit;
    std::function<void()> refresh;
    std::function<void()> cancelScan;
    // The chart mode: bars (false) or pie (true), then a rebuild.
    std::function<void(bool pie)> showChart;
    std::function<void()> toggleOwners;
    std::function<void()> toggleDiskUsage;
    std::function<void()> toggleOneFileSystem;
    std::function<void()> editExcludePatterns;
    std::function<void()> showHelpContents;
    std::function<void()> showAbout;
};

class MainMenuBar : public QObject {
    Q_OBJECT
public:
    // Fills bar with the main menu (what it held before goes). Each item
    // carries its key as data and as its object name (two separators share
    // "Spacer1"; a menu on the bar has none); every check mark starts off
    // but "&Bar Chart"'s, and "&Cancel Scan " starts disabled. The object is
    // a child of bar.
    MainMenuBar(QMenuBar* bar, MainMenuCommands commands, UserMessages& messages);

    // The first item with this key; null for none.
    QAction* action(const char* key) const;
    // What a chosen item does: runs the command its entry carries; an item
    // without one (a menu, a separator) shows "Unassigned item click
    // [cp_Click(N)] key" and then "N Clicked.", N counting the items in order
    // of addition from 1. Failures are logged ("cp_Click"). Only the items
    // with a command are connected to it: a menu's own entry, triggered (a
    // screen reader's press), does nothing.
    void dispatch(QAction* item);
    // Checks the chosen mode's item, unchecks the other's and enables
    // "&Entire Chart..." for bars only.
    void showChartMode(bool pie);
    // "&Cancel Scan " is enabled exactly while a scan runs.
    void setScanRunning(bool running);
    // Sets the check mark of the item with this key.
    void setChecked(const char* key, bool checked);

    // One entry's command.
    using Command = void (*)(MainMenuBar& menu, const MainMenuCommands& commands);

private:
    MainMenuCommands commands_;
    UserMessages& messages_;
    std::vector<QAction*> items_;     // in order of addition
    std::vector<Command> itemCommands_;  // each item's, null for a menu or separator
};

}  // namespace quarrion
