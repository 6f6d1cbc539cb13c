#pragma once
// Finding the main window's parts as a user's tools do: its menus through
// the menu bar, its widgets by type and object name among its children.

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <vector>

namespace quarrion::test {

// The main menu's items depth first, as they are met on the menu bar: the
// menus and separators included.
inline std::vector<QAction*> mainMenuItems(QMainWindow& window) {
    std::vector<QAction*> items;
    const auto walk = [&items](const auto& self, const QList<QAction*>& entries) -> void {
        for (QAction* entry : entries) {
            items.push_back(entry);
            if (entry->menu()) self(self, entry->menu()->actions());
        }
    };
    walk(walk, window.menuBar()->actions());
    return items;
}

// The first main-menu item that carries this key as data; null for none.
inline QAction* mainMenuItem(QMainWindow& window, const char* key) {
    for (QAction* item : mainMenuItems(window))
        if (item->data().toString() == QLatin1String(key)) return item;
    return nullptr;
}

// The result lists' context menu; null when the window has none.
inline QMenu* listMenu(QMainWindow& window) { return window.findChild<QMenu*>(QStringLiteral("listMenu")); }

// The list menu's choice with this key; null for none.
inline QAction* listMenuChoice(QMainWindow& window, const char* key) {
    QMenu* menu = listMenu(window);
    if (!menu) return nullptr;
    for (QAction* action : menu->actions())
        if (action->data().toString() == QLatin1String(key)) return action;
    return nullptr;
}

}  // namespace quarrion::test
