#pragma once
// Shared by the main-window tests: a real frmMain over a scratch home folder,
// with messages recorded instead of shown, and helpers that act while a scan
// is running.

#include "app/frm_main.h"
#include "app/gui_main.h"
#include "scan/search.h"
#include "store/database.h"
#include "../test_support.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace quarrion::test {

// Builds the window with QUARRION_HOME pointing at a fresh folder; the
// template comes from the build folder.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { openWindow(); }

    void openWindow() {
        ::setenv("QUARRION_HOME", home.path().c_str(), 1);
        ProgramFolder folder;
        folder.resourceDir = buildDir();
        folder.homeDir = home.path();
        window = std::make_unique<frmMain>(folder, false);
        window->show();
        QApplication::processEvents();
    }

    void closeWindow() {
        window->close();
        window.reset();
    }

    std::int64_t detailsCount() {
        return valueInt(window->database().db().scalar("SELECT count(*) FROM details"));
    }

    bool folderMarked(const std::string& folderKey) {
        return window->database().folderCompletion(folderKey).has_value();
    }

    QTreeWidgetItem* rootNode() { return window->tree()->topLevelItem(0); }

    QString ratePanel() { return window->ratePanel()->text(); }

    TempDir home;
    TempDir files;
    MessageRecorder messages;
    std::unique_ptr<frmMain> window;
};

// Runs action once, at the first moment the window lets events run while a
// scan is in progress (the walker does so at every folder entry).
inline void duringNextScan(frmMain& window, std::function<void()> action) {
    auto* timer = new QTimer(&window);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, &window, [timer, &window, action] {
        if (!window.search().processing) return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

// A folder with `count` subfolders of one small file each.
inline void makeWideFolder(const std::string& folder, int count) {
    for (int i = 0; i < count; ++i) writeFile(folder + "/sub" + std::to_string(i) + "/f.txt", "x");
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
