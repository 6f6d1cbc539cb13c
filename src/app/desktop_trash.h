#pragma once
// Moving a file or folder to the user's trash, in the freedesktop.org trash
// layout that Qt's QFile::moveToTrash writes: an entry on
// the home folder's device goes to $XDG_DATA_HOME/Trash (files/ and info/),
// one on another device to that device's own trash folder. Nothing is ever
// deleted outright.

#include <string>

namespace quarrion {

// Moves the entry at path (bytes; a folder with everything in it). Empty
// text when it is in the trash; otherwise why it is not, with the entry left
// where it was: the system's reason (permission denied, ...), or that its
// device has no trash folder that can be used, or that its name cannot be
// written into the trash's record of it.
std::string moveToDesktopTrash(const std::string& path);

}  // namespace quarrion
