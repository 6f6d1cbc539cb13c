#pragma once
// WalkPlace: a folder's position in the depth-first order of a walk, the
// order in which the readers' queue hands out folders. The top folder comes
// first; a folder's subfolders come after it, in the order it listed them,
// each followed by everything below it. A place is its index among its
// parent's subfolders after its parent's place, the parent's shared rather
// than copied, so a chain tens of thousands of folders deep costs a few
// dozen bytes per folder, not a copy of every position above it.

#include <cstdint>
#include <memory>

namespace quarrion {

class WalkPlace {
public:
    // The top folder's place.
    static std::shared_ptr<const WalkPlace> top();
    // The place of the index-th subfolder of the folder at parent (not null).
    static std::shared_ptr<const WalkPlace> subfolder(std::shared_ptr<const WalkPlace> parent, std::uint32_t index);

    WalkPlace(std::shared_ptr<const WalkPlace> parent, std::uint32_t index, std::uint32_t depth)
        : parent_(std::move(parent)), index_(index), depth_(depth) {}
    // Releases the places above without recursion, however deep.
    ~WalkPlace();
    WalkPlace(const WalkPlace&) = delete;
    WalkPlace& operator=(const WalkPlace&) = delete;

    // True when a comes before b in the walk (a folder before those below
    // it); places compare by their indexes, made from one top or not. Costs
    // a step per folder between each place and the deepest place both share.
    friend bool comesBefore(const WalkPlace& a, const WalkPlace& b);

private:
    std::shared_ptr<const WalkPlace> parent_;  // null for the top
    std::uint32_t index_;
    std::uint32_t depth_;  // folders above it
};

}  // namespace quarrion
