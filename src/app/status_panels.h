#pragma once
// The three panels of the main window's status bar, left to right: a small
// panel holding the busy animation, the rate panel (scan speed, item count)
// with the progress bar laid over it while an export or list copy runs, and
// the path panel (current folder, "Finished in ...") filling the rest, and at
// the right end the size panel, which says which size the views show while
// that is not the apparent size.

#include "store/size_measure.h"

#include <QObject>
#include <string>

class QLabel;
class QMovie;
class QProgressBar;
class QStatusBar;

namespace quarrion {

class StatusPanels : public QObject {
    Q_OBJECT
public:
    // Adds the panels to bar (owned by the window), named by object name
    // "busyPanel", "ratePanel", "progressBar", "pathPanel" and "sizePanel".
    explicit StatusPanels(QStatusBar* bar);

    // Opens the animated image that the busy panel plays; a missing or
    // unreadable file leaves the panel empty when the animation is started.
    void openBusyAnimation(const std::string& animationFile);

    QLabel* ratePanel() const { return ratePanel_; }
    QLabel* pathPanel() const { return pathPanel_; }
    // Says in the size panel which size the views show: nothing (the panel
    // hidden) while disk usage is not wanted, "Sizes: disk usage" while it is
    // shown, and "This scan holds no disk usage: sizes are apparent" while it
    // is wanted but the records hold none.
    void showSizeMeasure(bool diskUsageWanted, SizeMeasure shown);
    // Hidden until a caller shows it; lies over the rate panel.
    QProgressBar* progressBar() const { return progressBar_; }

    // Plays the busy animation over and over; stopping it empties the panel.
    void startBusyAnimation();
    void stopBusyAnimation();

private:
    QLabel* busyPanel_;
    QLabel* ratePanel_;
    QLabel* pathPanel_;
    QLabel* sizePanel_;
    QProgressBar* progressBar_;
    QMovie* animation_;
};

}  // namespace quarrion
