/*
 * Counts steps and moves a progress bar at intervals, repainting it directly.
 */
#include "views/progress_counter.h"

#include <QProgressBar>

#include <algorithm>
#include <climits>

namespace quarrion {

namespace {
int barValue(std::int64_t value) { return static_cast<int>(std::min<std::int64_t>(value, INT_MAX)); }
}  // namespace

void ProgressBarCounter::start(std::int64_t total) {
    total_ = total;
    done_ = 0;
    // With 2,500 steps the bar moves every 25. Below 100 the division gives 0, and the floor of 1
    // keeps the remainder in step() from dividing by zero.
    step_ = std::max<std::int64_t>(1, total / 100);
    if (!bar_) return;
    bar_->setRange(0, barValue(total));
    bar_->setValue(0);
    bar_->show();
    bar_->repaint();
}

void ProgressBarCounter::step() {
    ++done_;
    if (bar_ && (done_ % step_ == 0 || done_ == total_)) {
        bar_->setValue(barValue(done_));
        bar_->repaint();
    }
}

void ProgressBarCounter::hide() {
    if (bar_) bar_->hide();
}

}  // namespace quarrion
