#include "scan/unrecorded_chains.h"

#include "platform/path_parts.h"

#include <algorithm>
#include <bit>

namespace quarrion {

void UnrecordedChains::beginWalk(Database& db, const std::string& walkedFolder, bool fresh) {
    db_ = &db;
    chains_.clear();
    along_.clear();
    deepestRecorded_ = 0;
    walkedFolder_ = walkedFolder;
    ownChain_ = 0;
    leftWithoutRows_.clear();
    tooManyLeftWithoutRows_ = false;
    deepestUnrecorded_.reset();
    std::optional<std::vector<UnrecordedChain>> kept = readUnrecordedChains(db, kMostChains + 1);
    if (!kept) return;
    chains_ = std::move(*kept);
    if (fresh) {
        removeUnrecordedChainsAtOrBelow(db, walkedFolder);
        chains_ = *readUnrecordedChains(db, kMostChains + 1);
    }
    if (chains_.size() > kMostChains) {
        // Too many to follow: any folder may be without its row.
        markEveryFolderPossiblyUnrecorded(db);
        chains_ = *readUnrecordedChains(db);
    }
    ownChain_ = addUnrecordedChain(db, walkedFolder, std::nullopt);
}

void UnrecordedChains::enterFolder(const std::string& folderKey) {
    std::uint64_t along = 0;
    const size_t from = along_.empty() ? 0 : PathView(folderKey).parentFolder().size();
    std::uint64_t candidates = along_.empty() ? (chains_.size() == kMostChains ? ~std::uint64_t{0}
                                                                               : (std::uint64_t{1} << chains_.size()) - 1)
                                              : along_.back();
    // Only the part of the key past the parent's is compared: a deep chain's
    // keys are long.
    while (candidates) {
        const int bit = std::countr_zero(candidates);
        candidates &= candidates - 1;
        const UnrecordedChain& chain = chains_[static_cast<size_t>(bit)];
        const std::string& end = chainEnd(chain);
        bool onTheWay;
        if (!chain.deepestFolder && from >= end.size())
            onTheWay = true;  // already below the top of a chain without a deepest folder
        else if (chain.deepestFolder && folderKey.size() > end.size())
            onTheWay = false;
        else {
            const size_t length = std::min(folderKey.size(), end.size());
            onTheWay = std::string_view(folderKey).substr(from, length - from) ==
                       std::string_view(end).substr(from, length - from);
        }
        if (onTheWay) along |= std::uint64_t{1} << bit;
    }
    along_.push_back(along);
}

bool UnrecordedChains::foldersWithoutRowsBelow(const std::string& folderKey,
                                               std::vector<std::string_view>& names) const {
    if (ownChain_ == 0 || along_.empty()) return false;
    for (std::uint64_t along = along_.back(); along; along &= along - 1) {
        const UnrecordedChain& chain = chains_[static_cast<size_t>(std::countr_zero(along))];
        const std::string& end = chainEnd(chain);
        if (folderKey.size() >= end.size()) {
            if (!chain.deepestFolder) return false;  // at or below the top: any folder may be
            continue;                                // the deepest folder itself: none below it
        }
        // The chain's folder directly below this one, when it is on the chain.
        const size_t slash = end.find('/', folderKey.size());
        if (slash == std::string::npos || slash + 1 < chain.topFolder.size()) continue;
        names.push_back(std::string_view(end).substr(folderKey.size(), slash + 1 - folderKey.size()));
    }
    return true;
}

void UnrecordedChains::leaveFolder(const std::string& folderKey, bool recorded) {
    if (along_.empty()) return;
    const std::uint64_t wasAlong = along_.back();
    along_.pop_back();
    if (ownChain_ == 0) return;
    if (!recorded) {
        if (leftWithoutRows_.size() < kMostFoldersNoted)
            leftWithoutRows_.push_back(folderKey);
        else
            tooManyLeftWithoutRows_ = true;
        return;
    }
    for (std::uint64_t along = wasAlong; along; along &= along - 1) {
        const int bit = std::countr_zero(along);
        const UnrecordedChain& chain = chains_[static_cast<size_t>(bit)];
        if (chain.deepestFolder && chain.deepestFolder->size() == folderKey.size())
            deepestRecorded_ |= std::uint64_t{1} << bit;
    }
}

void UnrecordedChains::leaveFolderUnrecorded(const std::string& folderKey) {
    if (along_.empty()) return;
    along_.pop_back();
    if (!deepestUnrecorded_) deepestUnrecorded_ = folderKey;
}

void UnrecordedChains::endWalk() {
    if (ownChain_ == 0) return;
    // What the walk leaves goes in first and its own chain last: a failure
    // part way leaves a chain too many, never one too few.
    if (!tooManyLeftWithoutRows_) {
        for (const std::string& folder : leftWithoutRows_) addUnrecordedChain(*db_, folder, folder);
        // The folders a cancel left open: from the walked one down to the deepest.
        if (deepestUnrecorded_) addUnrecordedChain(*db_, walkedFolder_, *deepestUnrecorded_);
    }
    // A chain is done with once its deepest folder got its row in this walk
    // and its top folder lies at or below the walked one: the walk entered
    // every folder of it, and each that it left without a row is noted now.
    for (size_t i = 0; i < chains_.size(); ++i)
        if ((deepestRecorded_ >> i & 1) && chains_[i].topFolder.starts_with(walkedFolder_))
            removeUnrecordedChain(*db_, chains_[i].id);
    // With too many folders left without rows, the walk's own chain stays
    // whole: any folder below the walked one.
    if (!tooManyLeftWithoutRows_) removeUnrecordedChain(*db_, ownChain_);
    ownChain_ = 0;
}

}  // namespace quarrion
