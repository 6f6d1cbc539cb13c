// The size chart on its own over a real scan database: the points of bar
// and pie mode, the pager, the tips and the click that drills down.

#include "display/display_formats.h"
#include "views/size_chart.h"

#include "../scan_db_fixture.h"
#include "hanging_call.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace quarrion {
namespace {

using test::ScanDbFixture;

// Fills a scan database with folder and file rows and checks what a SizeChart makes of them,
// without the main window. refreshChart reads the rows below one key and turns them into points,
// numbered from 0 and ordered by size. Tips, clicks and the keyboard mark all use these point
// numbers. A new mode or changed rows are followed by another refreshChart before the tests look
// at the result. Some tests read the chart's own state, others the Qt series, axes and scene items
// behind it. HungTipTest adds a chart whose tip read is blocked until released.
class ChartTest : public ::testing::Test {
protected:
    // Tips and labels are compared as exact text such as "1.0Mb", so the number format must not
    // depend on the machine's locale.
    void SetUp() override { setCurrentNumberFormat(numberFormatOfLocale("C")); }

    // count subfolders f1..fN of /c/ with sizes 1..N MB, added largest first.
    void addFolders(int count) {
        // The rows go in against the expected order, so an ascending chart can only come from
        // sorting.
        for (int i = count; i >= 1; --i) v.folder("/c/f" + std::to_string(i) + "/", i * 1048576LL);
    }
    // The texts the chart draws now (title, axis labels, legend), laid out at a usual size.
    QStringList drawnTexts() {
        // The text items get their final content and place only in a layout, so the chart is shown
        // and its events are handled before the scene is read.
        chart.resize(700, 450);
        chart.show();
        QApplication::processEvents();
        QStringList texts;
        for (QGraphicsItem* item : chart.chartView()->scene()->items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
                texts.push_back(text->toPlainText());
        return texts;
    }
    // The tip of a point once the pointer has rested on it until its
    // folder's facts were read (or 5 s went by).
    QString restedTip(std::int64_t point) {
        chart.showTip(point);
        // The counts arrive through the event loop, which qWaitFor keeps running. EXPECT lets a
        // timeout fall through, so the caller's comparison also reports the text that was there.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !chart.readingTip(); }, 5000));
        return chart.tipText(point);
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const ChartPoint& p : chart.points()) out.push_back(p.label);
        return out;
    }

    // The chart is built on v.database, so v must be declared first: it is then built before the
    // chart and destroyed after it.
    ScanDbFixture v;
    SizeChart chart{v.database};
};

TEST_F(ChartTest, BarsGoFromSmallestToLargestWithTheFilesPoint) {
    v.folder("/c/big/", 3 * 1048576LL);
    // A file directly in /c/ counts towards the |Files| point, whose 2 MB put it between small
    // with 1 MB and big with 3 MB.
    v.file("/c/own.txt", 1048576LL * 2);
    v.folder("/c/small/", 1048576LL);
    // A folder without a recorded size gets no point at all, not one of size zero.
    v.folder("/c/unsized/", std::nullopt);
    chart.refreshChart("/c/");
    EXPECT_EQ(labels(), (std::vector<std::string>{"small", "|Files|", "big"}));
    EXPECT_DOUBLE_EQ(chart.points()[1].megabytes, 2.0);
    for (const ChartPoint& p : chart.points()) EXPECT_EQ(p.color, (RgbColor{175, 197, 228}));
    EXPECT_EQ(chart.title(), "/c/");
    EXPECT_TRUE(chart.barAxisVisible());
    // isVisibleTo is used because the chart itself is never shown here, and isVisible would be
    // false for any child of a hidden widget.
    EXPECT_TRUE(chart.pager()->isVisibleTo(&chart));
}

TEST_F(ChartTest, FortyPointsOpenOnTheLargestAndPageDownToTheSmallest) {
    addFolders(40);
    chart.refreshChart("/c/");
    QScrollBar* pager = chart.pager();
    EXPECT_EQ(pager->minimum(), 1);
    // The upper limit is the number of points plus one, so that even the smallest bar can be paged
    // to the top.
    EXPECT_EQ(pager->maximum(), 41);
    EXPECT_EQ(pager->pageStep(), 10);
    // Both ends of the window belong to it, so 25 to 40 are 16 positions. Points run from 0 to 39,
    // which leaves position 40 blank and 15 bars drawn.
    EXPECT_EQ(chart.axisWindow().minimum, 25);
    EXPECT_EQ(chart.axisWindow().maximum, 40);
    const auto drawn = chart.drawnBarPositions();
    ASSERT_EQ(drawn.size(), 15u);
    EXPECT_EQ(drawn.front(), 25);
    EXPECT_EQ(drawn.back(), 39);
    // The drawn bars carry their folders' values and names, largest at the top.
    auto* series = qobject_cast<QHorizontalBarSeries*>(chart.chart()->series().at(0));
    ASSERT_NE(series, nullptr);
    QBarSet* set = series->barSets().at(0);
    auto* axis = qobject_cast<QBarCategoryAxis*>(chart.chart()->axes(Qt::Vertical).at(0));
    // Slots count from the window's minimum: slot 14 is point 25 + 14 = 39, the folder f40 with 40
    // MB, and slot 0 is point 25, f26.
    const int top = static_cast<int>(drawn.size()) - 1;
    EXPECT_DOUBLE_EQ(set->at(top), 40.0);
    EXPECT_EQ(axis->categories().at(top), "f40");
    EXPECT_EQ(axis->categories().at(0), "f26");

    // The window's top is 41 minus the pager's value here, so the value 41 puts it at 0. Of the
    // positions -15 to 0 only 0 has a point.
    pager->setValue(pager->maximum());
    EXPECT_EQ(chart.axisWindow().minimum, -15);
    EXPECT_EQ(chart.axisWindow().maximum, 0);
    EXPECT_EQ(chart.drawnBarPositions(), std::vector<std::int64_t>{0});

    chart.refreshChart("/c/");  // a timer rebuild keeps the position
    EXPECT_EQ(chart.axisWindow().maximum, 0);
    chart.resetPager();        // a newly selected folder opens on the largest
    chart.refreshChart("/c/");
    EXPECT_EQ(chart.axisWindow().maximum, 40);
}

TEST_F(ChartTest, APieOfFourteenFoldersHasTheTenLargestSlicesInThePaletteAndOtherForTheRest) {
    addFolders(14);
    chart.setMode(ChartMode::Pie);
    chart.refreshChart("/c/");
    auto* pie = qobject_cast<QPieSeries*>(chart.chart()->series().at(0));
    ASSERT_NE(pie, nullptr);
    // Ten slices for f5 to f14 and one for f1 to f4 together. Other comes last although its 10 MB
    // exceed the 5 MB of f5, so it takes no part in the sorting.
    ASSERT_EQ(pie->count(), 11);
    EXPECT_EQ(labels().front(), "f5");
    EXPECT_EQ(labels()[9], "f14");
    EXPECT_EQ(labels().back(), "Other");
    for (int n = 0; n < 10; ++n) {
        const RgbColor c = sliceColor(n);
        EXPECT_EQ(pie->slices().at(n)->color(), QColor(c.red, c.green, c.blue)) << n;
    }
    EXPECT_EQ(pie->slices().at(10)->color(), QColor(kOtherColor.red, kOtherColor.green, kOtherColor.blue));
    EXPECT_TRUE(chart.chart()->legend()->isVisible());
    const auto markers = chart.chart()->legend()->markers(pie);
    ASSERT_EQ(markers.size(), 11);
    EXPECT_EQ(markers.front()->label(), "f5");
    EXPECT_EQ(markers.back()->label(), "Other");
    EXPECT_FALSE(chart.pager()->isVisibleTo(&chart));

    // Bar mode does not fold small folders together, so all 14 points are back, and the legend
    // goes with the pie.
    chart.setMode(ChartMode::Bar);
    chart.refreshChart("/c/");
    EXPECT_EQ(chart.points().size(), 14u);
    EXPECT_FALSE(chart.chart()->legend()->isVisible());
}

TEST_F(ChartTest, EachSliceShowsItsShareOfTheWholeFolder) {
    // 1 + 2 + ... + 14 = 105 MB: f14 is 13.3 % of the folder (14.7 % of the ten largest).
    addFolders(14);
    chart.setMode(ChartMode::Pie);
    chart.refreshChart("/c/");
    auto* pie = qobject_cast<QPieSeries*>(chart.chart()->series().at(0));
    ASSERT_NE(pie, nullptr);
    // Slice 0 is f5 with 5 / 105 = 4.8 percent, and slice 10 is Other with 10 / 105 = 9.5 percent.
    // Both are rounded up, so the shares are rounded and not cut off.
    const struct {
        int slice;
        const char* shown;
    } cases[] = {{9, "13%"}, {0, "5%"}, {10, "10%"}};
    for (const auto& c : cases) EXPECT_EQ(pie->slices().at(c.slice)->label(), c.shown) << c.slice;
}

TEST_F(ChartTest, OtherIsNoFolderToOpen) {
    addFolders(14);
    chart.setMode(ChartMode::Pie);
    chart.refreshChart("/c/");
    QSignalSpy clicked(&chart, &SizeChart::folderClicked);
    // The ten largest folders are points 0 to 9, which makes Other point 10. It stands for several
    // folders, so there is no key to send, and its tip is the bare size of 1 + 2 + 3 + 4 MB.
    chart.clickPoint(10);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(chart.tipText(10).toStdString(), chartTipText(10.0, "", SizeMeasure::Apparent));
}

TEST_F(ChartTest, AnEmptyFolderShowsAnEmptyChart) {
    addFolders(3);
    chart.refreshChart("/c/");
    // The chart was filled just before, so this also checks that the old points and bar names are
    // cleared.
    chart.refreshChart("/empty/");
    EXPECT_TRUE(chart.points().empty());
    EXPECT_FALSE(chart.barAxisVisible());
    EXPECT_TRUE(chart.valueAxisVisible()) << "an empty folder keeps its value axis";
    EXPECT_EQ(chart.pager()->minimum(), 1);
    EXPECT_EQ(chart.pager()->maximum(), 1);
    // chartItems keeps one entry even without points, and its empty path marks it as no folder.
    ASSERT_EQ(chart.chartItems().size(), 1u);
    EXPECT_TRUE(chart.chartItems()[0].fullPath.empty());
    chart.refreshChart("ROOT");  // keeps what it shows
    EXPECT_EQ(chart.folderKey(), "/empty/");
}

TEST_F(ChartTest, TheFilesPointHasASizeTipAndNoClick) {
    v.file("/c/a", 524288);
    chart.refreshChart("/c/");
    ASSERT_EQ(labels(), std::vector<std::string>{"|Files|"});
    // 524288 bytes are half a megabyte, and a size below 1 MB is shown in Kb.
    EXPECT_EQ(chart.tipText(0), "512.0Kb");
    QSignalSpy clicks(&chart, &SizeChart::folderClicked);
    chart.clickPoint(0);
    // -1 is the index for no point, the value currentPoint gives while nothing is marked.
    chart.clickPoint(-1);
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(ChartTest, TipsReadTheFoldersCountsLiveAndClicksDrillDown) {
    // The database holds only the sizes. The file and folder counts in the tips come from these
    // real folders at the time of the tip.
    test::TempDir disk;
    const std::string key = disk.path();
    test::writeFile(disk / "sub/only.txt", "x");
    test::makeDir(disk / "sub/one");
    test::makeDir(disk / "sub/two");
    v.folder(key + "sub/", 1048576);
    v.folder(key + "gone/", 1073741824LL);  // recorded, no longer on disk
    chart.refreshChart(key);
    ASSERT_EQ(labels(), (std::vector<std::string>{"sub", "gone"}));
    EXPECT_EQ(chart.tipText(0), "1.0Mb");  // before the pointer rests on it
    EXPECT_EQ(restedTip(0), "1.0Mb, 1 file, 2 folders");
    EXPECT_EQ(QToolTip::text(), "1.0Mb, 1 file, 2 folders");
    // The folder cannot be read, so the tip ends its wait with the recorded size alone: 1073741824
    // bytes are 1 GB.
    EXPECT_EQ(restedTip(1), "1.00Gb");
    EXPECT_EQ(chart.tipText(-1), "");
    QSignalSpy clicks(&chart, &SizeChart::folderClicked);
    chart.clickPoint(0);
    ASSERT_EQ(clicks.count(), 1);
    // The signal carries the key as raw bytes, so a name that is not valid UTF-8 still arrives
    // whole.
    EXPECT_EQ(clicks[0][0].toByteArray().toStdString(), key + "sub/");
}

TEST_F(ChartTest, TheKeyboardMovesAMarkedBarPagesAndOpensItsFolder) {
    addFolders(40);  // points 0..39 are f1..f40; the first page shows 25..39
    chart.refreshChart("/c/");
    auto* series = qobject_cast<QHorizontalBarSeries*>(chart.chart()->series().at(0));
    ASSERT_NE(series, nullptr);
    // The set is fetched once and read after every key, so moving the window has to refill this
    // same set and not replace it.
    QBarSet* set = series->barSets().at(0);
    const auto markedPoints = [&] {
        std::vector<std::int64_t> marked;
        // selectedBars gives slots in the drawn window, so the minimum is added to get point
        // numbers: with the window at 25, slot 14 is point 39.
        for (int slot : set->selectedBars()) marked.push_back(chart.axisWindow().minimum + slot);
        return marked;
    };
    struct Step {
        Qt::Key key;
        int times;
        std::int64_t current;     // the marked point after the keys
        std::int64_t windowTop;   // the bar window's top after the keys
    };
    // The steps build on each other. Sixteen times Down goes from 39 to 23, two below the old
    // bottom of 25, so the window becomes 23 to 38. Left pulls it down to 22 to 37, and the two
    // Rights stay inside it. Paging moves the window by 10 and leaves the mark on 24, which lies
    // in both 12 to 27 and 22 to 37.
    const Step steps[] = {
        {Qt::Key_Up, 1, 39, 40},      // the first key marks the largest in view
        {Qt::Key_Up, 1, 39, 40},      // and no further than the largest
        {Qt::Key_Down, 16, 23, 38},   // past the window's bottom: the bars follow
        {Qt::Key_Left, 1, 22, 37},
        {Qt::Key_Right, 2, 24, 37},
        {Qt::Key_PageDown, 1, 24, 27},  // a page (10) towards the smaller bars
        {Qt::Key_PageUp, 1, 24, 37},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        for (int i = 0; i < step.times; ++i) QTest::keyClick(chart.chartView(), step.key);
        EXPECT_EQ(chart.currentPoint(), step.current);
        EXPECT_EQ(chart.axisWindow().maximum, step.windowTop);
        EXPECT_EQ(markedPoints(), std::vector<std::int64_t>{step.current});
    }
    QSignalSpy clicks(&chart, &SizeChart::folderClicked);
    QTest::keyClick(chart.chartView(), Qt::Key_Return);
    ASSERT_EQ(clicks.count(), 1);
    // The mark was left on point 24, and points count from 0 while folders count from f1.
    EXPECT_EQ(clicks[0][0].toByteArray().toStdString(), "/c/f25/");
    chart.refreshChart("/other/");
    EXPECT_EQ(chart.currentPoint(), -1) << "another folder starts unmarked";
}

TEST_F(ChartTest, TheKeyboardMarksAPieSliceByPullingItOut) {
    addFolders(3);
    chart.setMode(ChartMode::Pie);
    chart.refreshChart("/c/");
    auto* pie = qobject_cast<QPieSeries*>(chart.chart()->series().at(0));
    ASSERT_NE(pie, nullptr);
    QTest::keyClick(chart.chartView(), Qt::Key_Right);
    QTest::keyClick(chart.chartView(), Qt::Key_Left);
    // The points 0 to 2 are f1 to f3, so the mark ends on f2, and the slice passed on the way must
    // be pushed back in.
    EXPECT_EQ(chart.currentPoint(), 1);
    for (int i = 0; i < pie->count(); ++i) EXPECT_EQ(pie->slices().at(i)->isExploded(), i == 1) << i;
    QSignalSpy clicks(&chart, &SizeChart::folderClicked);
    // Qt reports the keypad's key as Key_Enter and the main one as Key_Return; both have to open
    // the folder.
    QTest::keyClick(chart.chartView(), Qt::Key_Enter);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toByteArray().toStdString(), "/c/f2/");
}

TEST_F(ChartTest, TheChartTakesTheKeyboardFocus) {
    EXPECT_EQ(chart.chartView()->focusPolicy(), Qt::StrongFocus);
    // The chart view handles the keys, so focus given to the chart widget must be passed on to it.
    EXPECT_EQ(chart.focusProxy(), chart.chartView());
}

TEST_F(ChartTest, ALongKeyIsShortenedInTheTitle) {
    // The key has 1 + 57 + 2 = 60 characters. The title keeps the first 25 and the last 25 around
    // three dots, 53 in all.
    const std::string key = "/" + std::string(57, 'k') + "e/";
    chart.refreshChart(key);
    EXPECT_EQ(chart.title().size(), 53);
    EXPECT_EQ(chart.title(), QString::fromStdString(key.substr(0, 25) + "..." + key.substr(35)));
}

TEST_F(ChartTest, NamesThatLookAlikeOnScreenStillGetTheirOwnBars) {
    // Neither byte is valid UTF-8 on its own, so both names decode to the same replacement
    // character on screen.
    v.folder("/c/a\xE9/", 2 * 1048576LL);
    v.folder("/c/a\xE8/", 1048576LL);
    chart.refreshChart("/c/");
    auto* axis = qobject_cast<QBarCategoryAxis*>(chart.chart()->axes(Qt::Vertical).at(0));
    const auto drawn = chart.drawnBarPositions();
    EXPECT_EQ(drawn.size(), 2u);
    // QBarCategoryAxis drops a category it already has, which would shift the bars against their
    // names. A full count shows that the two names and the blank slots are all kept distinct.
    EXPECT_EQ(axis->count(), 16);  // every slot of the window, blank or not
    QSignalSpy clicks(&chart, &SizeChart::folderClicked);
    chart.clickPoint(1);
    // Point 1 is the larger folder, and its original byte must come back, which the displayed text
    // could no longer give.
    EXPECT_EQ(clicks[0][0].toByteArray().toStdString(), "/c/a\xE9/");
}

TEST_F(ChartTest, EveryValueAxisLabelIsDrawnWhole) {
    struct Case {
        std::int64_t largest;  // bytes
        QSize size;
    };
    // In megabytes the largest bars are about 5531, 1526 and 0.003, so the labels differ in length
    // as well as in the room they get.
    const Case cases[] = {
        {5800000000LL, QSize(480, 400)},  // an axis towards "6,000Mb"
        {5800000000LL, QSize(1100, 800)},
        {1600000000LL, QSize(470, 420)},  // four-digit labels in the window's start-up chart size
        {3000, QSize(760, 500)},          // "0.003Mb"
    };
    chart.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        // The rows of the former case must go, or its larger folder would still set the axis.
        v.database.db().execute("DELETE FROM details");
        v.folder("/c/large/", c.largest);
        v.folder("/c/small/", 1000);
        chart.resize(c.size);
        chart.refreshChart("/c/");
        QApplication::processEvents();
        auto* axis = qobject_cast<QCategoryAxis*>(chart.chart()->axes(Qt::Horizontal).value(0));
        ASSERT_NE(axis, nullptr);
        ASSERT_GE(axis->categoriesLabels().size(), 2);
        // The visible area is mapped into scene coordinates, the ones sceneBoundingRect uses.
        const QRectF shown = chart.chartView()->mapToScene(chart.chartView()->viewport()->rect()).boundingRect();
        QStringList drawn;
        for (QGraphicsItem* item : chart.chartView()->scene()->items()) {
            auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            if (!text || !text->isVisible()) continue;
            drawn.push_back(text->toPlainText());
            EXPECT_TRUE(shown.contains(text->sceneBoundingRect())) << text->toPlainText().toStdString();
            // Qt Charts shortens a label that lacks room and ends it with dots.
            EXPECT_FALSE(text->toPlainText().endsWith("...")) << text->toPlainText().toStdString();
        }
        // The loop above sees only what was drawn. This one starts from the axis, so a label left
        // out altogether is noticed too.
        for (const QString& label : axis->categoriesLabels())
            EXPECT_TRUE(drawn.contains(label)) << label.toStdString() << " in " << drawn.join(" | ").toStdString();
        // Margins of 5 percent at the left, the right and the bottom, none at the top.
        const QMargins margins = chart.chart()->margins();
        const QSize view = chart.chartView()->size();
        EXPECT_EQ(margins.left(), qRound(view.width() * 0.05));
        // Only the right margin may be wider than its share; the others are exact. A view 480 wide
        // has 24 at the left.
        EXPECT_GE(margins.right(), qRound(view.width() * 0.05));
        EXPECT_EQ(margins.bottom(), qRound(view.height() * 0.05));
        EXPECT_EQ(margins.top(), 0);
    }
}

TEST_F(ChartTest, NamesAreDrawnAsPlainTextNotAsMarkup) {
    // Qt Charts draws its texts as rich text, and toPlainText returns what is left after the
    // markup was read. An unescaped <b> would vanish from it and &amp; would turn into a bare
    // ampersand.
    const std::string parent = "/c/<i>x &amp;/";
    v.folder(parent + "a&b <c>/", 2 * 1048576LL);
    v.folder(parent + "<b>bold/", 1048576LL);
    for (ChartMode mode : {ChartMode::Bar, ChartMode::Pie}) {
        SCOPED_TRACE(mode == ChartMode::Bar ? "bars" : "pie");
        chart.setMode(mode);
        chart.refreshChart(parent);
        const QStringList texts = drawnTexts();
        EXPECT_TRUE(texts.contains(QString::fromStdString(parent))) << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts.contains("a&b <c>")) << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts.contains("<b>bold")) << texts.join(" | ").toStdString();
    }
}

// A chart whose one folder is on a mount that does not answer.
class HungTipTest : public ChartTest {
protected:
    void SetUp() override {
        // The base class sets the number format that the expected tips rely on.
        ChartTest::SetUp();
        test::writeFile(disk / "sub/only.txt", "x");
        v.folder(disk.path() + "sub/", 1048576);
        // The reader holds its own shared pointer, so the blocked call stays valid for as long as
        // the read lasts, even after the chart is gone.
        hungChart->setTipFolderReader([hung = hung](const std::string& folder) {
            hung->hang();
            return readTipFolderFacts(folder);
        });
        hungChart->refreshChart(disk.path());
        hungChart->showTip(0);
        // The tests start only once the read is really stuck. If this fails, GoogleTest skips the
        // test body but still runs TearDown.
        ASSERT_TRUE(hung->waitUntilHanging());
    }
    // The read must end before the members go, since it works on the folder in disk. A test may
    // have released it already, so a second release has to be harmless.
    void TearDown() override { hung->releaseAndWait(); }

    test::TempDir disk;
    std::shared_ptr<test::HangingCall> hung = std::make_shared<test::HangingCall>();
    // Held by pointer so that a test can destroy the chart while its read is still hanging.
    std::unique_ptr<SizeChart> hungChart = std::make_unique<SizeChart>(v.database);
};

TEST_F(HungTipTest, ShowsTheSizeAtOnceKeepsTheEventsGoingAndTheCountsOnceRead) {
    EXPECT_EQ(QToolTip::text(), "1.0Mb");
    bool timerRan = false;
    // A zero timer fires only when the event loop turns, which it could not do if the read blocked
    // this thread. The read must still be hanging afterwards, or the check would prove nothing.
    QTimer::singleShot(0, [&] { timerRan = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return timerRan; }, 2000));
    EXPECT_TRUE(hung->hanging());
    hung->releaseAndWait();
    EXPECT_TRUE(QTest::qWaitFor([&] { return hungChart->tipText(0) == "1.0Mb, 1 file, 0 folders"; }, 5000))
        << hungChart->tipText(0).toStdString();
    // The tip on screen changes by itself once the counts are in, without another showTip.
    EXPECT_EQ(QToolTip::text(), "1.0Mb, 1 file, 0 folders");
}

TEST_F(HungTipTest, TheChartGoesWithoutWaitingForTheHungRead) {
    // The destructor runs while the read is stuck. TearDown then lets the read finish, so its late
    // result must not reach for the destroyed chart.
    hungChart.reset();
    EXPECT_TRUE(hung->hanging()) << "the chart waited for the read";
}

}  // namespace
}  // namespace quarrion
