#include "scan/walk_totals.h"

#include "platform/path_parts.h"

namespace quarrion {

WalkTotals::WalkTotals(Database& db) : stored_(db) {}

void WalkTotals::beginWalk(const std::string& folderKey, bool careful) {
    careful_ = careful;
    ownFilesInMemory_ = false;
    writing_ = true;
    open_.clear();
    walked_.clear();
    depth_ = 0;
    restoreAbove_.clear();
    if (!stored_.available()) return;
    for (const std::string& above : foldersAbove(folderKey)) {
        if (!stored_.has(above)) continue;
        stored_.remove(above);
        restoreAbove_.push_back(above);
    }
}

void WalkTotals::enterFolder(const std::string& folderKey) {
    if (depth_ == open_.size())
        open_.emplace_back();
    else
        open_[depth_].clear();
    if (careful_) {
        if (depth_ == walked_.size()) {
            walked_.emplace_back();
        } else {
            walked_[depth_].totals.clear();
            walked_[depth_].names.clear();
        }
        walked_[depth_].ownFilesCounted = ownFilesInMemory_;
    }
    ++depth_;
    if (careful_ && writing_) stored_.remove(folderKey);
}

void WalkTotals::addFile(std::string_view extension, std::string_view owner, std::int64_t size,
                         std::int64_t allocatedSize) {
    if (depth_ == 0) return;
    if (!careful_)
        open_[depth_ - 1].addFile(extension, owner, size, allocatedSize);
    else if (ownFilesInMemory_)
        walked_[depth_ - 1].totals.addFile(extension, owner, size, allocatedSize);
}

void WalkTotals::addKeptFile(std::string_view extension, std::string_view owner, std::int64_t size,
                             std::int64_t allocatedSize) {
    if (ownFilesInMemory_ && depth_ > 0) walked_[depth_ - 1].totals.addFile(extension, owner, size, allocatedSize);
}

void WalkTotals::leaveFolder(const std::string& folderKey, const std::vector<std::string_view>* otherFoldersBelow) {
    if (depth_ == 0) return;
    const FolderTotals& totals = open_[--depth_];
    if (!stored_.available() || !writing_) return;
    if (careful_) {
        StoredTotals::WalkedFolders& walked = walked_[depth_];
        // The folders walked below it count as their visits found them; the
        // folder above learns of it the same way.
        FolderTotals combined = otherFoldersBelow && walked.ownFilesCounted
                                    ? stored_.combined(folderKey, walked, *otherFoldersBelow)
                                    : stored_.combined(folderKey, walked);
        // What it knew of the folders below it is used up: the climb back up
        // a deep chain holds no folder's names but the one being left.
        walked.names.clear();
        // Its stored totals went when its visit began.
        stored_.store(folderKey, combined, /*replacing=*/false);
        if (depth_ > 0) {
            walked_[depth_ - 1].totals.merge(combined);
            walked_[depth_ - 1].names.emplace(folderKey.substr(PathView(folderKey).parentFolder().size()));
        }
        return;
    }
    if (depth_ > 0) open_[depth_ - 1].merge(totals);
    // A fresh walk's folders have nothing stored, and most are small.
    if (totals.fileCount() >= kMinFilesForStoredTotals) stored_.store(folderKey, totals, /*replacing=*/false);
}

void WalkTotals::endWalk() {
    if (!writing_) return;
    // Nearest first: each folder's totals use those of the folder below it.
    for (const std::string& above : restoreAbove_) stored_.store(above, stored_.combined(above));
    restoreAbove_.clear();
}

}  // namespace quarrion
