#pragma once
// The main window's side of a running scan: the status-bar panels and the
// busy pointer. The scan calls it on its own thread; everything it is given
// reaches the widgets on the window's thread.

#include "scan/scan_ui.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <mutex>

class QLabel;

namespace quarrion {

class WindowScanUi final : public QObject, public ScanUi {
    Q_OBJECT
public:
    // The labels stay owned by the window and must outlive this object,
    // which must be made on the window's thread.
    WindowScanUi(QLabel* pathPanel, QLabel* ratePanel);
    ~WindowScanUi() override;

    // While a scan runs (the busy pointer is up) the panels are repainted at
    // most every kPanelIntervalMs: a walk enters thousands of folders a
    // second and painting each path would cost more than the walk. The latest
    // text is always the one shown. Outside a scan, text given on the
    // window's thread shows at once.
    void setPathPanel(const std::string& text) override;
    void setRatePanel(const std::string& text) override;
    // Nested scans each set and clear the pointer; they are counted so the
    // arrow returns only when the outermost scan clears it. From another
    // thread the change is made on the window's thread.
    void setBusyPointer(bool busy) override;
    void pulse() override {}

    static constexpr int kPanelIntervalMs = 50;

private:
    bool onWindowThread() const;
    void showPending();
    void schedule();
    // Keeps text (path bytes, shown as display text) for its panel under the
    // lock and schedules the showing.
    void setPending(QString& pending, bool& changed, const std::string& text);
    QLabel* pathPanel_;
    QLabel* ratePanel_;
    int busyDepth_ = 0;  // window thread only
    QElapsedTimer sinceShown_;
    QTimer panelTimer_;
    std::atomic<bool> handOverPosted_ = false;  // one hand-over from the scan's thread at a time
    std::mutex mutex_;  // guards what follows
    QString pendingPath_, pendingRate_;
    bool pathChanged_ = false, rateChanged_ = false;
};

}  // namespace quarrion
