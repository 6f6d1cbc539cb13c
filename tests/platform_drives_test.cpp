// Drive descriptions and the order of network shares.

#include "platform/drives.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrion {
namespace {

// Checks the texts shown for drives and the order of network shares. Drive type codes map to
// descriptions, and a node text joins a name with a note. Shares are sorted by local name, first
// on a hand-made list and then as read from a sample mount table file.
TEST(DriveDescription, EachTypeCodeHasItsText) {
    struct Case {
        LocalDrive drive;
        std::string description;
    };
    std::vector<Case> cases = {
        {{"/", kDriveUnknown}, "Unknown"},
        {{"/x/", kDriveNoRootDir}, "The root directory does not exist"},
        {{"/media/stick/", kDriveRemovable}, "Removable Drive"},
        {{"E:/", kDriveRemovable}, "Removable Drive"},
        {{"b:/", kDriveRemovable}, "Floppy Disk"},
        {{"A:/", kDriveRemovable}, "Floppy Disk"},
        {{"/", kDriveFixed}, "Hard Drive"},
        {{"/mnt/nfs/", kDriveRemote}, "Network"},
        {{"/media/cdrom/", kDriveOptical}, "Optical Drive"},
        {{"/tmp/", kDriveRamDisk}, "RAM Disk"},
        {{"/odd/", 7}, ""},
        {{"", kDriveRemovable}, "Removable Drive"},
    };
    // A removable drive is a floppy disk only when its root begins with the letter A or B, in
    // either case; "E:/" stays "Removable Drive". The unlisted code 7 gives an empty text, and an
    // empty root must not upset the letter check.
    for (const Case& c : cases) EXPECT_EQ(driveTypeDescription(c.drive), c.description) << c.drive.root;
}

TEST(DriveNodeText, NameBlankAndNoteInParentheses) {
    EXPECT_EQ(driveNodeText("/", "Hard Drive"), "/ (Hard Drive)");
    EXPECT_EQ(driveNodeText("/mnt/nas/", "//nas/share"), "/mnt/nas/ (//nas/share)");
    // The parentheses stay even when the note is empty.
    EXPECT_EQ(driveNodeText("/odd/", ""), "/odd/ ()");
}

TEST(NetworkConnections, SortByLocalNameIgnoringCaseKeepingEqualsInOrder) {
    // "/mnt/b/" and "/mnt/B/" compare as equal here, so their remote names show which came first
    // in the input.
    std::vector<NetworkMount> connections = {
        {"/mnt/z/", "//a/z"}, {"/mnt/H/", "//a/h"}, {"/mnt/b/", "//first"}, {"/mnt/B/", "//second"}, {"/mnt/a/", "//a/a"}};
    sortByLocalName(connections);
    std::vector<std::string> order;
    for (const NetworkMount& c : connections) order.push_back(c.localName + " " + c.remoteName);
    // A case-sensitive sort would put "/mnt/B/" and "/mnt/H/" before "/mnt/a/". The sort must also
    // be stable, so "//first" stays ahead of "//second".
    EXPECT_EQ(order, (std::vector<std::string>{"/mnt/a/ //a/a", "/mnt/b/ //first", "/mnt/B/ //second",
                                               "/mnt/H/ //a/h", "/mnt/z/ //a/z"}));
}

TEST(NetworkConnections, ComeFromTheMountTableSorted) {
    test::TempDir dir;
    test::writeFile(dir / "mountinfo",
                    "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                    "2 1 0:50 / /mnt/zeta rw - nfs4 srv:/z rw\n"
                    "3 1 0:51 / /mnt/Alpha rw - cifs //nas/alpha rw\n");
    MountSources sources{dir / "mountinfo", dir / "sys"};
    std::vector<NetworkMount> connections = getNetworkConnections(sources);
    // The ext4 line is a local drive and adds no connection. The file names zeta before Alpha, so
    // the order checked below comes from sorting.
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_EQ(connections[0].localName, "/mnt/Alpha/");
    EXPECT_EQ(connections[0].remoteName, "//nas/alpha");
    EXPECT_EQ(connections[1].localName, "/mnt/zeta/");
    // A mount table that cannot be read gives an empty list, not an error.
    EXPECT_TRUE(getNetworkConnections({dir / "missing", dir / "sys"}).empty());
}

}  // namespace
}  // namespace quarrion
