#include "app/window_scan_ui.h"

#include <QApplication>
#include <QLabel>

namespace quarrion {

WindowScanUi::WindowScanUi(QLabel* pathPanel, QLabel* ratePanel, ClickHandler clickNode)
    : pathPanel_(pathPanel), ratePanel_(ratePanel), clickNode_(std::move(clickNode)) {
    pathTimer_.setSingleShot(true);
    QObject::connect(&pathTimer_, &QTimer::timeout, [this] { showPendingPath(); });
}

WindowScanUi::~WindowScanUi() {
    while (busyDepth_ > 0) setBusyPointer(false);
}

void WindowScanUi::setPathPanel(const std::string& text) {
    // Paths are bytes; invalid UTF-8 shows as replacement characters.
    pendingPath_ = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (busyDepth_ == 0 || !sincePathShown_.isValid() || sincePathShown_.elapsed() >= kPathPanelIntervalMs) {
        showPendingPath();
    } else if (!pathTimer_.isActive()) {
        pathTimer_.start(kPathPanelIntervalMs - static_cast<int>(sincePathShown_.elapsed()));
    }
}

void WindowScanUi::showPendingPath() {
    pathTimer_.stop();
    pathPanel_->setText(pendingPath_);
    sincePathShown_.start();
}

void WindowScanUi::setRatePanel(const std::string& text) {
    ratePanel_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void WindowScanUi::setBusyPointer(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        ++busyDepth_;
    } else if (busyDepth_ > 0) {
        QApplication::restoreOverrideCursor();
        --busyDepth_;
    }
}

void WindowScanUi::processEvents() { QCoreApplication::processEvents(); }

void WindowScanUi::clickPendingNode(const std::string& nodeKey) {
    if (clickNode_) clickNode_(nodeKey);
}

}  // namespace quarrion
