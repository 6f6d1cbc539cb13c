#pragma once
// The main window's side of a running scan: the status-bar panels, the busy
// pointer, the window's pending events and the click of a folder chosen while
// the scan ran.

#include "scan/scan_ui.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <functional>

class QLabel;

namespace quarrion {

class WindowScanUi final : public ScanUi {
public:
    using ClickHandler = std::function<void(const std::string& nodeKey)>;

    // The labels stay owned by the window and must outlive this object.
    WindowScanUi(QLabel* pathPanel, QLabel* ratePanel, ClickHandler clickNode);
    ~WindowScanUi() override;

    // While a scan runs (the busy pointer is up) the path panel is repainted
    // at most every kPathPanelIntervalMs: a walk enters thousands of folders a
    // second and painting each path would cost more than the walk. The latest
    // path is always the one shown. Outside a scan text shows at once.
    void setPathPanel(const std::string& text) override;
    void setRatePanel(const std::string& text) override;
    // Nested scans each set and clear the pointer; they are counted so the
    // arrow returns only when the outermost scan clears it.
    void setBusyPointer(bool busy) override;
    void processEvents() override;
    void clickPendingNode(const std::string& nodeKey) override;

    static constexpr int kPathPanelIntervalMs = 50;

private:
    void showPendingPath();
    QLabel* pathPanel_;
    QLabel* ratePanel_;
    ClickHandler clickNode_;
    int busyDepth_ = 0;
    QString pendingPath_;
    QElapsedTimer sincePathShown_;
    QTimer pathTimer_;
};

}  // namespace quarrion
