#pragma once
// KeptFolderAttributes: a folder's attributes (FolderAttributes) as the walk
// keeps them from the folder's entry until its row is written: the values
// side by side and which of them are known in one byte, 48 bytes where the
// optionals take 80. A chain of folders tens of thousands deep keeps one per
// folder.

#include "scan/scan_row_writer.h"

#include <cstdint>

namespace quarrion {

class KeptFolderAttributes {
public:
    KeptFolderAttributes() = default;
    explicit KeptFolderAttributes(const FolderAttributes& attributes);
    // The attributes as given, each optional known or not as it was.
    FolderAttributes attributes() const;

private:
    std::int64_t dateAccessed_ = 0;
    std::int64_t dateModified_ = 0;
    std::int64_t allocatedSize_ = 0;
    std::int64_t ownSize_ = 0;
    std::uint64_t device_ = 0;
    uid_t ownerUid_ = 0;
    std::uint8_t known_ = 0;  // a bit per optional
};

}  // namespace quarrion
