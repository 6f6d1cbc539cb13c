#pragma once
// HistoryView: the History tab. For the selected folder, a time chart of its
// size (and disk usage, where the scans recorded it) at every recorded scan
// of the history store, with a tip of the exact figures at each scan; below
// it the folder's subfolders with their size at a chosen earlier scan, at the
// latest and the change, largest growth first and sortable by any column; a
// double-click goes into a folder (folderOpened). A folder without history
// says so and how to get one. When the store is on a PostgreSQL server (or
// holds several hosts), a host list chooses whose history is shown.
//
// The store is read on a thread of its own (views/history_reader.h): a
// refresh asks and returns at once; historyShown follows when the answer is
// on screen.

#include "views/history_reader.h"
#include "views/result_view.h"

#include <QWidget>

#include <string>

class QComboBox;
class QLabel;
class QStackedWidget;
class QTreeWidget;

class QChartView;
class QLineSeries;

namespace quarrion {

class HistoryView : public QWidget, public ResultView {
    Q_OBJECT
public:
    // storeLocation: the history store (scan/scan_history.h); thisHost the
    // host shown first.
    HistoryView(std::string storeLocation, std::string thisHost, QWidget* parent = nullptr);
    ~HistoryView() override;

    // ResultView.
    QWidget* widget() override { return this; }
    QString caption() const override { return QStringLiteral("  History  "); }
    const char* refreshProcedure() const override { return "updateHistory"; }
    void refreshFolder(const std::string& folderKey, Refresh refresh) override;
    void setScanRunning(bool running) override;
    void setSizeMeasure(SizeMeasure measure) override;
    void reset() override;
    // "History of FOLDER: N scans from DATE to DATE; size now SIZE (CHANGE
    // since the first)." or the no-history message.
    QString textAlternative() const override;

    // What is shown, for the window and the tests.
    const FolderHistory& shown() const { return shown_; }
    bool loading() const { return reader_->pending(); }
    QChartView* chartView() const { return chartView_; }
    QLineSeries* sizeSeries() const { return sizeSeries_; }
    QLineSeries* diskUsageSeries() const { return diskUsageSeries_; }
    QComboBox* hostChooser() const { return hosts_; }
    QComboBox* sinceChooser() const { return since_; }
    QTreeWidget* changesList() const { return changes_; }
    QLabel* messageLabel() const { return message_; }
    // The tip of the recorded scan at index (of shown().points).
    QString tipText(std::size_t index) const;

signals:
    // Go into this folder (a double-click on the list).
    void folderOpened(const QByteArray& folderKey);
    // A history (or the no-history message) is on screen.
    void historyShown();

private:
    void request();
    void show(const FolderHistory& history);
    void fillChart();
    void fillChanges();
    void showTipNear(const QPointF& point, bool hovering);

    std::string storeLocation_;
    std::string host_;
    std::string folderKey_;
    bool stale_ = true;  // the next refresh reads the store again
    SizeMeasure measure_ = SizeMeasure::Apparent;
    FolderHistory shown_;

    HistoryReader* reader_ = nullptr;
    QComboBox* hosts_ = nullptr;
    QLabel* hostsLabel_ = nullptr;
    QLabel* title_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QLabel* message_ = nullptr;
    QChartView* chartView_ = nullptr;
    QLineSeries* sizeSeries_ = nullptr;
    QLineSeries* diskUsageSeries_ = nullptr;
    QComboBox* since_ = nullptr;
    QTreeWidget* changes_ = nullptr;
};

}  // namespace quarrion
