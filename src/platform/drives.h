#pragma once
// The drives of the folder tree, window-free: which mount points are drives
// and how each is described ("Hard Drive", "RAM Disk", ...).

#include "platform/mounts.h"

#include <string>
#include <vector>

namespace quarrion {

// Where the drive and network lists come from. Tests point these at sample files.
struct MountSources {
    std::string mountInfoPath = "/proc/self/mountinfo";
    std::string sysfsRoot = "/sys";
};

// The drives to show, in the order the mount table lists them; empty when
// the table cannot be read.
std::vector<LocalDrive> listDrives(const MountSources& sources = {});

// The description of a drive type: "Unknown", "The root directory does not
// exist", "Floppy Disk" (removable with a root starting with A or B in any
// letter case) or "Removable Drive", "Hard Drive", "Network", "Optical Drive",
// "RAM Disk"; any other code gives empty text.
std::string driveTypeDescription(const LocalDrive& drive);

// The text of a drive or network node: name, a blank, note in parentheses,
// e.g. "/home/ (Hard Drive)" or "/mnt/nas/ (//nas/share)".
std::string driveNodeText(const std::string& name, const std::string& note);

// The network shares to show: those of the mount table with a local name,
// each local name ending in "/", sorted by sortByLocalName.
std::vector<NetworkMount> getNetworkConnections(const MountSources& sources = {});

// Sorts the connections by local name without regard to (ASCII) letter case;
// connections whose names compare equal keep their order.
void sortByLocalName(std::vector<NetworkMount>& connections);

}  // namespace quarrion
