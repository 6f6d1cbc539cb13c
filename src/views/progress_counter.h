#pragma once
// The window's progress bar while a list copy or a report runs: it counts
// the steps, repaints about a hundred times in all (the work lets no events
// run) and is hidden when the work ends.

#include <cstdint>

class QProgressBar;

namespace quarrion {

class ProgressBarCounter {
public:
    // bar may be null: then only the steps are counted. Not owned.
    explicit ProgressBarCounter(QProgressBar* bar) : bar_(bar) {}

    // Shows the bar at 0 of total steps (a total beyond the bar's range is
    // capped) and starts counting afresh.
    void start(std::int64_t total);
    // One step done; the bar moves every hundredth of total and at the end.
    void step();
    // Hides the bar.
    void hide();
    // The total the counting started with (0 before start).
    std::int64_t total() const { return total_; }

private:
    QProgressBar* bar_;
    std::int64_t total_ = 0;
    std::int64_t done_ = 0;
    std::int64_t step_ = 1;
};

}  // namespace quarrion
