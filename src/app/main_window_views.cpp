// MainWindow's result views: the chart and the three lists on their tab pages,
// the hooks that rebuild them for the selected folder, and the chart timer.

#include "app/main_window.h"

#include "scan/scan_recorder.h"
#include "tree/folder_tree.h"
#include "store/scan_comparison.h"
#include "views/file_folder_list.h"
#include "views/list_icons.h"
#include "views/size_chart.h"
#include "views/totals_list.h"

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quarrion {
namespace {

// Milliseconds between two calls of refreshViewsOnTimer, so rows written by a running scan can
// take about three seconds to appear in the front view.
constexpr int kChartTimerMs = 3000;

}  // namespace

// The chart and the three lists are made together, so refreshViewsOnTimer tests only sizeChart_
// before it uses them all. Methods that may be called earlier test the pointer they need.
void MainWindow::initializeChart() {
    ScanDatabase& db = session_.database();
    Settings& settings = session_.settings();
    sizeChart_ = new SizeChart(db);
    filesList_ = new FileFolderList(db, settings, *messages_);
    typesList_ = new FileTypeList(db, settings);
    ownersList_ = new UserList(db, settings);
    resultTabs_->pageLayout(ResultTabs::kChartTab)->addWidget(sizeChart_);
    resultTabs_->pageLayout(ResultTabs::kFilesTab)->addWidget(filesList_);
    resultTabs_->pageLayout(ResultTabs::kTypesTab)->addWidget(typesList_);
    resultTabs_->pageLayout(ResultTabs::kOwnersTab)->addWidget(ownersList_);
    new ResultListIconTimer(filesList_);

    connect(sizeChart_, &SizeChart::folderClicked, this,
            [this](const QByteArray& key) { openChartFolder(key.toStdString()); });
    connect(filesList_, &FileFolderList::folderActivated, this,
            [this](const QByteArray& key) { openFolderRow(key.toStdString()); });

    chartTimer_ = new QTimer(this);
    chartTimer_->setInterval(kChartTimerMs);
    connect(chartTimer_, &QTimer::timeout, this, &MainWindow::refreshViewsOnTimer);
    // The timer is started here whether or not a scan is running; each tick decides what there is
    // to do.
    chartTimer_->start();
}

void MainWindow::setSavedScan(std::unique_ptr<SavedScan> saved) {
    // updateSizeMeasure passes a measure on only when it changes, so a scan arriving later has to
    // be given the current one here.
    if (saved) saved->setSizeMeasure(measure_);
    // The views let go of the old one before it goes.
    if (filesList_) filesList_->setSavedScan(saved.get());
    if (sizeChart_) sizeChart_->setSavedScan(saved.get());
    // Moving the unique_ptr leaves the SavedScan at the same address, so the pointers just handed
    // to the views stay valid. This assignment destroys the previous scan; a null argument leaves
    // no comparison.
    savedScan_ = std::move(saved);
    showTabView(resultTabs_->currentIndex());
}

void MainWindow::resetChartPager() {
    if (sizeChart_) sizeChart_->resetPager();
}

// Each view's rebuild is a command of its own: its failure is logged under
// its own name and what called it goes on.
void MainWindow::refreshChart() {
    if (sizeChart_) runCommand("updateGraph", [this] { sizeChart_->refreshChart(selectedFolderKey()); });
}

void MainWindow::refreshFilesList() {
    if (filesList_) runCommand("updateFileFolderListview", [this] { filesList_->updateFolder(selectedFolderKey()); });
}

void MainWindow::refreshTypesList() {
    if (typesList_) runCommand("updateFileTypeListview", [this] { typesList_->updateFolder(selectedFolderKey()); });
}

void MainWindow::refreshOwnersList() {
    if (ownersList_) runCommand("updateUserListview", [this] { ownersList_->updateFolder(selectedFolderKey()); });
}

void MainWindow::resetResultLists() {
    if (filesList_) filesList_->resetRefreshState();
    if (typesList_) typesList_->resetRefreshState();
    if (ownersList_) ownersList_->resetRefreshState();
}

// Applies to the types and owners lists only; the files list and the chart are not told.
void MainWindow::setViewsReadInBackground(bool background) {
    if (typesList_) typesList_->setReadsInBackground(background);
    if (ownersList_) ownersList_->setReadsInBackground(background);
}

// The order matters: while diskUsageRecords_ is set, updateSizeMeasure uses it without asking the
// database, so the old answer has to go first. Its result is ignored because showTabView runs at
// the end anyway.
void MainWindow::showReplacedRecords() {
    forgetDiskUsageRecords();
    updateSizeMeasure();
    resetResultLists();
    if (sizeChart_) {
        sizeChart_->showEmptyState();
        sizeChart_->resetPager();
    }
    showItemCount();
    const int front = resultTabs_->currentIndex();
    // With the files tab in front (1), the chart is rebuilt here and showTabView(1) follows. With
    // the chart in front (0), it is left to showTabView alone.
    if (front != ResultTabs::kChartTab) refreshChart();
    showTabView(front);
}

// Gives null for the chart tab and for an index outside the tabs, such as the -1 of a tab widget
// without a current page, so callers must test the result.
ResultList* MainWindow::listOfTab(int index) const {
    switch (index) {
        case ResultTabs::kFilesTab: return filesList_;
        case ResultTabs::kTypesTab: return typesList_;
        case ResultTabs::kOwnersTab: return ownersList_;
        default: return nullptr;
    }
}

void MainWindow::sortFrontList(int index) {
    if (ResultList* list = listOfTab(index)) list->sortBySavedColumn(true);
}

// With no scan running, a tick only sorts lists that are unsorted and reads nothing for the
// others. During a scan it turns sorting off in all three lists but refreshes just the front view:
// with the owners tab in front, only refreshOwnersList runs.
void MainWindow::refreshViewsOnTimer() {
    if (!sizeChart_ || unloading_) return;
    runCommand("tmrChart_Timer", [&] {
        ResultList* lists[] = {filesList_, typesList_, ownersList_};
        if (!recorder_->processing) {
            // The scan has ended: put each list back into its saved order.
            for (ResultList* list : lists)
                if (!list->rows().sorted()) list->sortBySavedColumn(false);
            return;
        }
        // While the scan fills the views their rows stay in arrival order.
        for (ResultList* list : lists)
            if (list->rows().sorted()) list->rows().setSorted(false);
        switch (resultTabs_->currentIndex()) {
            case ResultTabs::kChartTab: refreshChart(); break;
            case ResultTabs::kFilesTab: refreshFilesList(); break;
            case ResultTabs::kTypesTab: refreshTypesList(); break;
            case ResultTabs::kOwnersTab: refreshOwnersList(); break;
            default: break;
        }
    });
}

// The mode is set before the refresh so that the redraw uses it. Before the chart exists the
// request is dropped, not remembered.
void MainWindow::setChartPie(bool pie) {
    if (!sizeChart_) return;
    sizeChart_->setMode(pie ? ChartMode::Pie : ChartMode::Bar);
    refreshChart();
}

// Takes a key rather than a node, because a key can be looked up again after the tree has been
// rebuilt. A folder that has no node even after the expansion is ignored.
void MainWindow::openChartFolder(const std::string& folderKey) {
    runCommand("tc_OnClick", [&] {
        const QList<QTreeWidgetItem*> selected = folderTree_->selectedItems();
        // Expanding lists the subfolders as nodes, so the clicked one is there.
        if (!selected.isEmpty() && !selected.front()->isExpanded()) selected.front()->setExpanded(true);
        QTreeWidgetItem* node = findNode(folderTree_, folderKey);
        if (!node) return;
        selectTreeNode(folderTree_, node);
        QApplication::processEvents();
        node = findNode(folderTree_, folderKey);  // events may have rebuilt the tree
        if (node) selectFolderNode(node);
    });
}

// Unlike openChartFolder, this neither expands the selected folder nor runs events between finding
// the node and using it, so one lookup is enough.
void MainWindow::openFolderRow(const std::string& folderKey) {
    runCommand("lvwF_Click", [&] {
        if (QTreeWidgetItem* node = selectTreeNode(folderTree_, folderKey)) selectFolderNode(node);
    });
}

}  // namespace quarrion
