// Which mounts become drives and network shares, from sample mountinfo texts.

#include "platform/mounts.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrion {
namespace {

using test::TempDir;
using test::makeDir;
using test::writeFile;

// One mountinfo line; options and optional fields as the kernel writes them.
std::string line(int id, const std::string& device, const std::string& root, const std::string& point,
                 const std::string& type, const std::string& source, const std::string& options = "rw,relatime") {
    // The parent id is 1 in every line, so these samples express mount order by line order alone.
    // Text goes in unescaped, so a caller must write a blank in a path as \040 or the fields
    // shift.
    return std::to_string(id) + " 1 " + device + " " + root + " " + point + " " + options +
           " shared:1 - " + type + " " + source + " rw\n";
}

// Reduces the table to its drive roots in table order, so tests can compare whole lists when the
// type does not matter.
std::vector<std::string> roots(const MountTable& table) {
    std::vector<std::string> result;
    for (const LocalDrive& drive : table.drives) result.push_back(drive.root);
    return result;
}

TEST(MountInfoParsing, ReadsFieldsAroundTheOptionalFields) {
    // The first line has two optional fields and the second has none. The parser therefore cannot
    // count on fixed positions after the options; the lone "-" marks where the file system type
    // follows.
    auto entries = parseMountInfo(
        "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 shared:7 - ext3 /dev/root rw,errors=continue\n"
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mountId, 36);
    EXPECT_EQ(entries[0].parentId, 35);
    EXPECT_EQ(entries[0].device, "98:0");
    EXPECT_EQ(entries[0].root, "/mnt1");
    EXPECT_EQ(entries[0].mountPoint, "/mnt2");
    EXPECT_EQ(entries[0].mountOptions, "rw,noatime");
    EXPECT_EQ(entries[0].fsType, "ext3");
    EXPECT_EQ(entries[0].source, "/dev/root");
    EXPECT_EQ(entries[0].superOptions, "rw,errors=continue");
    EXPECT_EQ(entries[1].fsType, "proc");
}

TEST(MountInfoParsing, SkipsLinesWithoutTheMountInfoLayout) {
    // The first three lines have too few fields, the fourth stops after the type with no source or
    // super options, and the fifth has "x" where the mount id must be a number.
    auto entries = parseMountInfo("garbage\n\n1 2 3\n36 35 98:0 / /x rw - ext4\nx 1 8:1 / / rw - ext4 /dev/a rw\n");
    EXPECT_TRUE(entries.empty());
}

TEST(MountInfoParsing, DecodesOctalEscapesInPaths) {
    // The doubled backslashes put the three escapes into the text as the kernel writes them: \040
    // is a blank, \134 a backslash (octal 134 is 92) and \011 a tab. Decoding must come after the
    // line is split at blanks, or "My Disk" would become two fields.
    auto entries = parseMountInfo(line(40, "8:2", "/", "/media/ann/My\\040Disk\\134x\\011", "vfat", "/dev/sdb1"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mountPoint, "/media/ann/My Disk\\x\t");
    EXPECT_EQ(decodeMountField("a\\04"), "a\\04");  // too short to be an escape
    EXPECT_EQ(decodeMountField("a\\09x"), "a\\09x");  // 9 is no octal digit
}

TEST(MountClassification, GivesEachKindItsDriveType) {
    TempDir sys;
    // A small imitation of sysfs. Only the disk folders hold a "removable" file, so for sda1 and
    // sdb1 the answer has to come from the disk that contains the partition folder.
    writeFile(sys / "block/sda/removable", "0\n");
    makeDir(sys / "block/sda/sda1");
    writeFile(sys / "block/sdb/removable", "1\n");
    makeDir(sys / "block/sdb/sdb1");
    // The discs are recognised with no entry for sr0 or sr1 in the sample sysfs. "/tank" has a
    // source that is no device path and still counts as a fixed drive.
    std::string text = line(1, "8:1", "/", "/", "ext4", "/dev/sda1") +
                       line(2, "8:17", "/", "/media/ann/STICK", "vfat", "/dev/sdb1") +
                       line(3, "11:0", "/", "/media/cdrom", "iso9660", "/dev/sr0") +
                       line(4, "11:1", "/", "/media/dvd", "udf", "/dev/sr1") +
                       line(5, "0:40", "/", "/tmp", "tmpfs", "tmpfs") +
                       line(6, "0:41", "/", "/mnt/ram", "ramfs", "ramfs") +
                       line(7, "0:42", "/", "/tank", "zfs", "tank") +
                       line(8, "8:18", "/", "/data", "xfs", "/dev/sdb2");  // removable disk, no partition folder
    // The sysfs path is passed without its trailing slash. Drives are expected in the order of the
    // mount lines.
    MountTable table = classifyMounts(parseMountInfo(text), sys.path().substr(0, sys.path().size() - 1));
    std::vector<LocalDrive> expected = {{"/", kDriveFixed},          {"/media/ann/STICK/", kDriveRemovable},
                                        {"/media/cdrom/", kDriveOptical}, {"/media/dvd/", kDriveOptical},
                                        {"/tmp/", kDriveRamDisk},     {"/mnt/ram/", kDriveRamDisk},
                                        {"/tank/", kDriveFixed},      {"/data/", kDriveFixed}};
    // Stops the test on a size mismatch, before the loop could index past the end of the drives.
    ASSERT_EQ(table.drives.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(table.drives[i].root, expected[i].root);
        EXPECT_EQ(table.drives[i].type, expected[i].type) << expected[i].root;
    }
    EXPECT_TRUE(table.network.empty());
}

TEST(MountClassification, LeavesOutWhatIsNoDrive) {
    // The file system type alone does not decide. A tmpfs at "/dev/shm", at "/run" or mounted
    // read-only is left out, though a writable one at "/tmp" is a RAM disk. The read-only squashfs
    // image and the overlay below "/var/lib/docker" are dropped as well.
    std::string text = line(1, "254:0", "/", "/", "ext4", "/dev/vda") +
                       line(2, "0:21", "/", "/proc", "proc", "proc") +
                       line(3, "0:22", "/", "/sys", "sysfs", "sysfs") +
                       line(4, "0:6", "/", "/dev", "devtmpfs", "udev") +
                       line(5, "0:25", "/", "/dev/pts", "devpts", "devpts") +
                       line(6, "0:24", "/", "/dev/shm", "tmpfs", "tmpfs") +
                       line(7, "0:26", "/", "/run", "tmpfs", "tmpfs") +
                       line(8, "0:27", "/", "/run/user/1000", "tmpfs", "tmpfs") +
                       line(9, "0:30", "/", "/sys/fs/cgroup", "cgroup2", "cgroup2") +
                       line(10, "0:31", "/", "/proc/sys/fs/binfmt_misc", "autofs", "systemd-1") +
                       line(11, "0:32", "/", "/sys/kernel/debug", "debugfs", "debugfs") +
                       line(12, "7:0", "/", "/snap/core22/1380", "squashfs", "/dev/loop0", "ro,nodev") +
                       line(13, "0:33", "/", "/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse") +
                       line(14, "0:34", "/", "/var/lib/docker/overlay2/x/merged", "overlay", "overlay") +
                       line(15, "0:35", "/", "/mnt/locked", "tmpfs", "none", "ro,nosuid") +
                       line(16, "0:36", "/", "/run/netns/a", "nsfs", "nsfs") +
                       line(17, "0:37", "/", "/dev/mqueue", "mqueue", "mqueue");
    // A sysfs path that does not exist keeps the disks of the test machine out of the result. The
    // root disk must still be listed without it.
    MountTable table = classifyMounts(parseMountInfo(text), "/nonexistent-sysfs");
    EXPECT_EQ(roots(table), std::vector<std::string>{"/"});
    EXPECT_TRUE(table.network.empty());
}

TEST(MountClassification, KeepsAContainersOverlayRoot) {
    // The same type is dropped elsewhere, but at "/" it is the container's own root, and without
    // it the container would show no drive.
    std::string text = line(1, "0:50", "/", "/", "overlay", "overlay");
    EXPECT_EQ(roots(classifyMounts(parseMountInfo(text))), std::vector<std::string>{"/"});
}

TEST(MountClassification, DropsBindMountsOfFoldersAlreadyShown) {
    // A mount is dropped when an earlier one of the same device already shows its root or a folder
    // above it. Device 8:2 is shown whole at "/data", so its "/home" adds nothing new. "/@home"
    // starts with the text "/@" but is not inside it, so the comparison must respect whole path
    // components; "/@home/ann" is inside "/@home" and goes.
    std::string text = line(1, "8:1", "/", "/", "ext4", "/dev/sda1") +
                       line(2, "8:2", "/", "/data", "ext4", "/dev/sda2") +
                       line(3, "8:2", "/home", "/home", "ext4", "/dev/sda2") +          // below /data's root
                       line(4, "8:2", "/", "/mnt/again", "ext4", "/dev/sda2") +         // same root, later
                       line(5, "8:3", "/@", "/srv", "btrfs", "/dev/sda3") +             // subvolumes side by side
                       line(6, "8:3", "/@home", "/srv/home", "btrfs", "/dev/sda3") +
                       line(7, "8:3", "/@home/ann", "/srv/ann", "btrfs", "/dev/sda3");  // inside @home
    EXPECT_EQ(roots(classifyMounts(parseMountInfo(text), "/nonexistent-sysfs")),
              (std::vector<std::string>{"/", "/data/", "/srv/", "/srv/home/"}));
}

TEST(MountClassification, KeepsOnlyTheTopMountOfAMountPoint) {
    // The tmpfs is mounted over the ext4 at "/mnt" and hides it, so the later line wins and a
    // single drive remains for that path.
    std::string text = line(1, "8:1", "/", "/", "ext4", "/dev/sda1") +
                       line(2, "8:2", "/", "/mnt", "ext4", "/dev/sda2") +
                       line(3, "0:40", "/", "/mnt", "tmpfs", "tmpfs");
    MountTable table = classifyMounts(parseMountInfo(text), "/nonexistent-sysfs");
    ASSERT_EQ(table.drives.size(), 2u);
    EXPECT_EQ(table.drives[1].root, "/mnt/");
    EXPECT_EQ(table.drives[1].type, kDriveRamDisk);
}

TEST(MountClassification, ListsNetworkSharesWithMountPointAndSource) {
    // Each share has its own device number, so the rule for repeated mounts of one device does not
    // come into play.
    std::string text = line(1, "8:1", "/", "/", "ext4", "/dev/sda1") +
                       line(2, "0:50", "/", "/mnt/nfs", "nfs", "fileserver:/export/home") +
                       line(3, "0:51", "/", "/mnt/nfs4", "nfs4", "fileserver:/") +
                       line(4, "0:52", "/", "/mnt/My\\040Share", "cifs", "//nas/share") +
                       line(5, "0:53", "/", "/home/ann/remote", "fuse.sshfs", "ann@host:/srv") +
                       line(6, "0:54", "/", "/mnt/smb3", "smb3", "//nas/other");
    MountTable table = classifyMounts(parseMountInfo(text), "/nonexistent-sysfs");
    // Network mounts go only into the network list, never among the drives as well.
    EXPECT_EQ(roots(table), std::vector<std::string>{"/"});
    std::vector<std::pair<std::string, std::string>> expected = {
        {"/mnt/nfs/", "fileserver:/export/home"}, {"/mnt/nfs4/", "fileserver:/"},
        {"/mnt/My Share/", "//nas/share"},        {"/home/ann/remote/", "ann@host:/srv"},
        {"/mnt/smb3/", "//nas/other"}};
    ASSERT_EQ(table.network.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // The local name is the decoded mount point with a slash added; the remote name is the
        // source exactly as written, whether "host:/path", "//host/share" or "user@host:/path".
        EXPECT_EQ(table.network[i].localName, expected[i].first);
        EXPECT_EQ(table.network[i].remoteName, expected[i].second);
    }
}

TEST(MountTableFile, KeepsOnlyDrivesWhoseRootIsAFolder) {
    TempDir dir;
    makeDir(dir / "disk");
    writeFile(dir / "hosts", "127.0.0.1 localhost\n");
    std::string disk = dir / "disk";
    std::string hosts = dir / "hosts";
    // The mount points are real paths in the temporary folder, because reading the table looks at
    // the disk, while the classification tests above use made-up paths. The second line mounts a
    // single file, as containers do with their hosts file. Its device differs from the first, so
    // only the folder check can remove it.
    writeFile(dir / "mountinfo", line(1, "8:1", "/", disk, "ext4", "/dev/sda1") +
                                     line(2, "8:9", "/containers/x/hosts", hosts, "ext4", "/dev/sdz1") +
                                     line(3, "0:50", "/", dir / "gone", "nfs", "srv:/x"));
    MountTable table = readMountTable(dir / "mountinfo", dir / "no-sysfs");
    EXPECT_EQ(roots(table), std::vector<std::string>{disk + "/"});
    // The share's mount point "gone" does not exist, yet it is listed. Probing a network mount can
    // block for a long time when its server does not answer.
    ASSERT_EQ(table.network.size(), 1u);  // shares are not probed
    // An unreadable table yields no drives and no error.
    EXPECT_TRUE(readMountTable(dir / "missing").drives.empty());
}

TEST(FileSystemKinds, PseudoAndNetworkTypesAreRecognised) {
    // These types are ruled out by name alone, wherever they are mounted.
    for (const char* type : {"proc", "sysfs", "devtmpfs", "cgroup", "cgroup2", "debugfs", "tracefs",
                             "securityfs", "pstore", "bpf", "configfs", "fusectl", "mqueue", "hugetlbfs",
                             "autofs", "devpts", "nsfs"}) {
        EXPECT_TRUE(isPseudoFileSystem(type)) << type;
    }
    // tmpfs is not in this group, since it may be a RAM disk; leaving out "/run" therefore depends
    // on other rules. nfs is not pseudo either, so it can reach the network check.
    for (const char* type : {"ext4", "tmpfs", "nfs", "btrfs"}) EXPECT_FALSE(isPseudoFileSystem(type)) << type;
    // The FUSE type is matched with its subtype: "fuse.sshfs" is a network share, while
    // "fuse.gvfsd-fuse" in the test above yields neither a drive nor a share.
    for (const char* type : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p"}) {
        EXPECT_TRUE(isNetworkFileSystem(type)) << type;
    }
    EXPECT_FALSE(isNetworkFileSystem("ext4"));
}

}  // namespace
}  // namespace quarrion
