/*
 * Holds at most one pending set of scan options beside the live settings, which stay untouched
 * until the waiting set is applied.
 */
#include "app/scan_option_changes.h"

#include "settings/settings.h"

namespace quarrion {

ScanOptionChanges::Options ScanOptionChanges::next() const {
    if (waiting_) return *waiting_;
    return {settings_.oneFileSystem, settings_.excludePatterns};
}

void ScanOptionChanges::change(Options next, bool scanRunning) {
    // A second change during one scan replaces the first whole.
    waiting_ = std::move(next);
    if (!scanRunning) applyWaiting();
}

void ScanOptionChanges::applyWaiting() {
    if (!waiting_) return;
    addWaitingTo(settings_);
    waiting_.reset();
}

void ScanOptionChanges::addWaitingTo(Settings& values) const {
    if (!waiting_) return;
    values.oneFileSystem = waiting_->oneFileSystem;
    values.excludePatterns = waiting_->excludePatterns;
}

}  // namespace quarrion
