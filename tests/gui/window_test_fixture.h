#pragma once
// Shared by the main-window tests: a real MainWindow over a scratch home folder,
// with messages recorded instead of shown, and helpers that act while a scan
// is running.

#include "app/command_hooks.h"
#include "app/main_window.h"
#include "window_parts.h"
#include "window_waits.h"
#include "app/gui_main.h"
#include "scan/folder_walker.h"
#include "session/app_session.h"
#include "store/database.h"
#include "store/scan_database.h"
#include "tree/folder_tree.h"
#include "../test_support.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

namespace quarrion::test {

// The scan database file of a window that runs with this program folder.
inline std::string scanDatabasePath(const ProgramFolder& folder) {
    return quarrion::savedSettings(folder).databasePath;
}

// Builds the window with QUARRION_HOME pointing at a fresh folder; the
// template comes from the build folder. The window's messages, dialogs and
// walk options are the fixture's.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { openWindow(); }

    void openWindow() {
        ::setenv("QUARRION_HOME", home.path().c_str(), 1);
        window = std::make_unique<MainWindow>(folder, WindowServices{&messages, &hooks, &walkOptions});
        window->show();
        QApplication::processEvents();
        // The drives and their expand marks follow from the tree's readers.
        EXPECT_TRUE(waitForTree(*folderTree(*window)));
    }

    void closeWindow() {
        window->close();
        window.reset();
        // A new window makes a new file in its place.
        scanDatabase.close();
    }

    // The window's scan database, opened as a file of its own (the window
    // recreates the file as it starts).
    ScanDatabase& database() {
        if (!scanDatabase.isOpen()) scanDatabase.openExisting(scanDatabasePath(folder));
        return scanDatabase;
    }

    std::int64_t detailsCount() { return valueInt(database().db().scalar("SELECT count(*) FROM details")); }

    bool folderMarked(const std::string& folderKey) { return database().folderCompletion(folderKey).has_value(); }

    QTreeWidgetItem* rootNode() { return folderTree(*window)->topLevelItem(0); }

    // Types path into the path box, runs Go and waits for its scan.
    void goAndWait(const std::string& path) {
        typeAndGo(*window, path);
        waitForScan(*window);
    }
    // Brings a result tab to the front and lets it fill.
    void showResultTab(int tab) {
        resultTabs(*window)->setCurrentIndex(tab);
        QApplication::processEvents();
    }

    QString ratePanel() { return test::ratePanel(*window)->text(); }

    // The settings as the window saved them when it closed.
    Settings savedSettings() { return quarrion::savedSettings(folder); }

    // The main menu's item with this key; the test fails without one.
    QAction* menuAction(const char* key) {
        QAction* action = mainMenuItem(*window, key);
        EXPECT_NE(action, nullptr) << "no menu item " << key;
        return action;
    }
    // Chooses the main menu's item with this key, as a click on it does.
    void chooseMenu(const char* key) {
        if (QAction* action = menuAction(key)) action->trigger();
    }
    // Chooses the list menu's choice with this key, as a click on it does;
    // one the menu disabled is enabled first, as if the menu had offered it.
    void chooseListMenu(const char* key) {
        QAction* action = listMenuChoice(*window, key);
        ASSERT_NE(action, nullptr) << "no list menu choice " << key;
        action->setEnabled(true);
        action->trigger();
    }

    TempDir home;
    TempDir files;
    ProgramFolder folder{buildDir(), home.path()};
    MessageRecorder messages;
    CommandHooks hooks;
    WalkOptions walkOptions;
    ScanDatabase scanDatabase;  // closed after the window
    std::unique_ptr<MainWindow> window;
};

// A window's save and open dialogs answered from a queue of paths (an empty
// queue cancels), every request recorded. A fixture hooks them up again after
// it reopens its window.
class AnsweredDialogs {
protected:
    void answerDialogsOf(CommandHooks& hooks) {
        hooks.chooseSaveFile = [this](const SaveFileRequest& request) {
            saveRequests.push_back(request);
            return SaveFileChoice{nextAnswer(), request.filter};
        };
        hooks.chooseOpenFile = [this](const OpenFileRequest& request) {
            openRequests.push_back(request);
            return nextAnswer();
        };
    }
    QString nextAnswer() {
        if (answers.empty()) return QString();
        const QString answer = QString::fromStdString(answers.front());
        answers.pop_front();
        return answer;
    }

    std::deque<std::string> answers;
    std::vector<SaveFileRequest> saveRequests;
    std::vector<OpenFileRequest> openRequests;
};

// Holds the next scan at its first folder until released, so that what the
// window does meanwhile happens while the walk is surely under way.
class ScanGate {
public:
    // On the scan's thread: the first call waits (at most 10 s) for release.
    void holdOnce() {
        std::unique_lock lock(mutex_);
        if (used_) return;
        used_ = true;
        holding_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
        holding_ = false;
    }
    bool holding() {
        std::lock_guard lock(mutex_);
        return holding_;
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool used_ = false, holding_ = false, released_ = false;
};

// Runs action once on the window's thread while the next scan is held at its
// first folder, then lets the scan go on. walkOptions are the window's.
inline void duringNextScan(MainWindow& window, WalkOptions& walkOptions, std::function<void()> action) {
    auto gate = std::make_shared<ScanGate>();
    walkOptions = {};
    walkOptions.hooks.beforeOpen = [gate](const std::string&) { gate->holdOnce(); };
    auto* timer = new QTimer(&window);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, &window, [timer, &window, &walkOptions, action, gate] {
        if (!scanRunning(window) || !gate->holding()) return;
        timer->stop();
        timer->deleteLater();
        walkOptions = {};
        action();
        gate->release();
    });
    timer->start();
}

// A folder with `count` subfolders of one small file each.
inline void makeWideFolder(const std::string& folder, int count) {
    for (int i = 0; i < count; ++i) writeFile(folder + "/sub" + std::to_string(i) + "/f.txt", "x");
}

// The running test program's own path (to start it again as a child).
inline std::string selfPath() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// A child test program started with this variable set to a user id drops
// to that user before the application exists (permissions do not bind
// root). False when it could not.
inline constexpr const char* kUidVariable = "QUARRION_TEST_AS_UID";
inline bool dropPrivilegesIfAsked() {
    const char* uid = std::getenv(kUidVariable);
    if (!uid) return true;
    const auto id = static_cast<uid_t>(std::stoul(uid));
    return setgroups(0, nullptr) == 0 && setgid(id) == 0 && setuid(id) == 0;
}

// Creates the application for a test program and runs its tests; headless
// unless a platform was chosen (test discovery at build time has no display).
inline int runWindowTests(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    prepareApplication(app);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace quarrion::test
