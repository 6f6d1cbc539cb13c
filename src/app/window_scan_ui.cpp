/*
 * Carries panel texts and the busy pointer from the scan's thread to the widgets. A text is stored
 * as pending under the mutex, then schedule() moves to the window's thread if need be and either
 * shows it or arms the timer. Texts that arrive in between overwrite the pending one, so only the
 * latest is painted.
 */
#include "app/window_scan_ui.h"

#include "widgets/path_text.h"

#include <QApplication>
#include <QLabel>
#include <QThread>

namespace quarrion {

WindowScanUi::WindowScanUi(QLabel* pathPanel, QLabel* ratePanel) : pathPanel_(pathPanel), ratePanel_(ratePanel) {
    panelTimer_.setSingleShot(true);
    QObject::connect(&panelTimer_, &QTimer::timeout, this, [this] { showPending(); });
}

// Qt's override cursors form an application-wide stack, so each one still pushed here must be
// popped.
WindowScanUi::~WindowScanUi() {
    while (busyDepth_ > 0) setBusyPointer(false);
}

bool WindowScanUi::onWindowThread() const { return QThread::currentThread() == thread(); }

void WindowScanUi::setPathPanel(const std::string& text) { setPending(pendingPath_, pathChanged_, text); }

void WindowScanUi::setRatePanel(const std::string& text) { setPending(pendingRate_, rateChanged_, text); }

void WindowScanUi::setPending(QString& pending, bool& changed, const std::string& text) {
    // Converted before locking, so the mutex is held only for the assignment.
    const QString shown = displayText(text);
    {
        std::lock_guard lock(mutex_);
        pending = shown;
        changed = true;
    }
    schedule();
}

// Shows the pending texts now when on the window's thread outside a scan or
// after a quiet spell; otherwise once, kPanelIntervalMs after the last showing.
void WindowScanUi::schedule() {
    if (!onWindowThread()) {
        if (!handOverPosted_.exchange(true))
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the texts are read: one stored later posts a new hand-over,
                    // and none is left unshown.
                    handOverPosted_ = false;
                    schedule();
                },
                Qt::QueuedConnection);
        return;
    }
    if (busyDepth_ == 0 || !sinceShown_.isValid() || sinceShown_.elapsed() >= kPanelIntervalMs) {
        showPending();
    } else if (!panelTimer_.isActive()) {
        // Waits out the rest of the interval: 20 ms after the last showing, the timer runs for 30
        // ms.
        panelTimer_.start(kPanelIntervalMs - static_cast<int>(sinceShown_.elapsed()));
    }
}

void WindowScanUi::showPending() {
    panelTimer_.stop();
    std::lock_guard lock(mutex_);
    if (pathChanged_) pathPanel_->setText(pendingPath_);
    if (rateChanged_) ratePanel_->setText(pendingRate_);
    pathChanged_ = rateChanged_ = false;
    sinceShown_.start();
}

void WindowScanUi::setBusyPointer(bool busy) {
    if (!onWindowThread()) {
        QMetaObject::invokeMethod(this, [this, busy] { setBusyPointer(busy); }, Qt::QueuedConnection);
        return;
    }
    if (busy) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        ++busyDepth_;
    } else if (busyDepth_ > 0) {
        QApplication::restoreOverrideCursor();
        --busyDepth_;
    }
}

}  // namespace quarrion
