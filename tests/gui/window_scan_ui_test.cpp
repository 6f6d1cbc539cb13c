// The window's status panels during a scan.
#include "app/window_scan_ui.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace quarrion {
namespace {

// Drives WindowScanUi on two bare labels, with no window and no scan. While the busy pointer is
// on, the first path shows at once and later ones wait, so /a/b/ is overtaken by /a/c/; once it is
// off, text shows directly.
TEST(ScanStatusPanels, DuringAScanThePathPanelShowsTheLatestPathWithoutPaintingEveryOne) {
    QLabel path, rate;
    WindowScanUi ui(&path, &rate);
    ui.setBusyPointer(true);
    ui.setPathPanel("/a/");
    EXPECT_EQ(path.text(), "/a/");
    ui.setPathPanel("/a/b/");
    ui.setPathPanel("/a/c/");
    EXPECT_EQ(path.text(), "/a/") << "a path following at once waits for the next repaint";
    EXPECT_TRUE(QTest::qWaitFor([&] { return path.text() == "/a/c/"; }, 1000));
    ui.setBusyPointer(false);
    ui.setPathPanel("Finished in 8 seconds.");
    EXPECT_EQ(path.text(), "Finished in 8 seconds.") << "outside a scan text shows at once";
}

}  // namespace
}  // namespace quarrion
