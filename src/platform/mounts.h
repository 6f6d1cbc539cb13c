#pragma once
// The mount table: which mounted file systems a user would call drives, and
// which are network shares. Read from /proc/self/mountinfo; the parsing and
// the classification take their inputs as parameters so they can be tested on
// sample texts and a fake /sys folder.

#include <string>
#include <string_view>
#include <vector>

namespace quarrion {

// One line of mountinfo. Text fields have their octal escapes (\040 for a
// blank, \011, \012, \134) decoded, so they hold the real path bytes.
struct MountEntry {
    int mountId = 0;
    int parentId = 0;
    std::string device;      // "major:minor"
    std::string root;        // the folder of the file system seen at mountPoint ("/" = whole)
    std::string mountPoint;  // as the kernel reports it, no trailing "/" except for "/"
    std::string mountOptions;
    std::string fsType;      // e.g. "ext4", "fuse.sshfs"
    std::string source;      // e.g. "/dev/sda1", "server:/export", "//host/share"
    std::string superOptions;
};

// Parses mountinfo text; lines that do not have the mountinfo layout are skipped.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// Decodes the kernel's octal escapes ("\040" -> " "); other text is kept.
std::string decodeMountField(std::string_view field);

// Kernel and helper file systems whose sizes are not disk space (proc, sysfs,
// cgroup, devpts, ...). The walker does not descend into them.
bool isPseudoFileSystem(std::string_view fsType);

// File systems that reach another machine (nfs, cifs, sshfs, 9p, ...).
bool isNetworkFileSystem(std::string_view fsType);

// The drive type codes the tree describes.
enum DriveType : int {
    kDriveUnknown = 0,
    kDriveNoRootDir = 1,
    kDriveRemovable = 2,
    kDriveFixed = 3,
    kDriveRemote = 4,
    kDriveOptical = 5,
    kDriveRamDisk = 6,
};

// A mount point shown as a drive: root ends in "/".
struct LocalDrive {
    std::string root;
    int type = kDriveUnknown;
};

// A mounted network share: localName is the mount point ending in "/",
// remoteName the mount source.
struct NetworkMount {
    std::string localName;
    std::string remoteName;
};

struct MountTable {
    std::vector<LocalDrive> drives;      // in mountinfo order
    std::vector<NetworkMount> network;   // in mountinfo order
};

// Sorts the mount entries into drives and network shares:
// - pseudo file systems, read-only package images (squashfs, erofs, snapfuse),
//   overlays other than the root folder, desktop helper mounts (gvfs, portals)
//   and RAM file systems in system places (/dev, /run, /sys, /proc) or
//   mounted read-only are left out;
// - a mount covered by a later mount on the same point is left out;
// - a bind mount whose folder is already visible through another mount of the
//   same file system is left out (btrfs subvolumes side by side are kept);
// - tmpfs/ramfs = RAM disk, iso9660/udf = optical, block devices that sysfs
//   marks removable = removable, other block-backed = hard drive.
// sysfsRoot is normally "/sys"; a device counts as removable when
// <sysfsRoot>/block/<disk>/removable reads "1" (partitions are looked up
// below their disk).
MountTable classifyMounts(const std::vector<MountEntry>& entries,
                          const std::string& sysfsRoot = "/sys");

// classifyMounts of the mountinfo file, keeping only drives whose root is a
// folder (a file bound over a file is no drive). Network mounts are not
// probed, so a share that does not answer cannot hang the caller.
// An unreadable file gives an empty table.
MountTable readMountTable(const std::string& mountInfoPath = "/proc/self/mountinfo",
                          const std::string& sysfsRoot = "/sys");

}  // namespace quarrion
