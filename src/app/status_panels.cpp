/*
 * Builds the status bar's widgets once and afterwards only changes what they show. The busy and
 * rate panels have fixed widths, the path label takes the remaining stretch, and the size label
 * sits in the bar's permanent area. One QMovie is reused throughout: it is given a file, attached
 * to the busy label on each start and detached on each stop.
 */
#include "app/status_panels.h"

#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QStackedLayout>
#include <QStatusBar>

namespace quarrion {
namespace {

constexpr int kBusyPanelWidth = 24;
constexpr int kRatePanelWidth = 130;

QLabel* panelLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    // Paths may hold characters such as < or &, which automatic format detection could take for
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(4, 0, 4, 0);
    return label;
}

}  // namespace

StatusPanels::StatusPanels(QStatusBar* bar) : QObject(bar) {
    bar->setAccessibleName(QStringLiteral("Status"));
    busyPanel_ = new QLabel(bar);
    busyPanel_->setObjectName(QStringLiteral("busyPanel"));
    busyPanel_->setAccessibleName(QStringLiteral("Busy"));
    busyPanel_->setFixedWidth(kBusyPanelWidth);
    busyPanel_->setAlignment(Qt::AlignCenter);
    animation_ = new QMovie(this);

    auto* rateHolder = new QWidget(bar);
    rateHolder->setFixedWidth(kRatePanelWidth);
    auto* stack = new QStackedLayout(rateHolder);
    // Both widgets share one rectangle, and neither is hidden for not being the current one, so
    // the progress bar can be shown and hidden by itself.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->setContentsMargins(0, 0, 0, 0);
    ratePanel_ = panelLabel(rateHolder);
    ratePanel_->setObjectName(QStringLiteral("ratePanel"));
    progressBar_ = new QProgressBar(rateHolder);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setTextVisible(false);
    progressBar_->setAccessibleName(QStringLiteral("Progress"));
    progressBar_->setMaximumHeight(16);
    progressBar_->hide();
    stack->addWidget(ratePanel_);
    stack->addWidget(progressBar_);

    pathPanel_ = panelLabel(bar);
    pathPanel_->setObjectName(QStringLiteral("pathPanel"));
    pathPanel_->setMinimumWidth(1);  // long paths are cut, not widening the window

    sizePanel_ = panelLabel(bar);
    sizePanel_->setObjectName(QStringLiteral("sizePanel"));
    sizePanel_->hide();

    bar->addWidget(busyPanel_);
    bar->addWidget(rateHolder);
    bar->addWidget(pathPanel_, 1);
    bar->addPermanentWidget(sizePanel_);
}

void StatusPanels::showSizeMeasure(bool diskUsageWanted, SizeMeasure shown) {
    QString text;
    if (diskUsageWanted)
        text = shown == SizeMeasure::DiskUsage ? QStringLiteral("Sizes: disk usage")
                                               : QStringLiteral("This scan holds no disk usage: sizes are apparent");
    sizePanel_->setText(text);
    sizePanel_->setVisible(!text.isEmpty());
}

void StatusPanels::openBusyAnimation(const std::string& animationFile) {
    // The movie must be at rest before it is given another file.
    stopBusyAnimation();
    animation_->setFileName(QString::fromStdString(animationFile));
    animation_->setCacheMode(QMovie::CacheAll);
}

void StatusPanels::startBusyAnimation() {
    // Without a readable image the label is left alone; a repeated start while playing changes
    // nothing.
    if (!animation_->isValid() || animation_->state() == QMovie::Running) return;
    // Attached at each start, because clear() in stopBusyAnimation detaches the movie from the
    // label.
    busyPanel_->setMovie(animation_);
    animation_->start();
}

// A stopped animation leaves the panel empty rather than showing a still frame.
void StatusPanels::stopBusyAnimation() {
    if (animation_->state() == QMovie::NotRunning) return;
    animation_->stop();
    busyPanel_->clear();
}

}  // namespace quarrion
