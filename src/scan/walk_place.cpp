#include "scan/walk_place.h"

#include "scan/iterative_release.h"

namespace quarrion {

std::shared_ptr<const WalkPlace> WalkPlace::top() { return std::make_shared<const WalkPlace>(nullptr, 0, 0); }

std::shared_ptr<const WalkPlace> WalkPlace::subfolder(std::shared_ptr<const WalkPlace> parent, std::uint32_t index) {
    const std::uint32_t depth = parent->depth_ + 1;
    return std::make_shared<const WalkPlace>(std::move(parent), index, depth);
}

WalkPlace::~WalkPlace() { releaseIteratively(std::move(parent_)); }

bool comesBefore(const WalkPlace& a, const WalkPlace& b) {
    const WalkPlace* x = &a;
    const WalkPlace* y = &b;
    while (x->depth_ > y->depth_) x = x->parent_.get();
    while (y->depth_ > x->depth_) y = y->parent_.get();
    // Up to the deepest place both share: the index nearest the top that
    // differs decides; when none does, one is the other or above it, and
    // the one above comes first.
    int order = 0;
    while (x && y && x != y) {
        if (x->index_ != y->index_) order = x->index_ < y->index_ ? -1 : 1;
        x = x->parent_.get();
        y = y->parent_.get();
    }
    return order != 0 ? order < 0 : a.depth_ < b.depth_;
}

}  // namespace quarrion
