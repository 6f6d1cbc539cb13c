// MainWindow's result views: the chart and the three lists on their tab pages,
// what the window tells every view, the refresh of the front one, and the
// views' refresh timer.

#include "app/main_window.h"

#include "scan/scan_session.h"
#include "tree/folder_tree.h"
#include "store/scan_comparison.h"
#include "scan/scan_history.h"
#include "views/file_folder_list.h"
#include "views/history_view.h"
#include "views/list_icons.h"
#include "views/map_view.h"
#include "app/entry_commands.h"
#include "views/size_chart.h"
#include "views/totals_list.h"

#include <QTimer>
#include <QTreeWidget>

namespace quarrion {
namespace {

constexpr int kViewRefreshIntervalMs = 3000;

}  // namespace

void MainWindow::createResultViews() {
    ScanDatabase& db = session_.database();
    Settings& settings = session_.settings();
    sizeChart_ = new SizeChart(db);
    filesList_ = new FileFolderList(db, settings, *messages_);
    auto* typesList = new FileTypeList(db, settings);
    auto* ownersList = new UserList(db, settings);
    mapView_ = new MapView(db);
    historyView_ = new HistoryView(historyStoreLocation(session_.folder(), settings), historyHostName());
    // The result tabs, in order: each view on a tab of its own.
    views_ = {sizeChart_, filesList_, typesList, ownersList, mapView_, historyView_};
    for (ResultView* view : views_) resultTabs_->addView(*view);
    new ResultListIconTimer(filesList_);

    connect(sizeChart_, &SizeChart::folderClicked, this,
            [this](const QByteArray& key) { openFolderOfView("tc_OnClick", key.toStdString()); });
    connect(filesList_, &FileFolderList::folderActivated, this,
            [this](const QByteArray& key) { openFolderOfView("lvwF_Click", key.toStdString()); });
    connectMapView();
    connect(historyView_, &HistoryView::folderOpened, this,
            [this](const QByteArray& key) { openFolderOfView("history_DblClick", key.toStdString()); });

    viewRefreshTimer_ = new QTimer(this);
    viewRefreshTimer_->setObjectName(QStringLiteral("viewRefreshTimer"));
    viewRefreshTimer_->setInterval(kViewRefreshIntervalMs);
    connect(viewRefreshTimer_, &QTimer::timeout, this, &MainWindow::refreshViewsOnTimer);
    viewRefreshTimer_->start();
}

ResultView* MainWindow::frontView() const {
    const int front = resultTabs_->currentIndex();
    return front >= 0 && front < static_cast<int>(views_.size()) ? views_[static_cast<std::size_t>(front)] : nullptr;
}

void MainWindow::setSavedScan(std::unique_ptr<SavedScan> saved) {
    if (saved) saved->setSizeMeasure(measure_);
    // The views let go of the old one before it goes.
    for (ResultView* view : views_) view->setSavedScan(saved.get());
    savedScan_ = std::move(saved);
    showFrontView();
}

// Each view's rebuild is a command of its own: its failure is logged under
// the view's name and what called it goes on.
void MainWindow::refreshView(ResultView& view, ResultView::Refresh refresh) {
    runCommand(view.refreshProcedure(), [&] { view.refreshFolder(selectedFolderKey(), refresh); });
}

void MainWindow::showFrontView() {
    if (ResultView* front = frontView()) refreshView(*front, ResultView::Refresh::Shown);
}

void MainWindow::tellViewsFolderSelected() {
    for (ResultView* view : views_)
        runCommand(view->refreshProcedure(), [&] { view->folderSelected(selectedFolderKey()); });
}

void MainWindow::resetResultViews() {
    for (ResultView* view : views_) view->reset();
}

void MainWindow::setViewsScanRunning(bool running) {
    for (ResultView* view : views_) view->setScanRunning(running);
}

void MainWindow::showReplacedRecords() {
    forgetDiskUsageRecords();
    updateSizeMeasure();
    resetResultViews();
    showItemCount();
    // The views that follow the selection behind other tabs, then the front one.
    tellViewsFolderSelected();
    showFrontView();
}

void MainWindow::refreshViewsOnTimer() {
    if (views_.empty() || closing_) return;
    runCommand("tmrChart_Timer", [&] {
        if (!scan_->running()) {
            // No scan runs: each view puts back what the scan's refreshes left.
            for (ResultView* view : views_) view->settle();
            return;
        }
        if (ResultView* front = frontView()) refreshView(*front, ResultView::Refresh::Live);
    });
}

void MainWindow::setChartPie(bool pie) {
    if (!sizeChart_) return;
    sizeChart_->setMode(pie ? ChartMode::Pie : ChartMode::Bar);
    refreshView(*sizeChart_, ResultView::Refresh::Shown);
}

void MainWindow::openFolderOfView(const char* procedure, const std::string& folderKey) {
    runCommand(procedure, [&] {
        // The folder's level is loaded when it is no node yet (its parent's
        // listing may still be on its way).
        QTreeWidgetItem* node = findNode(folderTree_, folderKey);
        if (!node) node = revealFolderNode(folderTree_, folderKey);
        if (node) node = selectTreeNode(folderTree_, node);
        if (node) selectFolderNode(node);
    });
}

void MainWindow::connectMapView() {
    connect(mapView_, &MapView::folderOpened, this, [this](const QByteArray& key) { openFolderOfView("lvwF_Click", key.toStdString()); });
    connect(mapView_, &MapView::entrySelected, this, [this](const QByteArray& path, bool isFolder) {
        runCommand("map_Click", [&] { showMapEntryElsewhere(path.toStdString(), isFolder); });
    });
    connect(mapView_, &MapView::openContainingFolderRequested, this, [this](const QByteArray& path) {
        runCommand("map_Menu", [&] { openContainingFolderCommand(commandContext(), path.toStdString()); });
    });
    connect(mapView_, &MapView::moveToTrashRequested, this, [this](const QByteArray& path, qint64 size) {
        runCommand("map_Menu", [&] { moveToTrashCommand(commandContext(), path.toStdString(), static_cast<double>(size)); });
    });
}

void MainWindow::showMapEntryElsewhere(const std::string& path, bool isFolder) {
    if (isFolder) {
        // The folder's node, when the tree shows it, becomes the current one
        // (the selected folder, which the views show, stays).
        if (QTreeWidgetItem* node = findNode(folderTree_, path)) {
            folderTree_->scrollToItem(node);
            folderTree_->setCurrentItem(node, 0, QItemSelectionModel::NoUpdate);
        }
        return;
    }
    // A file's row in the files list, when the list shows its folder.
    const std::int64_t row = filesList_->rows().find(path);
    if (row < 0) return;
    const QModelIndex index = filesList_->model()->index(static_cast<int>(row), 0);
    filesList_->setCurrentIndex(index);
    filesList_->scrollTo(index);
}

}  // namespace quarrion
