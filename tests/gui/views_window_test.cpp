// The result views in the real main window: a temp tree scanned through the
// window, then each tab's figures, the live refresh during a scan, the tab
// switch, and the chart and list clicks that drill down.

#include "display/display_formats.h"
#include "views/file_folder_list.h"
#include "views/result_view.h"
#include "views/size_chart.h"
#include "views/totals_list.h"

#include "tree/folder_tree.h"
#include "list_rows.h"
#include "window_test_fixture.h"

#include <QBarSet>
#include <QHorizontalBarSeries>
#include <QHeaderView>
#include <QTabBar>
#include <QChart>
#include <QChartView>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPieSeries>
#include <QPieSlice>
#include <QtMath>
#include <QDir>
#include <QPixmap>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <atomic>
#include <map>
#include <ostream>

namespace quarrion::test {
namespace {

// Fixture that writes the tree but scans nothing: a test calls go itself, after it has chosen a
// tab or set up a held scan. Some helpers call widgets directly, others send mouse events through
// the window, for tests in which the order of press, release and rebuild matters.
class ViewsWindow : public WindowTest {
protected:
    void SetUp() override {
        // Expected texts such as "1,010 bytes" and "392.6 Kb" need the comma and the point of this
        // format.
        setCurrentNumberFormat(numberFormatOfLocale("C"));
        WindowTest::SetUp();
        root = files.path() + "data/";
        // The names cover the cases of grouping by type: the same extension in upper and lower
        // case, a name without one (README) and a name that ends in a dot. big/ comes to 402,048
        // bytes, small/ to 1,010 and the root's own files to 5,007.
        writeFile(root + "big/movie.MP4", std::string(300000, 'm'));
        writeFile(root + "big/clip.mp4", std::string(100000, 'm'));
        writeFile(root + "big/deeper/photo.JPG", std::string(2048, 'p'));
        writeFile(root + "small/note.txt", std::string(1000, 't'));
        writeFile(root + "small/README", std::string(10, 'r'));
        writeFile(root + "own.jpg", std::string(5000, 'j'));
        writeFile(root + "trailing.", std::string(7, 'd'));
        makeDir(root + "empty");
    }

    void go(const std::string& path) {
        typeAndGo(*window, path);
        waitForScan(*window);
    }
    void showTab(int tab) {
        resultTabs(*window)->setCurrentIndex(tab);
        // Runs the events the switch has posted, so that a test can read the view right after the
        // call.
        QApplication::processEvents();
    }
    // Keys the rows by their first column and keeps the next two, so in a totals list at(0) is the
    // size and at(1) the file count. Tests can then look up a group without knowing the order of
    // the rows.
    static std::map<QString, QStringList> rowsByName(const ResultList& list) {
        std::map<QString, QStringList> out;
        for (std::int64_t r = 0; r < list.rowTotal(); ++r)
            out[list.text(r, 0)] = QStringList{list.text(r, 1), list.text(r, 2)};
        return out;
    }
    // Saves a picture of the window when QUARRION_VIEWS_SHOTS names a folder.
    void shoot(const char* name) {
        const char* folder = std::getenv("QUARRION_VIEWS_SHOTS");
        // Without the variable the call leaves the window alone, so an ordinary run is neither
        // resized nor held up by the wait for the icons.
        if (folder == nullptr) return;
        window->resize(1100, 720);
        QTest::qWait(300);  // the row icons arrive every 100 ms
        window->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromLatin1(name) + ".png"));
    }

    // A point of a widget in its window, where real mouse events are sent:
    // through the window system, so the application knows which button is held.
    QPoint inWindow(QWidget* widget, QPoint at) { return widget->mapTo(window.get(), at); }
    // Press and release are separate so that a test can look at the chart in between: the tab bar
    // switches on the press, and what is drawn then must already be right.
    void pressTab(int tab) {
        QTabBar* bar = resultTabs(*window)->tabBar();
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, inWindow(bar, bar->tabRect(tab).center()));
    }
    void releaseTab(int tab) {
        QTabBar* bar = resultTabs(*window)->tabBar();
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, inWindow(bar, bar->tabRect(tab).center()));
    }
    // The next scan reads every folder itself, commits at every folder and
    // stops when it opens its n-th folder until the gate is released.
    std::shared_ptr<test::ScanGate> holdScanAtFolder(int n) {
        auto gate = std::make_shared<test::ScanGate>();
        WalkOptions options;
        options.readers = 0;
        options.commitIntervalMs = 0;
        // The counter sits behind a shared pointer because a stored hook can be copied, and the
        // copies must go on counting together. Comparing with == makes the hold happen at the n-th
        // opening and at no later one.
        options.hooks.beforeOpen = [gate, n, opened = std::make_shared<std::atomic<int>>(0)](const std::string&) {
            if (++*opened == n) gate->holdOnce();
        };
        walkOptions = options;
        return gate;
    }
    void doubleClickRow(ResultList& list, std::int64_t row) {
        // visualRect answers in coordinates of the viewport, so the point is mapped from the
        // viewport and not from the list, whose header would shift it.
        const QRect cell = list.visualRect(list.model()->index(static_cast<int>(row), 0));
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, inWindow(list.viewport(), cell.center()));
    }

    std::string root;
};

// The bar values the chart draws now: its own points' in its pager window
// (empty slots 0), and none beyond the end of the value axis.
void expectBarsOfItsOwnPoints(SizeChart& chart) {
    // value(0) gives null when the chart has no series, and the cast gives null for a pie, so both
    // end at the assertion.
    auto* series = qobject_cast<QHorizontalBarSeries*>(chart.chart()->series().value(0));
    ASSERT_NE(series, nullptr);
    QBarSet* set = series->barSets().at(0);
    std::vector<double> drawn, expected;
    for (int i = 0; i < set->count(); ++i) drawn.push_back(set->at(i));
    const auto count = static_cast<std::int64_t>(chart.points().size());
    // A chart without points must draw no bars, so the expected list stays empty. Otherwise the
    // axis window can reach past the points: with one point and a window from 0 to 2, the expected
    // values are its size, 0 and 0.
    if (count > 0)
        for (std::int64_t p = chart.axisWindow().minimum; p <= chart.axisWindow().maximum; ++p)
            expected.push_back(p >= 0 && p < count ? chart.points()[static_cast<std::size_t>(p)].megabytes : 0.0);
    EXPECT_EQ(drawn, expected) << chart.folderKey();
    const QList<QAbstractAxis*> axes = chart.chart()->axes(Qt::Horizontal);
    ASSERT_FALSE(axes.isEmpty());
    // The axes come as the abstract type, which has no getter for the upper end; the property
    // reads it from the value axis behind it.
    const double end = axes.front()->property("max").toDouble();
    for (double value : drawn) EXPECT_LE(value, end);
}

// Points are held smallest first, here 0, 1,010, 5,007 and 402,048 bytes, and the bars are drawn
// upwards, which puts the largest on top. The root's own two files, 5,000 + 7 bytes, share the one
// point "|Files|".
TEST_F(ViewsWindow, TheChartShowsTheFoldersSubfoldersAndOwnFilesLargestOnTop) {
    go(root);
    SizeChart* chart = sizeChart(*window);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->folderKey(), root);
    std::vector<std::string> labels;
    for (const ChartPoint& p : chart->points()) labels.push_back(p.label);
    // empty/ has size 0: the smallest; then the root's own files, small/, big/.
    EXPECT_EQ(labels, (std::vector<std::string>{"empty", "small", "|Files|", "big"}));
    EXPECT_DOUBLE_EQ(chart->points()[2].megabytes, 5007 / 1048576.0);
    EXPECT_DOUBLE_EQ(chart->points()[3].megabytes, 402048 / 1048576.0);
    chart->showTip(3);
    // The counts in the tip are read in the background, so tipText is compared only after the read
    // has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !chart->readingTip(); }, 5000));
    // The figure is not the 392.6 Kb of the Files tab for the same folder: 402,048 / 1,024 is
    // 392.6, while 392.2 is what 0.383 MB gives (0.383 * 1,024 = 392.19).
    EXPECT_EQ(chart->tipText(3), "392.2Kb, 2 files, 1 folder");
    shoot("chart");
    chooseMenu("ViewPieChart");
    EXPECT_EQ(chart->points().size(), 4u);
    shoot("chart_pie");
}

TEST_F(ViewsWindow, EachTabHoldsOneResultViewUnderItsOwnCaption) {
    QTabWidget& tabs = *resultTabs(*window);
    ASSERT_GT(tabs.count(), 0);
    for (int i = 0; i < tabs.count(); ++i) {
        SCOPED_TRACE(tabs.tabText(i).toStdString());
        // Only direct children are asked for, as a view has inner widgets of its own that would be
        // counted too.
        const QList<QWidget*> shown = tabs.widget(i)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(shown.size(), 1);
        // The cast goes sideways from the widget to the ResultView interface of the same object;
        // the check of widget() below closes the circle.
        auto* view = dynamic_cast<ResultView*>(shown.front());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->widget(), shown.front());
        EXPECT_EQ(view->caption(), tabs.tabText(i));
    }
}

TEST_F(ViewsWindow, AViewThatCannotBeReadIsToldOnceUnderItsOwnName) {
    go(root);
    const struct {
        int tab;
        const char* procedure;
    } cases[] = {{ResultTabs::kChartTab, "updateGraph"},
                 {ResultTabs::kFilesTab, "updateFileFolderListview"},
                 {ResultTabs::kTypesTab, "updateFileTypeListview"},
                 {ResultTabs::kOwnersTab, "updateUserListview"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.procedure);
        // Another tab is brought to the front first, so that showTab(c.tab) further down is a real
        // switch and makes the view read.
        showTab(c.tab == ResultTabs::kChartTab ? ResultTabs::kFilesTab : ResultTabs::kChartTab);
        // Each view reads afresh once the size it shows has changed.
        chooseMenu("ShowDiskUsage");
        // Toggling twice leaves the setting as it was while the views still count as out of date;
        // without it an unchanged view would have no reason to read and could not fail.
        chooseMenu("ShowDiskUsage");
        // Renaming the table makes the read fail. Messages are cleared after it, and the name is
        // restored straight after the switch, so the single box comes from that switch, and the
        // next pass starts with a working database.
        database().db().execute("ALTER TABLE details RENAME TO gone");
        messages.messages.clear();
        showTab(c.tab);
        database().db().execute("ALTER TABLE gone RENAME TO details");
        ASSERT_EQ(messages.messages.size(), 1u) << "one box for the failed view";
        // The box names the procedure in brackets, for the chart "[frmMain.updateGraph]".
        EXPECT_NE(messages.messages[0].find(std::string("[frmMain.") + c.procedure + "]"), std::string::npos)
            << messages.messages[0];
    }
}

TEST_F(ViewsWindow, TheFilesTabListsTheFolderSortedBySavedColumnWithTheFirstRowSelected) {
    go(root);
    showTab(ResultTabs::kFilesTab);
    FileFolderList* list = window->findChild<FileFolderList*>();
    // Saved sort: Size, descending.
    EXPECT_EQ(column(*list, 0), (QStringList{"big", "own.jpg", "small", "trailing.", "empty"}));
    EXPECT_EQ(column(*list, 1), (QStringList{"392.6 Kb", "4.9 Kb", "1,010 bytes", "7 bytes", "0 bytes"}));
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_FALSE(list->text(0, 3).isEmpty());
    EXPECT_FALSE(list->text(1, 2).isEmpty());  // owner lookup is on
    shoot("files");

    list->clickHeader(0);
    EXPECT_EQ(list->header()->sortIndicatorSection(), 0);
    // Row 3 is made current so that the last check can tell a fresh selection of row 0 from one
    // that was simply left there.
    list->setCurrentIndex(list->model()->index(3, 0));
    showTab(ResultTabs::kChartTab);
    showTab(ResultTabs::kFilesTab);  // the switch rebuilds, re-sorts and selects the first row again
    EXPECT_EQ(column(*list, 0), (QStringList{"big", "empty", "own.jpg", "small", "trailing."}));
    EXPECT_EQ(list->currentIndex().row(), 0);
}

TEST_F(ViewsWindow, TheTypeAndOwnerTabsTotalEveryFileBelowTheFolder) {
    go(root);
    showTab(ResultTabs::kTypesTab);
    const auto types = rowsByName(*window->findChild<FileTypeList*>());
    // Seven files fall into five groups: mp4, jpg, txt, files without a dot, and the empty
    // extension of "trailing.". Case is ignored, so photo.JPG and own.jpg add up to 7,048 bytes,
    // or 6.9 Kb.
    EXPECT_EQ(types.size(), 5u);
    EXPECT_EQ(types.at("mp4"), (QStringList{"390.6 Kb", "2"}));
    EXPECT_EQ(types.at("jpg"), (QStringList{"6.9 Kb", "2"}));
    EXPECT_EQ(types.at("txt"), (QStringList{"1,000 bytes", "1"}));
    EXPECT_EQ(types.at("(no extension)"), (QStringList{"10 bytes", "1"}));
    EXPECT_EQ(types.at(""), (QStringList{"7 bytes", "1"}));
    // Saved sort: File Count, descending.
    EXPECT_EQ(window->findChild<FileTypeList*>()->text(0, 2), "2");
    shoot("types");

    showTab(ResultTabs::kOwnersTab);
    const UserList& owners = *window->findChild<UserList*>();
    // One user wrote the whole tree, so a single row has to carry the bytes and the count of all
    // seven files.
    ASSERT_EQ(owners.rowTotal(), 1);
    EXPECT_EQ(owners.text(0, 1), formatSize(300000 + 100000 + 2048 + 1000 + 10 + 5000 + 7).c_str());
    EXPECT_EQ(owners.text(0, 2), "7");
    EXPECT_TRUE(owners.text(0, 0).contains('\\'));
    shoot("owners");

    // Drilling into small/ narrows the totals to it.
    QTreeWidgetItem* node = findNode(folderTree(*window), root + "small/");
    ASSERT_NE(node, nullptr);
    folderTree(*window)->setCurrentItem(node);
    clickFolderNode(*window, node);
    waitForScan(*window);
    showTab(ResultTabs::kTypesTab);
    // Two groups are left, txt from note.txt and "(no extension)" from README.
    EXPECT_EQ(column(*window->findChild<FileTypeList*>(), 0).size(), 2);
}

// The centre of the widest bar drawn, in scene coordinates (null when none).
QPointF widestBarCentre(SizeChart& chart) {
    QApplication::processEvents();
    QGraphicsRectItem* widest = nullptr;
    for (QGraphicsItem* item : chart.chartView()->scene()->items()) {
        auto* bar = dynamic_cast<QGraphicsRectItem*>(item);
        // Other rectangles in the scene are not bars; an item counts only if it takes both hover
        // events and the left button.
        if (!bar || !bar->acceptHoverEvents() || !(bar->acceptedMouseButtons() & Qt::LeftButton)) continue;
        if (!widest || bar->sceneBoundingRect().width() > widest->sceneBoundingRect().width()) widest = bar;
    }
    EXPECT_NE(widest, nullptr);
    return widest ? widest->sceneBoundingRect().center() : QPointF();
}

// A point inside the largest pie slice, in scene coordinates: halfway along
// its middle radius.
QPointF insideLargestSlice(SizeChart& chart) {
    QApplication::processEvents();
    auto* pie = qobject_cast<QPieSeries*>(chart.chart()->series().value(0));
    EXPECT_NE(pie, nullptr);
    if (!pie) return {};
    QPieSlice* largest = nullptr;
    for (QPieSlice* slice : pie->slices())
        if (!largest || slice->percentage() > largest->percentage()) largest = slice;
    EXPECT_NE(largest, nullptr);
    if (!largest) return {};
    const QRectF plot = chart.chart()->plotArea();
    // pieSize is the pie's diameter as a part of the shorter side of the plot. With a plot of 400
    // by 300 and a pieSize of 0.7 the radius is 105, and the point returned lies 52.5 from the
    // centre.
    const qreal radius = std::min(plot.width(), plot.height()) * pie->pieSize() / 2;
    // Slice angles are degrees clockwise from twelve o'clock, and y grows downwards in the chart,
    // hence (sin, -cos) below. A slice from 0 over 180 degrees has its middle at 90, which gives
    // (1, 0), straight to the right.
    const qreal angle = qDegreesToRadians(largest->startAngle() + largest->angleSpan() / 2);
    return chart.chart()->mapToScene(plot.center() + QPointF(std::sin(angle), -std::cos(angle)) * radius / 2);
}

// Runs the same steps for the bars and for the pie, with moves sent through the window system so
// that the application's own tip handling takes part. The tip must outlast that handling while the
// pointer rests and go away when the pointer leaves.
TEST_F(ViewsWindow, ATipStaysWhileTheMouseRestsOnABarOrASlice) {
    go(root);
    SizeChart* chart = sizeChart(*window);
    QChartView* view = chart->chartView();
    for (bool pie : {false, true}) {
        SCOPED_TRACE(pie ? "slice" : "bar");
        chooseMenu(pie ? "ViewPieChart" : "ViewBarChart");
        const QPointF target = pie ? insideLargestSlice(*chart) : widestBarCentre(*chart);
        const QPoint at = inWindow(view->viewport(), view->mapFromScene(target));
        // The pointer arrives in two moves one pixel apart, so the last event is a real change of
        // position next to the target.
        QTest::mouseMove(window->windowHandle(), at - QPoint(0, 1));
        QTest::mouseMove(window->windowHandle(), at);
        // Resting well past the moment the application asks for a tip of its own.
        QTest::qWait(1500);
        EXPECT_TRUE(QToolTip::isVisible());
        // Both helpers aim at the largest entry, and the largest is the last point.
        EXPECT_EQ(QToolTip::text(), chart->tipText(static_cast<std::int64_t>(chart->points().size()) - 1));
        // Off the chart the tip goes.
        QTest::mouseMove(window->windowHandle(), inWindow(folderTree(*window), folderTree(*window)->rect().center()));
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    }
}

TEST_F(ViewsWindow, AMouseClickOnABarSelectsThatFolderAfterTheBarHasHandledIt) {
    go(root);
    SizeChart* chart = sizeChart(*window);
    QChartView* view = chart->chartView();
    // Only the position is kept, not the bar item, because the item is gone once the click has
    // been carried out.
    const QPoint at = view->mapFromScene(widestBarCentre(*chart));
    // The click selects and scans big/, which rebuilds the chart and so
    // deletes the bar items, the clicked one among them.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    // The folder changes after the release has been handled, not inside it, so the test waits
    // instead of checking at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return selectedFolderKey(*window) == root + "big/"; }, 2000));
    EXPECT_EQ(chart->folderKey(), root + "big/");
}

// The second click falls on the same spot as the first, now over the next folder's bar. Within the
// double-click interval it belongs to the first click and opens nothing; beyond it, it is a click
// of its own and opens the next folder.
TEST_F(ViewsWindow, ADoubleClickOnABarOpensOneFolderAndTwoClicksApartOpenTwo) {
    // Each folder holds one subfolder and nothing else: the next chart's
    // one bar lies where the last one was.
    writeFile(files / "chain/a/b/c/d/file.bin", std::string(4096, 'x'));
    QStyleHints* hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    const struct {
        int doubleClickMs;
        int pauseMs;  // between the clicks, after the first one's folder has opened
        const char* opened;
    } cases[] = {{60000, 0, "chain/a/"}, {1, 20, "chain/a/b/"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opened);
        hints->setMouseDoubleClickInterval(c.doubleClickMs);
        go(files / "chain");
        SizeChart* chart = sizeChart(*window);
        QChartView* view = chart->chartView();
        const QPoint at = inWindow(view->viewport(), view->mapFromScene(widestBarCentre(*chart)));
        // Sent through the window system, since Qt decides there, by the interval, whether two
        // clicks make a double-click.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return selectedFolderKey(*window) == files / "chain/a/"; }, 2000));
        waitForScan(*window);
        QTest::qWait(c.pauseMs);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
        // A click opens its folder only after it has been handled, so events run for a moment
        // before the wait for the scan. In the first case this also gives a wrongly opened folder
        // time to show.
        QTest::qWait(50);
        waitForScan(*window);
        EXPECT_EQ(selectedFolderKey(*window), files / c.opened);
    }
    // The interval applies to the whole application, so the old value is put back for the tests
    // that run after this one.
    hints->setMouseDoubleClickInterval(interval);
}

TEST_F(ViewsWindow, AMouseClickOnAPieSliceSelectsThatFolderAfterTheSliceHasHandledIt) {
    go(root);
    chooseMenu("ViewPieChart");
    SizeChart* chart = sizeChart(*window);
    QChartView* view = chart->chartView();
    // big/ has 402,048 of 408,065 bytes, about 98.5 % of the pie, so its slice is by far the
    // largest and the point found lies well inside it.
    const QPoint at = view->mapFromScene(insideLargestSlice(*chart));
    // The click selects and scans big/, which rebuilds the pie and so deletes
    // its slices, the clicked one among them.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(QTest::qWaitFor([&] { return selectedFolderKey(*window) == root + "big/"; }, 2000));
    EXPECT_EQ(chart->folderKey(), root + "big/");
}

// Drills down twice by different ways: through the last point of the chart into big/, then through
// a row of the files list into big/deeper/. clickPoint and openCurrentRow are called directly, so
// the selection is checked without waiting for events.
TEST_F(ViewsWindow, ClickingABarOrAFolderRowSelectsAndShowsThatFolder) {
    go(root);
    SizeChart* chart = sizeChart(*window);
    chart->clickPoint(static_cast<std::int64_t>(chart->points().size()) - 1);  // big/
    EXPECT_EQ(selectedFolderKey(*window), root + "big/");
    EXPECT_EQ(chart->folderKey(), root + "big/");
    EXPECT_EQ(chart->points().size(), 2u);  // deeper/ and its own files

    showTab(ResultTabs::kFilesTab);
    FileFolderList* list = window->findChild<FileFolderList*>();
    // Rows are found by folder key, with the final slash, so the test does not depend on the sort
    // order.
    const std::int64_t deeper = list->rows().find(root + "big/deeper/");
    ASSERT_GE(deeper, 0);
    list->setCurrentIndex(list->model()->index(static_cast<int>(deeper), 0));
    list->openCurrentRow();
    EXPECT_EQ(selectedFolderKey(*window), root + "big/deeper/");
    ASSERT_TRUE(waitForScan(*window));
    EXPECT_EQ(column(*list, 0), QStringList{"photo.JPG"});
}

TEST_F(ViewsWindow, AFolderOpenedFromTheFilesListHasItsOwnBarsWhenTheChartTabIsPressed) {
    go(root);
    showTab(ResultTabs::kFilesTab);
    FileFolderList* list = window->findChild<FileFolderList*>();
    const std::int64_t small = list->rows().find(root + "small/");
    ASSERT_GE(small, 0);
    doubleClickRow(*list, small);
    ASSERT_EQ(selectedFolderKey(*window), root + "small/");
    SizeChart& chart = *sizeChart(*window);
    // The chart already belongs to the new folder while the files list is still in front.
    EXPECT_EQ(chart.folderKey(), root + "small/");
    pressTab(ResultTabs::kChartTab);  // the tab bar switches on press
    ASSERT_EQ(resultTabs(*window)->currentIndex(), ResultTabs::kChartTab);
    // Checked between press and release, when the chart has just come to the front, and again
    // after the release, so that neither moment shows bars of the folder before.
    expectBarsOfItsOwnPoints(chart);
    releaseTab(ResultTabs::kChartTab);
    EXPECT_EQ(chart.points().size(), 1u);  // small/'s own files
    expectBarsOfItsOwnPoints(chart);
}

// A chart drawn from part of a scan must not remain once the scan has ended behind another tab.
// The bars are counted before the press, fewer than 15, and the points after it, all 30.
TEST_F(ViewsWindow, AScanFinishedBehindAnotherTabShowsInFullWhenTheChartTabIsPressed) {
    const std::string wide = files.path() + "wide/";
    makeWideFolder(wide, 30);
    // The walk stops at its tenth folder; meanwhile the timer draws the
    // chart, then the user turns to the files list.
    const auto gate = holdScanAtFolder(10);
    bool drawnMidScan = false;
    // go does not return until the scan is over, so the steps in the middle of it run from a timer
    // that fires while go waits. It is started before go and stopped after it, while the locals it
    // refers to still exist.
    auto* probe = new QTimer(window.get());
    probe->setInterval(0);
    QObject::connect(probe, &QTimer::timeout, window.get(), [&] {
        // Acts only while the walk is held, when a part of the rows is committed and no more are
        // added, and not again once the chart has been drawn.
        if (drawnMidScan || !scanRunning(*window) || !gate->holding()) return;
        tickViewRefreshTimer(*window);
        drawnMidScan = !sizeChart(*window)->points().empty();
        resultTabs(*window)->setCurrentIndex(ResultTabs::kFilesTab);
        // Released after the tab has changed, so that the rest of the scan runs with the chart out
        // of sight.
        gate->release();
    });
    probe->start();
    go(wide);
    probe->stop();
    ASSERT_TRUE(drawnMidScan);
    ASSERT_LT(sizeChart(*window)->drawnBarPositions().size(), 15u) << "a snapshot of a part";
    ASSERT_EQ(resultTabs(*window)->currentIndex(), ResultTabs::kFilesTab);
    pressTab(ResultTabs::kChartTab);
    SizeChart& chart = *sizeChart(*window);
    ASSERT_EQ(chart.points().size(), 30u);
    expectBarsOfItsOwnPoints(chart);
    releaseTab(ResultTabs::kChartTab);
    expectBarsOfItsOwnPoints(chart);
}

TEST_F(ViewsWindow, ADragOnThePagerKeepsItsBarsWindowWhileATimerRebuildDrawsTheNewValues) {
    const std::string wide = files.path() + "wide/";
    makeWideFolder(wide, 40);
    go(wide);
    SizeChart& chart = *sizeChart(*window);
    QScrollBar* pager = chart.pager();
    // Moves the pager off its starting place, so that a window put back there by the rebuild would
    // differ from the dragged one.
    pager->setValue(pager->value() + 5);
    const AxisWindow dragged = chart.axisWindow();
    // Marks the slider as held, as during a drag by mouse, which is the state in which the rebuild
    // has to leave the window alone.
    pager->setSliderDown(true);
    // A rebuild during the drag (the scan timer's) finds sub3/ grown and a
    // new folder: the pager's range grows, the dragged window stays.
    Database& db = database().db();
    // One MiB makes sub3/ the largest, so it moves to the last point, and new/ with 1 byte comes
    // in as a 41st. The points change places while the window keeps its indexes, so the bars in it
    // have to be drawn from the new points.
    db.execute("UPDATE details SET size = 1048576 WHERE fileName = 'sub3/'");
    db.execute("INSERT INTO details (drive, fullPath, fileName, size, parentFolder, isFolder) "
               "SELECT drive, replace(fullPath, 'sub3/', 'new/'), 'new/', 1, parentFolder, 1 FROM details "
               "WHERE fileName = 'sub3/'");
    chart.refreshChart(wide);
    ASSERT_EQ(chart.points().size(), 41u);
    ASSERT_EQ(chart.points().back().label, "sub3");
    EXPECT_EQ(chart.axisWindow().minimum, dragged.minimum);
    EXPECT_EQ(chart.axisWindow().maximum, dragged.maximum);
    expectBarsOfItsOwnPoints(chart);
    pager->setSliderDown(false);
}

// While a scan runs, a timer tick shows the rows without sorting them; the rebuild after the scan
// sorts them. The full list has 170 rows, 150 folders and 20 files, and a first count below that
// proves that the list was read in the middle of the scan.
TEST_F(ViewsWindow, DuringAScanTheTimerRefreshesTheFrontTabUnsortedAndSortsItAfterwards) {
    const std::string wide = files.path() + "wide/";
    makeWideFolder(wide, 150);
    for (int i = 0; i < 20; ++i) writeFile(wide + "file" + std::to_string(i) + ".txt", std::string(i + 1, 'x'));
    showTab(ResultTabs::kFilesTab);
    FileFolderList* list = window->findChild<FileFolderList*>();
    // The walk stops at its sixtieth folder until the timer has shown the
    // rows committed so far, twice.
    const auto gate = holdScanAtFolder(60);
    std::vector<std::int64_t> rowsSeen;
    bool sortedDuringScan = true;
    auto* probe = new QTimer(window.get());
    probe->setInterval(0);
    QObject::connect(probe, &QTimer::timeout, window.get(), [&] {
        if (!scanRunning(*window) || !gate->holding()) return;
        tickViewRefreshTimer(*window);
        rowsSeen.push_back(list->rowTotal());
        // Starts true and stays so only if every tick finds the rows sorted, so one unsorted list
        // is enough to turn it false.
        sortedDuringScan = sortedDuringScan && list->rows().sorted();
        // The second tick lets the walk go on; both ticks therefore see the rows committed up to
        // the hold.
        if (rowsSeen.size() == 2) gate->release();
    });
    probe->start();
    go(wide);
    probe->stop();
    ASSERT_GE(rowsSeen.size(), 2u);
    EXPECT_FALSE(sortedDuringScan);
    EXPECT_TRUE(std::is_sorted(rowsSeen.begin(), rowsSeen.end()));
    EXPECT_GT(rowsSeen.back(), 0);
    EXPECT_LT(rowsSeen.front(), 170);
    EXPECT_EQ(list->rowTotal(), 170);
    EXPECT_TRUE(list->rows().sorted());  // the click's rebuild sorted it
    // Marks the rows unsorted by hand, as a tick during a scan would leave them, to show that a
    // tick without a scan restores the order.
    list->rows().setSorted(false);
    tickViewRefreshTimer(*window);           // no scan: back to the saved order
    EXPECT_TRUE(list->rows().sorted());
    EXPECT_EQ(viewRefreshTimer(*window)->interval(), 3000);
    EXPECT_TRUE(viewRefreshTimer(*window)->isActive());
}

// A tick during a scan must not make the window wait for the totals. The test compares what
// arrives later with totals it reads itself from the same committed rows, and after the scan with
// the totals of the whole folder.
TEST_F(ViewsWindow, DuringAScanTheTypeTotalsAreReadOffTheWindowsThreadAndArriveLater) {
    const std::string wide = files.path() + "wide/";
    makeWideFolder(wide, 80);
    for (int i = 0; i < 30; ++i) writeFile(wide + "f" + std::to_string(i) + (i % 2 ? ".TXT" : ".txt"), "abc");
    showTab(ResultTabs::kTypesTab);
    TotalsList& types = *window->findChild<FileTypeList*>();
    const auto gate = holdScanAtFolder(40);
    bool askedMidScan = false, pendingAfterTimer = false;
    std::vector<GroupTotal> committed;
    std::map<QString, QStringList> arrived;
    auto* probe = new QTimer(window.get());
    probe->setInterval(0);
    QObject::connect(probe, &QTimer::timeout, window.get(), [&] {
        if (askedMidScan || !scanRunning(*window) || !gate->holding()) return;
        // Set before anything else because the qWait below runs the event loop, in which this
        // timer fires again; the flag makes those calls return at once.
        askedMidScan = true;
        tickViewRefreshTimer(*window);
        // Read before any event can run, so true means that the tick returned with the read still
        // under way.
        pendingAfterTimer = types.readPending();
        // What the rows committed so far give; the walk is held, so they stay.
        committed = readGroupTotalsOfRows(database().views(), wide, TotalsGroup::Extension);
        // Waits at most 500 times 10 ms, about five seconds, for the answer, with the walk still
        // held so that the totals keep matching "committed".
        for (int i = 0; i < 500 && types.readPending(); ++i) QTest::qWait(10);
        arrived = rowsByName(types);
        gate->release();
    });
    probe->start();
    go(wide);
    probe->stop();
    ASSERT_TRUE(askedMidScan);
    EXPECT_TRUE(pendingAfterTimer) << "the timer handed the read over and returned";
    ASSERT_FALSE(committed.empty());
    ASSERT_EQ(arrived.size(), committed.size()) << "the answer arrived through the event loop";
    for (const GroupTotal& t : committed)
        EXPECT_EQ(arrived[QString::fromStdString(t.groupKey)].at(1), QString::number(t.fileCount)) << t.groupKey;
    // After the scan the list reads in place again: the full totals.
    EXPECT_FALSE(types.readPending());
    const auto shown = rowsByName(types);
    const auto all = readGroupTotalsOfRows(database().views(), wide, TotalsGroup::Extension);
    ASSERT_EQ(shown.size(), all.size());
    for (const GroupTotal& t : all)
        EXPECT_EQ(shown.at(QString::fromStdString(t.groupKey)).at(1), QString::number(t.fileCount)) << t.groupKey;
}

// Counts the reads each list has begun, as equal figures on screen could not tell a kept result
// from one read again. Both tabs are shown once first, so that the counters start from lists that
// are filled.
TEST_F(ViewsWindow, ATabSwitchWithNothingChangedReadsNoTotalsAgain) {
    go(root);
    showTab(ResultTabs::kTypesTab);
    showTab(ResultTabs::kOwnersTab);
    const std::int64_t types = window->findChild<FileTypeList*>()->readsBegun();
    const std::int64_t owners = window->findChild<UserList*>()->readsBegun();
    EXPECT_GT(types, 0);
    for (int tab : {ResultTabs::kChartTab, ResultTabs::kTypesTab, ResultTabs::kFilesTab, ResultTabs::kOwnersTab})
        showTab(tab);
    EXPECT_EQ(window->findChild<FileTypeList*>()->readsBegun(), types);
    EXPECT_EQ(window->findChild<UserList*>()->readsBegun(), owners);
    // A commit by the writer makes the next switch read again.
    database().db().execute("UPDATE details SET size = size + 1 WHERE fileName = 'own.jpg'");
    showTab(ResultTabs::kTypesTab);
    EXPECT_EQ(window->findChild<FileTypeList*>()->readsBegun(), types + 1);
    EXPECT_EQ(rowsByName(*window->findChild<FileTypeList*>()).at("jpg").at(0), "6.9 Kb");
}

}  // namespace
}  // namespace quarrion::test
