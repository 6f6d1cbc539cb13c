#pragma once
// The main window's result views, each on a tab of its own in this order:
// the chart, the files list, the file types, the owners, the map and the
// history. What the window tells every view, the refresh of the front one,
// the timer that refreshes while a scan writes, the earlier scan they compare
// with and the size they show all live here. It knows nothing of the window:
// what it needs of it comes through WindowViewsHooks.
//
// Every refresh is a command of its own: its failure is logged under the
// view's procedure (ResultView::refreshProcedure) and the caller goes on.

#include "app/command_context.h"
#include "store/size_measure.h"
#include "views/result_view.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;

namespace quarrion {

class FileFolderList;
class FolderTree;
class HistoryView;
class MapView;
class ResultTabs;
class SavedScan;
class ScanDatabase;
class Settings;
class SizeChart;
class UserMessages;

// What the views reach of the window. Every member is set.
struct WindowViewsHooks {
    // The key of the folder selected in the tree; empty when none is.
    std::function<std::string()> selectedFolderKey;
    // A scan is running.
    std::function<bool()> scanRunning;
    // A folder opened from a view (a chart bar, a folder row, a tile, a
    // history row); procedure names the view's handler in the log.
    std::function<void(const char* procedure, const std::string& folderKey)> openFolder;
    // What the map's menu commands reach of the window, as it is now.
    std::function<CommandContext()> context;
};

class WindowViews : public QObject {
    Q_OBJECT
public:
    // Makes the views on tabs (the tab pages own them) over the scan
    // database, the settings (the lists keep their sort there) and the
    // history store at historyLocation, and starts the refresh timer
    // (object name "viewRefreshTimer", every 3 s). tree is the window's,
    // where a tile clicked on the map shows its folder. The tab pages, and
    // with them the views, must go before this object (the window deletes
    // them first), so that the saved scan outlives its last use.
    WindowViews(ResultTabs& tabs, FolderTree& tree, ScanDatabase& database, Settings& settings,
                UserMessages& messages, const std::string& historyLocation, WindowViewsHooks hooks,
                QObject* parent);
    ~WindowViews() override;

    // The view on the front tab; null for none.
    ResultView* frontView() const;
    // Each view in tab order.
    const std::vector<ResultView*>& views() const { return views_; }
    SizeChart* chart() const { return chart_; }
    MapView* map() const { return map_; }

    // The front view, refreshed as shown (from the database, a list sorted
    // by its saved column with its first row selected).
    void showFrontView();
    // Tells every view that the selected folder changed.
    void tellFolderSelected();
    // Empties every view and has it forget what it read, so that each next
    // refresh reads the database afresh: after its records were replaced,
    // rows of the same folder would otherwise stay or be skipped.
    void resetViews();
    // Tells every view that a scan starts writing (true) or has ended.
    void setScanRunning(bool running);
    // The chart's mode: bars (false) or pie (true), then the chart rebuilt.
    void setChartPie(bool pie);
    // The earlier scan that the files list and the chart's tip compare with;
    // null for none. Setting it (or none) refills the front view.
    void setSavedScan(std::unique_ptr<SavedScan> saved);
    // Stops the refresh timer: the window is closing.
    void stopRefreshing();

    // The size every view, list copy and report shows now: disk usage while
    // it is wanted ("Show Disk Usage"), unless the records hold none (a
    // database written before it was recorded), else the apparent size.
    SizeMeasure sizeMeasure() const { return measure_; }
    // Works out the measure (what the records hold is looked up once per set
    // of records, and only while disk usage is wanted) and on a change gives
    // it to the saved scan and every view, which then read afresh. True on a
    // change.
    bool updateSizeMeasure(bool diskUsageWanted);
    // What the records hold is to be looked up again: they were replaced.
    void forgetDiskUsageRecords();
    // A scan has ended: records that were none before it hold its disk usage now.
    void scanEnded();

private:
    void refreshView(ResultView& view, ResultView::Refresh refresh);
    // The timer's tick: refreshes the front view while a scan runs, else
    // has each view put back what the scan's refreshes left.
    void refreshOnTimer();
    void connectMap();
    // A tile clicked on the map: a file's row is made current in the files
    // list when it shows the file's folder; a folder's node in the tree when
    // the tree shows it, without selecting another folder.
    void showMapEntryElsewhere(const std::string& path, bool isFolder);

    ResultTabs& tabs_;
    FolderTree& tree_;
    ScanDatabase& database_;
    WindowViewsHooks hooks_;
    SizeChart* chart_ = nullptr;
    FileFolderList* filesList_ = nullptr;
    MapView* map_ = nullptr;
    HistoryView* history_ = nullptr;
    std::vector<ResultView*> views_;  // in tab order; owned by their tab pages
    QTimer* refreshTimer_ = nullptr;
    std::unique_ptr<SavedScan> savedScan_;
    SizeMeasure measure_ = SizeMeasure::Apparent;
    std::optional<DiskUsageRecords> diskUsageRecords_;  // of the records now; none = not looked up
};

}  // namespace quarrion
