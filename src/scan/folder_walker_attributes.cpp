/*
 * Converts folder attributes between optionals and plain values with a byte of flags: the
 * constructor packs through keep, attributes() unpacks through given, and both must pair a field
 * with the same KnownBit.
 */
#include "scan/folder_walker_attributes.h"

namespace quarrion {
namespace {

// The bits must stay distinct and fit known_, a uint8_t.
enum KnownBit : std::uint8_t {
    kAccessed = 1 << 0,
    kModified = 1 << 1,
    kOwner = 1 << 2,
    kOwnSize = 1 << 3,
    kDevice = 1 << 4,
};

// Keeps value's content in kept and its bit in known when it has one.
template <typename T>
void keep(const std::optional<T>& value, T& kept, std::uint8_t& known, KnownBit bit) {
    // An absent value leaves kept at its initial 0 and the bit clear, so a known 0 stays distinct
    // from an unknown one.
    if (!value) return;
    kept = *value;
    known |= bit;
}

template <typename T>
std::optional<T> given(T kept, std::uint8_t known, KnownBit bit) {
    if (!(known & bit)) return std::nullopt;
    return kept;
}

}  // namespace

KeptFolderAttributes::KeptFolderAttributes(const FolderAttributes& attributes)
    : allocatedSize_(attributes.allocatedSize) {
    // With just an owner and a device given, known_ ends as 4 | 16 = 20.
    keep(attributes.dateAccessed, dateAccessed_, known_, kAccessed);
    keep(attributes.dateModified, dateModified_, known_, kModified);
    keep(attributes.ownerUid, ownerUid_, known_, kOwner);
    keep(attributes.ownSize, ownSize_, known_, kOwnSize);
    keep(attributes.device, device_, known_, kDevice);
}

FolderAttributes KeptFolderAttributes::attributes() const {
    FolderAttributes attributes;
    attributes.dateAccessed = given(dateAccessed_, known_, kAccessed);
    attributes.dateModified = given(dateModified_, known_, kModified);
    attributes.ownerUid = given(ownerUid_, known_, kOwner);
    attributes.allocatedSize = allocatedSize_;
    attributes.ownSize = given(ownSize_, known_, kOwnSize);
    attributes.device = given(device_, known_, kDevice);
    return attributes;
}

}  // namespace quarrion
