/*
 * Turns the mount table into what the folder tree shows: drives, network shares and their texts.
 * Both lists read the table afresh on each call; drives pass through unchanged, while shares are
 * filtered, given a trailing slash and sorted.
 */
#include "platform/drives.h"

#include <algorithm>
#include <cctype>

namespace quarrion {

namespace {

// toupper is undefined for negative values other than EOF, hence the cast before the call.
unsigned char foldCase(char c) { return static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c))); }

bool lessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return foldCase(x) < foldCase(y); });
}

}  // namespace

std::vector<LocalDrive> listDrives(const MountSources& sources) {
    return readMountTable(sources.mountInfoPath, sources.sysfsRoot).drives;
}

std::string driveTypeDescription(const LocalDrive& drive) {
    switch (drive.type) {
        case kDriveUnknown: return "Unknown";
        case kDriveNoRootDir: return "The root directory does not exist";
        case kDriveRemovable: {
            // The root "a:" folds to 'A' and counts as a floppy; an empty root gives 0 and so a
            // removable drive.
            unsigned char first = drive.root.empty() ? 0 : foldCase(drive.root[0]);
            return first == 'A' || first == 'B' ? "Floppy Disk" : "Removable Drive";
        }
        case kDriveFixed: return "Hard Drive";
        case kDriveRemote: return "Network";
        case kDriveOptical: return "Optical Drive";
        case kDriveRamDisk: return "RAM Disk";
        default: return "";
    }
}

std::string driveNodeText(const std::string& name, const std::string& note) {
    return name + " (" + note + ")";
}

std::vector<NetworkMount> getNetworkConnections(const MountSources& sources) {
    std::vector<NetworkMount> connections;
    // The loop keeps the returned table alive, so its entries can be changed and moved out.
    for (NetworkMount& mount : readMountTable(sources.mountInfoPath, sources.sysfsRoot).network) {
        if (mount.localName.empty()) continue;
        // Added before sorting, where it counts: "/mnt/nas-2/" comes before "/mnt/nas/" because
        // '-' is less than '/'.
        if (mount.localName.back() != '/') mount.localName += '/';
        connections.push_back(std::move(mount));
    }
    sortByLocalName(connections);
    return connections;
}

void sortByLocalName(std::vector<NetworkMount>& connections) {
    std::stable_sort(connections.begin(), connections.end(),
                     [](const NetworkMount& a, const NetworkMount& b) { return lessIgnoringCase(a.localName, b.localName); });
}

}  // namespace quarrion
