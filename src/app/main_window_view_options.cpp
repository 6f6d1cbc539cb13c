// MainWindow's View menu options beyond the chart: which size the views show
// ("Show Disk Usage") and what the next scans leave out ("Stay on One File
// System", "Exclude Patterns...").

#include "app/main_window.h"

#include "app/exclude_patterns_dialog.h"
#include "app/status_panels.h"
#include "scan/scan_session.h"
#include "store/scan_comparison.h"

#include <QLabel>

namespace quarrion {
namespace {

// The size panel's words: nothing while the apparent size is all that was asked for.
QString sizePanelText(bool diskUsageWanted, SizeMeasure shown) {
    if (!diskUsageWanted) return {};
    if (shown == SizeMeasure::DiskUsage) return QStringLiteral("Sizes: disk usage");
    return QStringLiteral("This scan holds no disk usage: sizes are apparent");
}

}  // namespace

bool MainWindow::updateSizeMeasure() {
    bool changed = false;
    runCommand("showSizeMeasure", [&] {
        const bool wanted = settings().showDiskUsage;
        DiskUsageRecords records = DiskUsageRecords::NoRows;
        if (wanted) {
            // Looked up only when asked for: an old file is read through once.
            if (!diskUsageRecords_) diskUsageRecords_ = diskUsageRecords(database().views());
            records = *diskUsageRecords_;
        }
        const SizeMeasure measure = shownSizeMeasure(wanted, records);
        statusPanels_->setSizePanelText(sizePanelText(wanted, measure));
        if (measure == measure_) return;
        measure_ = measure;
        // A comparison compares like with like: the saved scan first.
        if (savedScan_) savedScan_->setSizeMeasure(measure);
        for (ResultView* view : views_) view->setSizeMeasure(measure);
        changed = true;
    });
    return changed;
}

void MainWindow::showSizeMeasure() {
    // The other views read afresh when their tab comes to the front.
    if (updateSizeMeasure()) showFrontView();
}

MainWindow::ScanSettings MainWindow::nextScanSettings() const {
    if (pendingScanSettings_) return *pendingScanSettings_;
    return {scan_->settings().oneFileSystem, scan_->settings().excludePatterns};
}

void MainWindow::changeScanSettings(ScanSettings next) {
    // A running scan read them as it started, on its own thread: they change
    // once it has ended, before any scan that follows it starts.
    pendingScanSettings_ = std::move(next);
    if (!scan_->running()) applyPendingScanSettings();
}

void MainWindow::applyPendingScanSettings() {
    if (!pendingScanSettings_) return;
    Settings& settings = session_.settings();
    settings.oneFileSystem = pendingScanSettings_->oneFileSystem;
    settings.excludePatterns = std::move(pendingScanSettings_->excludePatterns);
    pendingScanSettings_.reset();
}

void MainWindow::editExcludePatterns() {
    ScanSettings next = nextScanSettings();
    ExcludePatternsDialog dialog(next.excludePatterns, this);
    runModalDialog(*hooks_, dialog);
    if (dialog.result() != QDialog::Accepted) return;
    next.excludePatterns = dialog.patterns();
    changeScanSettings(std::move(next));
}

}  // namespace quarrion
