// MainWindow's result views: the chart and the three lists on their tab pages,
// the hooks that rebuild them for the selected folder, and tmrChart.

#include "app/main_window.h"

#include "scan/search.h"
#include "settings/error_log.h"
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

constexpr const char* kModule = "frmMain";
constexpr int kChartTimerMs = 3000;

}  // namespace

void MainWindow::initializeChart() {
    ScanDatabase& db = session_.database();
    clsSettings& settings = session_.settings();
    tc_ = new SizeChart(db);
    lvwF_ = new FileFolderList(db, settings);
    lvwT_ = new FileTypeList(db, settings);
    lvwU_ = new UserList(db, settings);
    XTab_->pageLayout(ResultTabs::kChartTab)->addWidget(tc_);
    XTab_->pageLayout(ResultTabs::kFilesTab)->addWidget(lvwF_);
    XTab_->pageLayout(ResultTabs::kTypesTab)->addWidget(lvwT_);
    XTab_->pageLayout(ResultTabs::kOwnersTab)->addWidget(lvwU_);
    new ResultListIconTimer(lvwF_);

    connect(tc_, &SizeChart::folderClicked, this,
            [this](const QByteArray& key) { tc_OnClick(key.toStdString()); });
    connect(lvwF_, &FileFolderList::folderActivated, this,
            [this](const QByteArray& key) { openFolderRow(key.toStdString()); });

    tmrChart_ = new QTimer(this);
    tmrChart_->setInterval(kChartTimerMs);
    connect(tmrChart_, &QTimer::timeout, this, &MainWindow::tmrChart_Timer);
    tmrChart_->start();
}

void MainWindow::setSavedScan(std::unique_ptr<SavedScan> saved) {
    if (saved) saved->setSizeMeasure(measure_);
    // The views let go of the old one before it goes.
    if (lvwF_) lvwF_->setSavedScan(saved.get());
    if (tc_) tc_->setSavedScan(saved.get());
    savedScan_ = std::move(saved);
    showTabView(XTab_->currentIndex());
}

void MainWindow::resetChartPager() {
    if (tc_) tc_->resetPager();
}

void MainWindow::updateGraph() {
    if (tc_) tc_->updateGraph(selectedFolderKey());
}

void MainWindow::updateFileFolderListview() {
    if (lvwF_) lvwF_->updateFolder(selectedFolderKey());
}

void MainWindow::updateFileTypeListview() {
    if (lvwT_) lvwT_->updateFolder(selectedFolderKey());
}

void MainWindow::updateUserListview() {
    if (lvwU_) lvwU_->updateFolder(selectedFolderKey());
}

void MainWindow::resetResultLists() {
    if (lvwF_) lvwF_->resetRefreshState();
    if (lvwT_) lvwT_->resetRefreshState();
    if (lvwU_) lvwU_->resetRefreshState();
}

void MainWindow::setViewsReadInBackground(bool background) {
    if (lvwT_) lvwT_->setReadsInBackground(background);
    if (lvwU_) lvwU_->setReadsInBackground(background);
}

void MainWindow::showReplacedRecords() {
    forgetDiskUsageRecords();
    updateSizeMeasure();
    resetResultLists();
    if (tc_) {
        tc_->showEmptyState();
        tc_->resetPager();
    }
    showItemCount();
    const int front = XTab_->currentIndex();
    if (front != ResultTabs::kChartTab) updateGraph();
    showTabView(front);
}

ResultList* MainWindow::listOfTab(int index) const {
    switch (index) {
        case ResultTabs::kFilesTab: return lvwF_;
        case ResultTabs::kTypesTab: return lvwT_;
        case ResultTabs::kOwnersTab: return lvwU_;
        default: return nullptr;
    }
}

void MainWindow::sortFrontList(int index) {
    if (ResultList* list = listOfTab(index)) list->sortBySavedColumn(true);
}

void MainWindow::tmrChart_Timer() {
    if (!tc_ || unloading_) return;
    try {
        ResultList* lists[] = {lvwF_, lvwT_, lvwU_};
        if (!search_->processing) {
            // The scan has ended: put each list back into its saved order.
            for (ResultList* list : lists)
                if (!list->rows().sorted()) list->sortBySavedColumn(false);
            return;
        }
        // While the scan fills the views their rows stay in arrival order.
        for (ResultList* list : lists)
            if (list->rows().sorted()) list->rows().setSorted(false);
        switch (XTab_->currentIndex()) {
            case ResultTabs::kChartTab: updateGraph(); break;
            case ResultTabs::kFilesTab: updateFileFolderListview(); break;
            case ResultTabs::kTypesTab: updateFileTypeListview(); break;
            case ResultTabs::kOwnersTab: updateUserListview(); break;
            default: break;
        }
    } catch (const std::exception& e) {
        logError(e, kModule, "tmrChart_Timer");
    }
}

void MainWindow::setChartPie(bool pie) {
    if (!tc_) return;
    tc_->setMode(pie ? ChartMode::Pie : ChartMode::Bar);
    updateGraph();
}

void MainWindow::tc_OnClick(const std::string& folderKey) {
    try {
        const QList<QTreeWidgetItem*> selected = tvw_->selectedItems();
        // Expanding lists the subfolders as nodes, so the clicked one is there.
        if (!selected.isEmpty() && !selected.front()->isExpanded()) selected.front()->setExpanded(true);
        QTreeWidgetItem* node = findNode(tvw_, folderKey);
        if (!node) return;
        tvwSelectNode(tvw_, node);
        QApplication::processEvents();
        node = findNode(tvw_, folderKey);  // events may have rebuilt the tree
        if (node) tvw_NodeClick(node);
    } catch (const std::exception& e) {
        logError(e, kModule, "tc_OnClick");
    }
}

void MainWindow::openFolderRow(const std::string& folderKey) {
    try {
        if (QTreeWidgetItem* node = tvwSelectNode(tvw_, folderKey)) tvw_NodeClick(node);
    } catch (const std::exception& e) {
        logError(e, kModule, "lvwF_Click");
    }
}

}  // namespace quarrion
