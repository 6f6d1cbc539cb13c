/*
 * Creates the result views, puts them on the tabs and passes the window's news on to them. Clicks
 * in a view travel back through the hooks, and refreshes ask the hooks for the selected folder at
 * that moment. A timer runs from construction until stopRefreshing and decides at each tick
 * whether the front view is refreshed or all views settle. The saved scan and the size measure are
 * shared by the views, so both are handed out from here, in an order that keeps the views'
 * pointers valid.
 */
#include "app/window_views.h"

#include "app/entry_commands.h"
#include "app/result_tabs.h"
#include "scan/scan_history.h"
#include "settings/error_log.h"
#include "store/scan_comparison.h"
#include "store/scan_database.h"
#include "tree/folder_tree.h"
#include "views/file_folder_list.h"
#include "views/history_view.h"
#include "views/list_icons.h"
#include "views/map_view.h"
#include "views/size_chart.h"
#include "views/totals_list.h"

#include <QTimer>

namespace quarrion {
namespace {

constexpr int kRefreshIntervalMs = 3000;

}  // namespace

WindowViews::WindowViews(ResultTabs& tabs, FolderTree& tree, ScanDatabase& database, Settings& settings,
                         UserMessages& messages, const std::string& historyLocation, WindowViewsHooks hooks,
                         QObject* parent)
    : QObject(parent), tabs_(tabs), tree_(tree), database_(database), hooks_(std::move(hooks)) {
    chart_ = new SizeChart(database);
    filesList_ = new FileFolderList(database, settings, messages);
    auto* typesList = new FileTypeList(database, settings);
    auto* ownersList = new UserList(database, settings);
    map_ = new MapView(database);
    history_ = new HistoryView(historyLocation, historyHostName());
    // The result tabs, in order: each view on a tab of its own.
    views_ = {chart_, filesList_, typesList, ownersList, map_, history_};
    // Tab indexes must equal positions in views_, since frontView() uses the current tab's index
    // to look up the view.
    for (ResultView* view : views_) tabs_.addView(*view);
    new ResultListIconTimer(filesList_);

    connect(chart_, &SizeChart::folderClicked, this,
            [this](const QByteArray& key) { hooks_.openFolder("tc_OnClick", key.toStdString()); });
    connect(filesList_, &FileFolderList::folderActivated, this,
            [this](const QByteArray& key) { hooks_.openFolder("lvwF_Click", key.toStdString()); });
    connectMap();
    connect(history_, &HistoryView::folderOpened, this,
            [this](const QByteArray& key) { hooks_.openFolder("history_DblClick", key.toStdString()); });

    refreshTimer_ = new QTimer(this);
    refreshTimer_->setObjectName(QStringLiteral("viewRefreshTimer"));
    refreshTimer_->setInterval(kRefreshIntervalMs);
    connect(refreshTimer_, &QTimer::timeout, this, &WindowViews::refreshOnTimer);
    refreshTimer_->start();
}

// Defined here, where SavedScan is a complete type, as the unique_ptr member needs in order to
// delete it.
WindowViews::~WindowViews() = default;

// QTabWidget gives -1 when it has no tabs, and an index past the views also yields null, so
// callers must check the result.
ResultView* WindowViews::frontView() const {
    const int front = tabs_.currentIndex();
    return front >= 0 && front < static_cast<int>(views_.size()) ? views_[static_cast<std::size_t>(front)] : nullptr;
}

void WindowViews::refreshView(ResultView& view, ResultView::Refresh refresh) {
    // The folder key is fetched inside the logged call, so a failure in the hook is logged under
    // the view's procedure too.
    runLogged(kWindowModule, view.refreshProcedure(),
              [&] { view.refreshFolder(hooks_.selectedFolderKey(), refresh); });
}

void WindowViews::showFrontView() {
    if (ResultView* front = frontView()) refreshView(*front, ResultView::Refresh::Shown);
}

// Each view gets its own logged call, so that a failure in one does not keep the others from
// hearing of the new folder.
void WindowViews::tellFolderSelected() {
    for (ResultView* view : views_)
        runLogged(kWindowModule, view->refreshProcedure(), [&] { view->folderSelected(hooks_.selectedFolderKey()); });
}

void WindowViews::resetViews() {
    for (ResultView* view : views_) view->reset();
}

void WindowViews::setScanRunning(bool running) {
    for (ResultView* view : views_) view->setScanRunning(running);
}

void WindowViews::setChartPie(bool pie) {
    chart_->setMode(pie ? ChartMode::Pie : ChartMode::Bar);
    // The chart is refreshed directly, whether or not its tab is in front.
    refreshView(*chart_, ResultView::Refresh::Shown);
}

void WindowViews::setSavedScan(std::unique_ptr<SavedScan> saved) {
    // A newly set scan takes on the current measure first, since updateSizeMeasure passes on
    // changes only.
    if (saved) saved->setSizeMeasure(measure_);
    // The views let go of the old one before it goes.
    for (ResultView* view : views_) view->setSavedScan(saved.get());
    // The assignment destroys the previous scan; the pointer the views were just given stays
    // valid, because moving a unique_ptr does not move its object.
    savedScan_ = std::move(saved);
    showFrontView();
}

void WindowViews::stopRefreshing() { refreshTimer_->stop(); }

bool WindowViews::updateSizeMeasure(bool diskUsageWanted) {
    // While disk usage is not wanted this value goes to shownSizeMeasure as it is, and the
    // database is not asked.
    DiskUsageRecords records = DiskUsageRecords::NoRows;
    if (diskUsageWanted) {
        // Looked up only when asked for: an old file is read through once.
        if (!diskUsageRecords_) diskUsageRecords_ = diskUsageRecords(database_.views());
        records = *diskUsageRecords_;
    }
    const SizeMeasure measure = shownSizeMeasure(diskUsageWanted, records);
    // Unchanged measures stop here, so the views do not read everything again for nothing; the
    // result tells the caller whether they were changed.
    if (measure == measure_) return false;
    measure_ = measure;
    // A comparison compares like with like: the saved scan first.
    if (savedScan_) savedScan_->setSizeMeasure(measure);
    for (ResultView* view : views_) view->setSizeMeasure(measure);
    return true;
}

void WindowViews::forgetDiskUsageRecords() { diskUsageRecords_.reset(); }

void WindowViews::scanEnded() {
    // Only a remembered "no rows" goes stale when a scan adds records; other answers are kept,
    // which spares another look-up. An empty optional compares unequal and stays empty.
    if (diskUsageRecords_ == DiskUsageRecords::NoRows) diskUsageRecords_.reset();
}

void WindowViews::refreshOnTimer() {
    runLogged(kWindowModule, "tmrChart_Timer", [&] {
        if (!hooks_.scanRunning()) {
            // No scan runs: each view puts back what the scan's refreshes left.
            for (ResultView* view : views_) view->settle();
            return;
        }
        // Only the front view is refreshed while the scan writes; the others catch up when they
        // are shown or settled.
        if (ResultView* front = frontView()) refreshView(*front, ResultView::Refresh::Live);
    });
}

void WindowViews::connectMap() {
    connect(map_, &MapView::folderOpened, this,
            [this](const QByteArray& key) { hooks_.openFolder("lvwF_Click", key.toStdString()); });
    connect(map_, &MapView::entrySelected, this, [this](const QByteArray& path, bool isFolder) {
        runLogged(kWindowModule, "map_Click", [&] { showMapEntryElsewhere(path.toStdString(), isFolder); });
    });
    connect(map_, &MapView::openContainingFolderRequested, this, [this](const QByteArray& path) {
        // The context is asked for when the command runs, not when the signal is connected, so it
        // reflects the window's state at that time.
        runLogged(kWindowModule, "map_Menu", [&] { openContainingFolderCommand(hooks_.context(), path.toStdString()); });
    });
    connect(map_, &MapView::moveToTrashRequested, this, [this](const QByteArray& path, qint64 size) {
        runLogged(kWindowModule, "map_Menu", [&] {
            moveToTrashCommand(hooks_.context(), path.toStdString(), static_cast<double>(size));
        });
    });
}

void WindowViews::showMapEntryElsewhere(const std::string& path, bool isFolder) {
    if (isFolder) {
        // The folder's node, when the tree shows it, becomes the current one
        // (the selected folder, which the views show, stays).
        if (QTreeWidgetItem* node = findNode(&tree_, path)) {
            // A folder without a node in the tree is passed over silently, and the tree is not
            // expanded to reach it.
            tree_.scrollToItem(node);
            tree_.setCurrentItem(node, 0, QItemSelectionModel::NoUpdate);
        }
        return;
    }
    // A file's row in the files list, when the list shows its folder.
    const std::int64_t row = filesList_->rows().find(path);
    // A negative row means the list does not hold this path, for instance because it shows another
    // folder; its current row then stays.
    if (row < 0) return;
    const QModelIndex index = filesList_->model()->index(static_cast<int>(row), 0);
    filesList_->setCurrentIndex(index);
    filesList_->scrollTo(index);
}

}  // namespace quarrion
