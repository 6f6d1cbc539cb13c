#pragma once
// Waiting in the tests for what the main window does later: its scan (with
// the scans of folders chosen meanwhile) runs on a thread of its own, and
// the tree lists child folders on a thread of its own.

#include "tree/folder_tree.h"
#include "window_parts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>
#include <functional>
#include <string>

namespace quarrion {

// Lets the window's events run until done() holds, for at most timeoutMs;
// false when it still does not.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    return true;
}

// Until the tree has handled every listing asked for.
inline bool waitForTree(FolderTree& tree, int timeoutMs = 10000) {
    return waitUntil([&] { return !tree.loading(); }, timeoutMs);
}

// Until no scan runs and the tree has handled every listing asked for.
inline bool waitForScan(QMainWindow& window, int timeoutMs = 60000) {
    return waitUntil([&] { return !test::scanRunning(window) && !test::folderTree(window)->loading(); }, timeoutMs);
}

// Runs action (a click, a Go) and lets the window's events run until the
// tree's readers have answered about folderKey: the click goes on with that
// answer (its scan starts, or the running scan takes it as the next one).
// False when no answer came within timeoutMs.
inline bool runUntilFolderChecked(QMainWindow& window, const std::string& folderKey,
                                  const std::function<void()>& action, int timeoutMs = 10000) {
    QSignalSpy checked(test::folderTree(window), &FolderTree::folderAccessChecked);
    action();
    return waitUntil(
        [&] {
            return std::any_of(checked.begin(), checked.end(), [&](const QList<QVariant>& answer) {
                return answer.at(0).toByteArray().toStdString() == folderKey;
            });
        },
        timeoutMs);
}

}  // namespace quarrion
