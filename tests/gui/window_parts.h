#pragma once
// Finding the main window's parts as a user's tools do: its menus through
// the menu bar, its widgets by type and object name among its children, and
// acting on them as a user does (typing, clicking, choosing a menu item).

#include "app/result_tabs.h"
#include "tree/folder_tree.h"
#include "views/history_view.h"
#include "views/map_view.h"
#include "views/size_chart.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>

#include <string>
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

inline FolderTree* folderTree(QMainWindow& window) {
    return window.findChild<FolderTree*>(QStringLiteral("folderTree"));
}
inline QLineEdit* pathBox(QMainWindow& window) { return window.findChild<QLineEdit*>(QStringLiteral("pathBox")); }
inline QPushButton* goButton(QMainWindow& window) {
    return window.findChild<QPushButton*>(QStringLiteral("goButton"));
}
inline ResultTabs* resultTabs(QMainWindow& window) { return window.findChild<ResultTabs*>(); }
// Holds the tree column (path box, Go, tree) and the tabs side by side.
inline QSplitter* treeAndTabs(QMainWindow& window) {
    return window.findChild<QSplitter*>(QStringLiteral("treeAndTabs"));
}
// The tree column's width in pixels now.
inline int treeColumnWidth(QMainWindow& window) { return treeAndTabs(window)->sizes().value(0); }

// The views; null when the window has none (its start-up failed).
inline SizeChart* sizeChart(QMainWindow& window) { return window.findChild<SizeChart*>(); }
inline MapView* mapView(QMainWindow& window) { return window.findChild<MapView*>(); }
inline HistoryView* historyView(QMainWindow& window) { return window.findChild<HistoryView*>(); }

// The status bar's panels and the progress bar over the rate panel.
inline QLabel* busyPanel(QMainWindow& window) { return window.findChild<QLabel*>(QStringLiteral("busyPanel")); }
inline QLabel* ratePanel(QMainWindow& window) { return window.findChild<QLabel*>(QStringLiteral("ratePanel")); }
inline QLabel* pathPanel(QMainWindow& window) { return window.findChild<QLabel*>(QStringLiteral("pathPanel")); }
inline QLabel* sizePanel(QMainWindow& window) { return window.findChild<QLabel*>(QStringLiteral("sizePanel")); }
inline QProgressBar* progressBar(QMainWindow& window) {
    return window.findChild<QProgressBar*>(QStringLiteral("progressBar"));
}
// The busy panel plays its animation.
inline bool busyAnimationPlaying(QMainWindow& window) {
    const QMovie* movie = busyPanel(window)->movie();
    return movie && movie->state() == QMovie::Running;
}

// A scan runs: "&Cancel Scan " is enabled exactly then.
inline bool scanRunning(QMainWindow& window) {
    const QAction* cancel = mainMenuItem(window, "CancelScan");
    return cancel && cancel->isEnabled();
}

// The key of the tree's selected node, or empty text when none is selected.
inline std::string selectedFolderKey(QMainWindow& window) {
    const QList<QTreeWidgetItem*> selected = folderTree(window)->selectedItems();
    return selected.isEmpty() ? std::string() : nodeKey(selected.front());
}

// A click on a node of the folder tree, as the tree reports it.
inline void clickFolderNode(QMainWindow& window, QTreeWidgetItem* node) {
    emit folderTree(window)->itemClicked(node, 0);
}

// Types path into the path box and presses Go.
inline void typeAndGo(QMainWindow& window, const QString& path) {
    pathBox(window)->setText(path);
    goButton(window)->click();
}
inline void typeAndGo(QMainWindow& window, const std::string& path) { typeAndGo(window, QString::fromStdString(path)); }

// The views' refresh timer (every 3 s while the window runs) and one tick of it now.
inline QTimer* viewRefreshTimer(QMainWindow& window) { return window.findChild<QTimer*>(QStringLiteral("viewRefreshTimer")); }
inline void tickViewRefreshTimer(QMainWindow& window) { QMetaObject::invokeMethod(viewRefreshTimer(window), "timeout"); }

}  // namespace quarrion::test
