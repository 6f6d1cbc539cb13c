/*
 * Turns mountinfo text into the lists of drives and network shares. readMountTable loads the file,
 * parseMountInfo makes entries of its lines, and classifyMounts first gives each visible entry a
 * type and then drops bind duplicates among those that got one. Entries are passed between these
 * steps as pointers into the parsed vector, whose order decides which mount is the later or the
 * earlier one. Only local devices are looked up in sysfs, and only local drives are checked for
 * being folders at the end.
 */
#include "platform/mounts.h"

#include "platform/file_system.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace quarrion {

namespace {

bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }

// The fields are slices of line and live no longer than its text. Several blanks in a row give no
// empty field.
std::vector<std::string_view> splitAtBlanks(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string_view::npos) end = line.size();
        if (end > start) fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

bool parseInt(std::string_view text, int& value) {
    if (text.empty()) return false;
    long result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        result = result * 10 + (c - '0');
        // Checking after each digit stops long input before it can overflow a 64-bit long. On
        // failure value keeps what it had.
        if (result > 0x7fffffff) return false;
    }
    value = static_cast<int>(result);
    return true;
}

bool oneOf(std::string_view value, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), value) != names.end();
}

// Compares whole options between commas, so "ro" is found in "ro,nosuid" but not in
// "errors=remount-ro".
bool hasOption(const std::string& options, std::string_view option) {
    std::string_view rest = options;
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        if (rest.substr(0, comma) == option) return true;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

// True when path is folder or lies below it ("/" holds everything).
bool isAtOrBelow(std::string_view path, std::string_view folder) {
    // The general rule below would look for a "/" right after the folder's text and so refuse
    // "/home" under "/".
    if (folder == "/") return !path.empty() && path.front() == '/';
    if (path.substr(0, folder.size()) != folder) return false;
    // The character after the shared text decides: "/run/user" lies below "/run", "/runner" does
    // not.
    return path.size() == folder.size() || path[folder.size()] == '/';
}

bool isSystemPlace(std::string_view mountPoint) {
    for (std::string_view place : {"/dev", "/run", "/sys", "/proc", "/var/run"}) {
        if (isAtOrBelow(mountPoint, place)) return true;
    }
    return false;
}

bool isPackageImage(std::string_view fsType) {
    return oneOf(fsType, {"squashfs", "erofs", "fuse.snapfuse", "cramfs"});
}

bool isDesktopHelperMount(std::string_view fsType) {
    return oneOf(fsType, {"fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs", "fuse.xdg-document-portal"});
}

bool isRamFileSystem(std::string_view fsType) { return fsType == "tmpfs" || fsType == "ramfs"; }

std::string readFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool isFolderPath(const std::string& path) {
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The sysfs folder of the disk that holds the block device named name: the
// disk itself, or the disk whose folder holds the partition's folder.
std::string diskFolderOf(const std::string& sysfsRoot, const std::string& name) {
    const std::string blockRoot = sysfsRoot + "/block/";
    if (isFolderPath(blockRoot + name)) return blockRoot + name;
    // The deleter closes the folder on each way out of the function, including the return from
    // inside the loop.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(blockRoot.c_str()), ::closedir);
    if (!dir) return {};
    while (dirent* entry = ::readdir(dir.get())) {
        std::string disk = entry->d_name;
        if (disk == "." || disk == "..") continue;
        // A partition has its folder inside that of its disk: for "sdb1" the match is
        // block/sdb/sdb1, and the result is block/sdb, where the removable file is read.
        if (isFolderPath(blockRoot + disk + "/" + name)) return blockRoot + disk;
    }
    return {};
}

bool isRemovableDevice(const std::string& source, const std::string& sysfsRoot) {
    std::string device = source;
    // When the source cannot be resolved, its text is used as it stands.
    if (char* resolved = ::realpath(source.c_str(), nullptr)) {  // /dev/disk/by-uuid/... -> /dev/sdb1
        device = resolved;
        std::free(resolved);
    }
    // Without a "/" rfind gives npos, and adding 1 wraps to 0, so the whole text is the name.
    std::string name = device.substr(device.rfind('/') + 1);
    if (name.empty()) return false;
    std::string disk = diskFolderOf(sysfsRoot, name);
    return !disk.empty() && readFirstLine(disk + "/removable") == "1";
}

bool isBlockBacked(const MountEntry& entry) {
    // Major number 0 marks file systems without a block device of their own. Btrfs reports such a
    // number even when its source is "/dev/sda2"; localDriveType then recognises it by its type
    // name instead.
    return entry.source.rfind("/dev/", 0) == 0 && entry.device.rfind("0:", 0) != 0;
}

// The drive type of a local mount, or -1 when it is no drive a user would see.
int localDriveType(const MountEntry& entry, const std::string& sysfsRoot) {
    const std::string& type = entry.fsType;
    if (isPseudoFileSystem(type) || isPackageImage(type) || isDesktopHelperMount(type)) return -1;
    if (isRamFileSystem(type)) {
        if (isSystemPlace(entry.mountPoint) || hasOption(entry.mountOptions, "ro")) return -1;
        return kDriveRamDisk;
    }
    // Tested before the block device check, which would otherwise list a disc in /dev/sr0 as
    // removable or fixed.
    if (type == "iso9660" || type == "udf") return kDriveOptical;
    // An overlay at "/" is a container's own disk; elsewhere it repeats folders
    // of another drive (container storage).
    if (type == "overlay") return entry.mountPoint == "/" ? kDriveFixed : -1;
    if (isBlockBacked(entry)) {
        return isRemovableDevice(entry.source, sysfsRoot) ? kDriveRemovable : kDriveFixed;
    }
    // Disk file systems that name no /dev node (zfs datasets, btrfs by label).
    if (oneOf(type, {"zfs", "btrfs", "xfs", "ext4", "ext3", "ext2", "bcachefs", "f2fs"})) return kDriveFixed;
    return -1;
}

// Entries that stay visible: a later mount on the same point covers an earlier one.
std::vector<const MountEntry*> visibleEntries(const std::vector<MountEntry>& entries) {
    // These point into entries, which must stay alive and unchanged while they are used.
    // isBindDuplicate also compares the addresses to learn which mount came first.
    std::vector<const MountEntry*> visible;
    for (size_t i = 0; i < entries.size(); ++i) {
        bool covered = false;
        for (size_t j = i + 1; j < entries.size() && !covered; ++j) {
            covered = entries[j].mountPoint == entries[i].mountPoint;
        }
        if (!covered) visible.push_back(&entries[i]);
    }
    return visible;
}

// True when the folder entry shows is also reachable through another kept
// mount of the same file system whose root holds it (a bind mount). Of two
// mounts of the same folder, the earlier one stays.
bool isBindDuplicate(const MountEntry& entry, const std::vector<const MountEntry*>& kept) {
    for (const MountEntry* other : kept) {
        if (other == &entry || other->device != entry.device || other->fsType != entry.fsType) continue;
        // Roots are compared, not mount points. An entry with root "/data" is dropped when another
        // mount shows "/", while the btrfs roots "/@" and "/@home" do not hold each other and both
        // stay.
        if (!isAtOrBelow(entry.root, other->root)) continue;
        if (other->root.size() < entry.root.size()) return true;
        // Here the roots are equal, since a longer one could not hold entry's. Both entries lie in
        // one vector, so the lower address is the earlier line.
        if (other < &entry) return true;  // same folder: the earlier mount stays
    }
    return false;
}

}  // namespace

std::string decodeMountField(std::string_view field) {
    std::string decoded;
    decoded.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // Needs a backslash and three octal digits that all lie inside the field: "\040" gives 0,
        // 32 and 0, joined to 32, a blank. A backslash without them is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size() && isOctalDigit(field[i + 1]) &&
            isOctalDigit(field[i + 2]) && isOctalDigit(field[i + 3])) {
            decoded += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                         (field[i + 3] - '0'));
            // Skips the digits; the loop's own step passes the backslash.
            i += 3;
        } else {
            decoded += field[i];
        }
    }
    return decoded;
}

std::vector<MountEntry> parseMountInfo(std::string_view text) {
    std::vector<MountEntry> entries;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Cut off before the line is examined, so that the continue statements below still move on
        // to the next line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        std::vector<std::string_view> fields = splitAtBlanks(line);
        // Optional fields stand between the mount options and the "-", and their number varies, so
        // what follows is addressed from the separator.
        auto separator = std::find(fields.begin(), fields.end(), std::string_view("-"));
        // Six fields must come before the "-" and three after it. Without a separator the distance
        // to the end is 0, which also skips the line.
        if (fields.size() < 10 || separator - fields.begin() < 6 || fields.end() - separator < 4) continue;
        MountEntry entry;
        if (!parseInt(fields[0], entry.mountId) || !parseInt(fields[1], entry.parentId)) continue;
        entry.device = std::string(fields[2]);
        entry.root = decodeMountField(fields[3]);
        entry.mountPoint = decodeMountField(fields[4]);
        entry.mountOptions = std::string(fields[5]);
        entry.fsType = decodeMountField(separator[1]);
        entry.source = decodeMountField(separator[2]);
        entry.superOptions = decodeMountField(separator[3]);
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool isPseudoFileSystem(std::string_view fsType) {
    return oneOf(fsType, {"proc", "sysfs", "devtmpfs", "cgroup", "cgroup2", "debugfs", "tracefs",
                          "securityfs", "pstore", "bpf", "configfs", "fusectl", "mqueue", "hugetlbfs",
                          "autofs", "devpts", "nsfs", "binfmt_misc", "efivarfs", "rpc_pipefs",
                          "selinuxfs", "nfsd", "fuse.gvfsd-fuse", "fuse.portal"});
}

bool isNetworkFileSystem(std::string_view fsType) {
    return oneOf(fsType, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "9p",
                          "virtiofs", "vboxsf", "davfs", "fuse.sshfs", "fuse.rclone", "fuse.s3fs",
                          "fuse.glusterfs", "fuse.cephfs", "fuse.davfs2", "glusterfs", "lustre"});
}

MountTable classifyMounts(const std::vector<MountEntry>& entries, const std::string& sysfsRoot) {
    // kept and types run in parallel: types[i] belongs to kept[i], so both must grow together.
    std::vector<const MountEntry*> kept;
    std::vector<int> types;
    for (const MountEntry* entry : visibleEntries(entries)) {
        // The network test comes first, so a share never reaches the sysfs lookup.
        int type = isNetworkFileSystem(entry->fsType) ? kDriveRemote : localDriveType(*entry, sysfsRoot);
        if (type < 0) continue;
        kept.push_back(entry);
        types.push_back(type);
    }
    MountTable table;
    for (size_t i = 0; i < kept.size(); ++i) {
        const MountEntry& entry = *kept[i];
        // Done in a second pass because kept must be complete: a bind mount may be listed before
        // the mount that holds its folder. Entries already left out cannot displace a visible one.
        if (isBindDuplicate(entry, kept)) continue;
        if (types[i] == kDriveRemote) {
            table.network.push_back({withTrailingSlash(entry.mountPoint), entry.source});
        } else {
            table.drives.push_back({withTrailingSlash(entry.mountPoint), types[i]});
        }
    }
    return table;
}

MountTable readMountTable(const std::string& mountInfoPath, const std::string& sysfsRoot) {
    std::ifstream in(mountInfoPath);
    if (!in) return {};
    std::ostringstream text;
    // Streamed to the end rather than sized first, as files under /proc report a size of 0.
    text << in.rdbuf();
    // Entries and table hold their own copies of the text, so the temporary strings may end with
    // this statement.
    MountTable table = classifyMounts(parseMountInfo(text.str()), sysfsRoot);
    // Files bound over files (a container's /etc/hosts) are mounts but no drives.
    // Network mounts are not probed: a share that does not answer would hang here.
    std::erase_if(table.drives, [](const LocalDrive& drive) { return !isFolderPath(drive.root); });
    return table;
}

}  // namespace quarrion
