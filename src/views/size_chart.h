#pragma once
// SizeChart: the Chart tab. The chart shows how the selected folder's
// size divides among its subfolders and its own files ("|Files|"), one bar
// or pie slice each; the pager beside it pages through the bars 15
// axis units at a time, biggest first.
//
// Bar mode draws every point in one colour, largest at the top; pie mode
// the 10 largest in the pie palette with a legend. Hovering a point shows
// its size at once and the folder's live file and folder counts once a
// thread has read them (a hung network mount holds up only its tip); clicking a
// folder's point asks for that folder to be selected (folderClicked).
//
// As the window's first result view it follows the selected folder even
// behind another tab, and tells its folder and largest entries in words to a
// screen reader (chartTextAlternative).

#include "display/chart_model.h"
#include "store/scan_comparison.h"
#include "store/scan_database.h"
#include "views/result_view.h"

#include <QElapsedTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QBarCategoryAxis;
class QBarSet;
class QCategoryAxis;
class QChart;
class QChartView;
class QGraphicsRectItem;
class QHorizontalBarSeries;
class QPieSeries;
class QPieSlice;
class QScrollBar;
class QTimer;

namespace quarrion {

class ChildFolderReader;

class SizeChart : public QWidget, public ResultView {
    Q_OBJECT
public:
    // Reads from database, which must outlive the chart. Starts empty, in bar mode.
    explicit SizeChart(ScanDatabase& database, QWidget* parent = nullptr);
    ~SizeChart() override;

    // Rebuilds the chart of the folder key (ending in "/") from the
    // database; an empty key or "ROOT" leaves it as it is. The pager keeps
    // its position (within the new range); while its thumb is being dragged
    // the bar window stays where the drag has it, filled with the new bars.
    // A failure is raised to the caller.
    void refreshChart(const std::string& folderKey);
    // Puts the pager at its minimum, so the next rebuild opens on the
    // largest folders (a newly selected folder).
    void resetPager();
    // The empty state: title "Quarrion", no folder, no points, axes hidden,
    // one empty chart item.
    void showEmptyState();

    // The size the points measure; the next refreshChart shows the change.
    void setSizeMeasure(SizeMeasure measure) override { measure_ = measure; }
    SizeMeasure sizeMeasure() const { return measure_; }

    ChartMode mode() const { return mode_; }
    // Switches between bars and pie; the next refreshChart shows the change.
    void setMode(ChartMode mode);

    // What the last rebuild produced.
    const std::vector<ChartItem>& chartItems() const { return chartItems_; }
    const std::vector<ChartPoint>& points() const { return points_; }
    const std::string& folderKey() const { return folderKey_; }
    // The title's text as shown (the chart itself holds it as markup).
    const QString& title() const { return title_; }
    // The bar axis window now shown (positions of points, 0 = smallest).
    AxisWindow axisWindow() const { return window_; }
    // Draws the bars of window in place of the pager's (bar mode only;
    // positions beyond the points are empty slots). The next pager move or
    // rebuild draws the pager's window again; the pager itself is untouched.
    void showBarWindow(AxisWindow window);
    bool barAxisVisible() const;
    bool valueAxisVisible() const;
    // Point positions of the bars drawn now, bottom to top.
    std::vector<std::int64_t> drawnBarPositions() const;

    // The tip text of a point (index into points(); -1 = none under the mouse)
    // as known now: the size part, and its folder's counts once the tip has
    // read them (showTip), never reading the disk itself.
    // Compared with a saved scan, a second line gives the change since:
    // "Change since the saved scan: +1.5 Mb" (formatEntryChange; the files
    // point compares the sum of the folder's own files).
    QString tipText(std::int64_t point) const;
    // Shows the tip of a point at the pointer, as resting on it does: what
    // tipText knows now, then, once its folder's facts are read on a thread
    // of the chart's, the full tip, unless the pointer has left the point
    // (the latest point wins).
    void showTip(std::int64_t point);
    // True from showTip of a folder's point until its facts are read.
    bool readingTip() const { return !tipFolder_.empty() && !tipFacts_; }
    // How the tip reads its folder's facts (readTipFolderFacts by default);
    // tests put their own. Runs on the chart's threads, also after the chart
    // is gone: the chart waits at most half a second for a read in hand.
    using ReadTipFolder = std::function<TipFolderFacts(const std::string& folderPath)>;
    void setTipFolderReader(ReadTipFolder read) { readTipFolder_ = std::move(read); }
    // The saved scan the tip compares with; null for none. saved must
    // outlive its use here.
    void setSavedScan(SavedScan* saved) override { saved_ = saved; }
    // The click on a point: a folder's point emits folderClicked; the files
    // point, or none (-1), does nothing. A mouse click on a bar or slice
    // emits it once the item's event handling has returned, as what the
    // signal starts rebuilds the chart and deletes that item. The second
    // click of a double-click, which lands on the chart the first one opened,
    // is not a click of its own: a double-click opens one folder.
    void clickPoint(std::int64_t point);

    // The keyboard's point (index into points(); -1 = none): drawn marked
    // (a bar in the selection colour, a slice pulled out). While the chart
    // has the focus, Up or Right moves it to the next larger point, Down or
    // Left to the next smaller (the first key picks the largest in view), the
    // bars paging with it; Page Up and Page Down page the bars; Enter clicks
    // it. Another folder's chart starts without one.
    std::int64_t currentPoint() const { return currentPoint_; }

    // The result view: the tab "Chart", failures logged as "updateGraph".
    // A refresh of either kind rebuilds the chart (refreshChart); a selected
    // folder opens on its largest entries (resetPager, then refreshChart);
    // reset shows the empty state with the pager at its minimum.
    QWidget* widget() override { return this; }
    QString caption() const override;
    const char* refreshProcedure() const override { return "updateGraph"; }
    void refreshFolder(const std::string& folderKey, Refresh refresh) override;
    void folderSelected(const std::string& folderKey) override;
    void reset() override;
    QString textAlternative() const override;

    QScrollBar* pager() const { return pager_; }
    QChartView* chartView() const { return chartView_; }
    QChart* chart() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // A folder's point was clicked: select the folder with this key.
    void folderClicked(const QByteArray& folderKey);

private:
    void setTitle(const QString& text);
    void applyPagerWindow();   // the pager scroll bar moved or changed
    void drawBars();
    // A bar label in display text, shortened in the middle to fit beside the bars.
    QString barLabel(const std::string& bytes) const;
    void drawPie();
    void setValueAxisRange(double maximumMegabytes);
    // Labels the value axis from 0 past its top in as many steps as the plot
    // has room for (at most 5), every label whole.
    void fitValueAxis();
    // Margins of 5 percent at the left, right and bottom, none at the top;
    // the right one wider when the value axis's last label needs it.
    void fitMargins();
    void placeWalls(const QRectF& plot);
    // The folder key of a point, or nothing for the files point or none.
    std::optional<QByteArray> folderOfPoint(std::int64_t point) const;
    void clickPointAfterEvent(std::int64_t point);
    // Handles a key pressed while the chart has the focus; false for a key it leaves alone.
    bool pressKey(int key);
    void moveCurrentPoint(std::int64_t step);
    void markCurrentPoint();
    void showTipLater(std::int64_t point);
    void showTipAt(std::int64_t point, const QPoint& at);
    // The folder a point's tip tells of; empty for the files point, "Other" or none.
    std::string tipFolderOf(std::int64_t point) const;
    // Asks for the facts of point's folder unless they are asked for or read.
    void askTipFolder(std::int64_t point);
    void tipFolderRead(std::uint64_t ask, const TipFolderFacts& facts);
    void hideTip();

    ScanDatabase& database_;
    ChartMode mode_ = ChartMode::Bar;
    SizeMeasure measure_ = SizeMeasure::Apparent;
    std::string folderKey_;
    SavedScan* saved_ = nullptr;
    QString title_;
    std::vector<ChartItem> chartItems_{1};
    std::vector<ChartPoint> points_;
    ChartPagerRange range_;
    AxisWindow window_;
    double valueAxisTop_ = 1;  // megabytes the value axis reaches at least
    std::vector<std::int64_t> slotPoints_;  // point position of each bar slot, -1 = empty

    QChartView* chartView_ = nullptr;
    QScrollBar* pager_ = nullptr;
    QHorizontalBarSeries* bars_ = nullptr;
    QBarSet* barSet_ = nullptr;
    QPieSeries* pie_ = nullptr;
    QBarCategoryAxis* barAxis_ = nullptr;
    QCategoryAxis* valueAxis_ = nullptr;
    QGraphicsRectItem* leftWall_ = nullptr;
    QGraphicsRectItem* bottomWall_ = nullptr;
    QTimer* tipTimer_ = nullptr;
    std::int64_t tipPoint_ = -1;
    ChildFolderReader* tipReader_ = nullptr;  // reads the tip's folder facts
    ReadTipFolder readTipFolder_ = readTipFolderFacts;
    std::string tipFolder_;                   // whose facts are asked for or read; empty = none
    std::optional<TipFolderFacts> tipFacts_;  // of tipFolder_, once read
    std::uint64_t tipAsk_ = 0;                // the latest ask (or hiding of the tip)
    std::int64_t currentPoint_ = -1;
    QElapsedTimer lastDrill_;  // since a click last opened a folder
};

}  // namespace quarrion
