// The window as it opens and as the user arranges it: the tree column and
// its handle, the files list's columns, where the focus goes, the F5 key,
// the title and icon.

#include "window_test_fixture.h"

#include "views/file_folder_list.h"
#include "views/size_chart.h"

#include <QChartView>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTest>

namespace quarrion::test {
namespace {

class Layout : public WindowTest {
protected:
    void go(const std::string& path) {
        typeAndGo(*window, path);
        ASSERT_TRUE(waitForScan(*window));
    }

    // Drags the handle between the tree column and the tabs by dx pixels.
    void dragTreeHandle(int dx) {
        QSplitterHandle* handle = treeAndTabs(*window)->handle(1);
        const QPoint from = handle->rect().center();
        // Positions are the handle's own, and the handle follows the move.
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        QTest::mouseMove(handle, from + QPoint(dx, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, from);
        QApplication::processEvents();
    }

    void clickTab(int tab) {
        QTabBar* bar = resultTabs(*window)->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        QApplication::processEvents();
    }
};

TEST_F(Layout, TheTreeColumnStartsAt300PixelsAndItsDraggedWidthIsKeptForTheNextStart) {
    EXPECT_EQ(treeColumnWidth(*window), 300);
    dragTreeHandle(120);
    EXPECT_EQ(treeColumnWidth(*window), 420);
    dragTreeHandle(-200);
    EXPECT_EQ(treeColumnWidth(*window), 220);
    EXPECT_EQ(folderTree(*window)->width(), 220);
    closeWindow();

    IniFile ini;
    ini.setPath(home / "settings.ini");
    EXPECT_EQ(ini.value("User_Settings", "TreeColumnWidth", ""), "220");
    openWindow();
    EXPECT_EQ(treeColumnWidth(*window), 220);
    // Growing the window widens the tabs, not the tree.
    window->resize(window->width() + 200, window->height());
    QApplication::processEvents();
    EXPECT_EQ(treeColumnWidth(*window), 220);
}

TEST_F(Layout, EveryColumnOfTheFilesListIsReachableAndTheNameTakesTheSpareWidth) {
    writeFile(files / "a/one.txt", "1");
    go(files / "a");
    resultTabs(*window)->setCurrentIndex(ResultTabs::kFilesTab);
    struct Case {
        int width, height;
    };
    for (const Case size : {Case{1100, 720}, Case{800, 500}, Case{1400, 900}}) {
        SCOPED_TRACE(size.width);
        window->resize(size.width, size.height);
        QApplication::processEvents();
        FileFolderList* list = window->findChild<FileFolderList*>();
        QHeaderView* header = list->header();
        const int shown = list->viewport()->width();
        const int reach = shown + list->horizontalScrollBar()->maximum();
        // Before and Change show only while compared with a saved scan.
        ASSERT_EQ(header->count(), 7);
        EXPECT_TRUE(header->isSectionHidden(5));
        EXPECT_TRUE(header->isSectionHidden(6));
        // Size, Owner, Modified and Accessed keep their design widths.
        const int designTwips[] = {3120, 2461, 2699, 3544, 3544};
        int others = 0;
        for (int c = 0; c < 5; ++c) {
            EXPECT_FALSE(header->isSectionHidden(c));
            EXPECT_LE(header->sectionPosition(c) + header->sectionSize(c), reach) << "column " << c;
            if (c == 0) continue;
            EXPECT_EQ(header->sectionSize(c), twipsToPixels(*list, designTwips[c])) << "column " << c;
            others += header->sectionSize(c);
        }
        // The name never narrows below its design width (3120 twips).
        const int nameMinimum = twipsToPixels(*list, designTwips[0]);
        EXPECT_EQ(header->sectionSize(0), std::max(nameMinimum, shown - others));
    }
}

TEST_F(Layout, ChangingTabsLeavesTheFocusWhereTheUserPutItAndNeverInThePathBox) {
    writeFile(files / "a/one.txt", "1");
    go(files / "a");
    window->activateWindow();
    QApplication::processEvents();
    int pathBoxFocused = 0;
    QObject::connect(qApp, &QApplication::focusChanged, window.get(),
                     [&](QWidget*, QWidget* now) { pathBoxFocused += now == pathBox(*window); });

    folderTree(*window)->setFocus();
    for (int tab : {1, 2, 3, 0}) {
        clickTab(tab);
        EXPECT_EQ(QApplication::focusWidget(), folderTree(*window)) << tab;
    }
    // Focus in a view moves along to the view of the tab shown next.
    QChartView* chart = sizeChart(*window)->chartView();
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, chart->viewport()->rect().center());
    ASSERT_EQ(QApplication::focusWidget(), chart);
    clickTab(ResultTabs::kFilesTab);
    EXPECT_EQ(QApplication::focusWidget(), window->findChild<FileFolderList*>());
    clickTab(ResultTabs::kChartTab);
    EXPECT_EQ(QApplication::focusWidget(), chart);
    EXPECT_EQ(pathBoxFocused, 0);
}

TEST_F(Layout, AClickIntoTheHintSelectsAllOfItSoTypingReplacesIt) {
    QLineEdit* box = pathBox(*window);
    ASSERT_EQ(box->text(), "(Type network [UNC] path here)");
    // Once to give the box the focus, once more inside it.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
        QApplication::processEvents();
        EXPECT_EQ(box->selectedText(), box->text()) << click;
    }
    QTest::keyClicks(box, "/usr");
    EXPECT_EQ(box->text(), "/usr");
    // A path of the user's own is left to edit where clicked.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(2, box->height() / 2));
    QApplication::processEvents();
    EXPECT_TRUE(box->selectedText().isEmpty());
}

TEST_F(Layout, F5RefreshesOncePerReleaseHoweverLongItIsHeld) {
    // Without a selected folder each refresh says so: one message per refresh.
    folderTree(*window)->clearSelection();
    folderTree(*window)->setFocus();
    QWidget* target = folderTree(*window);
    // As the desktop delivers keys: a press is offered to the shortcuts first.
    auto send = [&target](QEvent::Type type, bool repeat) {
        if (type == QEvent::KeyPress &&
            qt_sendShortcutOverrideEvent(target, 0, Qt::Key_F5, Qt::NoModifier, QString(), repeat))
            return;
        QKeyEvent key(type, Qt::Key_F5, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(target, &key);
    };
    send(QEvent::KeyPress, false);
    for (int i = 0; i < 5; ++i) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    EXPECT_TRUE(messages.messages.empty()) << "nothing while it is held";
    send(QEvent::KeyRelease, false);
    EXPECT_EQ(messages.messages, std::vector<std::string>{"You must first select a folder."});

    // From anywhere in the window, once.
    messages.messages.clear();
    target = pathBox(*window);
    send(QEvent::KeyPress, false);
    send(QEvent::KeyRelease, false);
    EXPECT_EQ(messages.messages.size(), 1u);
}

TEST_F(Layout, TheTitleIsTheCaptionAloneAndTheWindowHasTheProgramsIcon) {
    EXPECT_EQ(window->windowTitle(), "Quarrion ");
    // The desktop appends a display name to each window's title: there is none.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
    EXPECT_EQ(QGuiApplication::desktopFileName(), "quarrion");
    const QIcon icon = window->windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage picture = icon.pixmap(64, 64).toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_NE(picture.pixelColor(32, 32).alpha(), 0) << "the drawing shows";
}

}  // namespace
}  // namespace quarrion::test
