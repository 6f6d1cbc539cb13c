// The attributes a walk keeps for each open folder until its row: given back
// as they were given, each value known or not.
#include "scan/folder_walker_attributes.h"

#include <gtest/gtest.h>

#include <limits>

namespace quarrion {
namespace {

bool sameAttributes(const FolderAttributes& a, const FolderAttributes& b) {
    return a.dateAccessed == b.dateAccessed && a.dateModified == b.dateModified && a.ownerUid == b.ownerUid &&
           a.allocatedSize == b.allocatedSize && a.ownSize == b.ownSize && a.device == b.device;
}

TEST(KeptFolderAttributes, GivesBackEveryAttributeKnownOrNotAsGiven) {
    constexpr auto kLeast = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMost = std::numeric_limits<std::int64_t>::max();
    const FolderAttributes cases[] = {
        {},                                                       // nothing known (a top folder not examined)
        {1'700'000'000, 1'600'000'000, 1000, 4096, 4096, 2049},    // an examined folder
        {0, 0, 0, 0, 0, 0},                                       // known zeros are not unknowns
        {kLeast, kMost, std::numeric_limits<uid_t>::max(), kMost, kLeast, std::numeric_limits<std::uint64_t>::max()},
        {std::nullopt, 5, std::nullopt, 8192, std::nullopt, 7},   // some known
        {5, std::nullopt, 0, 0, 12, std::nullopt},
    };
    for (const FolderAttributes& given : cases) {
        const FolderAttributes back = KeptFolderAttributes(given).attributes();
        EXPECT_TRUE(sameAttributes(back, given))
            << given.dateAccessed.value_or(-1) << " " << given.dateModified.value_or(-1) << " "
            << given.ownerUid.value_or(0) << " " << given.allocatedSize << " " << given.ownSize.value_or(-1);
    }
}

TEST(KeptFolderAttributes, TakesLessRoomThanTheAttributes) {
    EXPECT_LE(sizeof(KeptFolderAttributes), 48u);
    EXPECT_LT(sizeof(KeptFolderAttributes), sizeof(FolderAttributes));
}

}  // namespace
}  // namespace quarrion
